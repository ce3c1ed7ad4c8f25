// ConnectionFormat: column table, cell texts, per-column ordering and the fixed-width line of a connection record.
#include "app/ConnectionFormat.h"
#include "net/NetTableSource.h"
#include "res/resource.h"
#include <algorithm>
#include <cstdio>
#include <cstring>

const ColumnSpec connectionColumns[] = {
    {IDS_COL_PROCESS, 200, LVCFMT_LEFT},
    {IDS_COL_TYPE, 50, LVCFMT_LEFT},
    {IDS_COL_LOCAL_IP, 100, LVCFMT_LEFT},
    {IDS_COL_LOCAL_PORT, 80, LVCFMT_LEFT},
    {IDS_COL_REMOTE_IP, 100, LVCFMT_LEFT},
    {IDS_COL_REMOTE_PORT, 88, LVCFMT_LEFT},
    {IDS_COL_PID, 60, LVCFMT_LEFT},
    {IDS_COL_STATE, 90, LVCFMT_LEFT},
    {IDS_COL_SERVICES, 160, LVCFMT_LEFT},
    {0, 0, 0},
};

namespace {
// Shared by every formatted cell text; valid until the next one is formatted.
char cellText[512];

// The columns whose fields a copy widens to their longest text.
const int kNameColumn = 0;
const int kTypeColumn = 1;
const int kLocalAddressColumn = 2;
const int kRemoteAddressColumn = 4;
const int kProcessIdColumn = 6;
const int kStateColumn = 7;
const int kServicesColumn = 8;

// The width of each of those fields.
struct WidenedField {
    int column;
    int ConnectionFormat::Widths::*width;
};
const WidenedField kWidenedFields[] = {
    {kNameColumn, &ConnectionFormat::Widths::name},
    {kTypeColumn, &ConnectionFormat::Widths::type},
    {kLocalAddressColumn, &ConnectionFormat::Widths::localAddress},
    {kRemoteAddressColumn, &ConnectionFormat::Widths::remoteAddress},
    {kProcessIdColumn, &ConnectionFormat::Widths::processId},
    {kStateColumn, &ConnectionFormat::Widths::state},
    {kServicesColumn, &ConnectionFormat::Widths::services},
};

// Each cell is cut to its buffer's size less one before a line lays it out; the largest is the services'.
const int kLargestCell = 1024;
const int kCellSizes[ConnectionFormat::kColumnCount] = {
    MAX_PATH, 8, ConnectionFormat::kAddressTextSize, 16, ConnectionFormat::kAddressTextSize, 16, 16, 32, kLargestCell};

const char* FormatNumber(unsigned value)
{
    wsprintfA(cellText, "%u", value);
    return cellText;
}

// +1, 0 or -1 for two unsigned values.
int CompareUnsigned(DWORD p, DWORD q)
{
    return p > q ? 1 : (p < q ? -1 : 0);
}

// Copies the cell text of the record, or the empty text where there is none, cut to the column's buffer.
void CopyCell(const ConnectionRecord* record, int column, char* cell)
{
    const char* text = record ? ConnectionFormat::CellText(*record, column) : nullptr;
    lstrcpynA(cell, text ? text : "", kCellSizes[column]);
}

// The group of an IPv6 address at a position, 0 to 7.
unsigned GroupOf(const IpAddress& address, int group)
{
    return address.bytes[2 * group] << 8 | address.bytes[2 * group + 1];
}

// Writes a group in lowercase hexadecimal without leading zeros; answers the end of the text.
char* WriteGroup(unsigned group, char* text)
{
    static const char kDigits[] = "0123456789abcdef";
    int shift = 12;
    while (shift > 0 && (group >> shift) == 0)
        shift -= 4;
    for (; shift >= 0; shift -= 4)
        *text++ = kDigits[(group >> shift) & 0xF];
    return text;
}

// The first longest run of two or more zero groups, as its first group and length; length 0 when there is none.
void FindZeroRun(const IpAddress& address, int* start, int* length)
{
    *start = -1;
    *length = 0;
    for (int group = 0; group < 8;) {
        int run = 0;
        while (group + run < 8 && GroupOf(address, group + run) == 0)
            ++run;
        if (run >= 2 && run > *length) {
            *start = group;
            *length = run;
        }
        group += run ? run : 1;
    }
}

// Writes the eight groups, the first longest run of zero groups as ::; answers the end of the text.
char* WriteGroups(const IpAddress& address, char* text)
{
    int runStart;
    int runLength;
    FindZeroRun(address, &runStart, &runLength);
    for (int group = 0; group < 8; ++group) {
        if (group == runStart) {
            *text++ = ':';
            *text++ = ':';
            group += runLength - 1;
            continue;
        }
        if (group > 0 && group != runStart + runLength)
            *text++ = ':';
        text = WriteGroup(GroupOf(address, group), text);
    }
    *text = '\0';
    return text;
}

// Writes an IPv4-mapped address as ::ffff: and its dotted quad; answers the end of the text.
char* WriteMapped(const IpAddress& address, char* text)
{
    static const char kMappedPrefix[] = "::ffff:";
    DWORD ipv4;
    std::memcpy(&ipv4, address.bytes + 12, sizeof(ipv4));
    std::memcpy(text, kMappedPrefix, sizeof(kMappedPrefix) - 1);
    char* quad = FormatIPv4(ipv4, text + sizeof(kMappedPrefix) - 1);
    return quad + lstrlenA(quad);
}

// Writes an IPv6 address in its canonical text with the zone of a non-zero scope ID.
char* FormatIPv6(const IpAddress& address, DWORD scopeId, char* buffer)
{
    char* end = ConnectionFormat::IsIpv4Mapped(address) ? WriteMapped(address, buffer) : WriteGroups(address, buffer);
    if (scopeId)
        wsprintfA(end, "%%%u", static_cast<unsigned>(scopeId));
    return buffer;
}

// The address column's end of the record: its address and zone.
struct AddressEnd {
    IpAddress ConnectionRecord::*address;
    DWORD ConnectionRecord::*scopeId;
};
const AddressEnd kLocalEnd = {&ConnectionRecord::localAddress, &ConnectionRecord::localScopeId};
const AddressEnd kRemoteEnd = {&ConnectionRecord::remoteAddress, &ConnectionRecord::remoteScopeId};

const char* FormatEnd(const ConnectionRecord& record, const AddressEnd& end)
{
    return ConnectionFormat::FormatAddress(record.family, record.*end.address, record.*end.scopeId, cellText);
}

int CompareEnds(const ConnectionRecord& p, const ConnectionRecord& q, const AddressEnd& end)
{
    return ConnectionFormat::CompareAddresses(p.family, p.*end.address, p.*end.scopeId, q.family, q.*end.address,
                                              q.*end.scopeId);
}

// The services the record's owner hosts, as the column shows them.
const char* ServicesOf(const ConnectionRecord& record)
{
    return ConnectionFormat::services ? ConnectionFormat::services->Text(record.processId) : "";
}

// Orders two texts in any case, an empty one after every other.
int CompareTextsEmptyLast(const char* p, const char* q)
{
    if (!*p || !*q)
        return CompareUnsigned(!*p, !*q);
    return lstrcmpiA(p, q);
}
}

const ServiceNames* ConnectionFormat::services = nullptr;

char* FormatIPv4(DWORD address, char* buffer)
{
    const BYTE* octets = reinterpret_cast<const BYTE*>(&address);
    wsprintfA(buffer, "%d.%d.%d.%d", octets[0], octets[1], octets[2], octets[3]);
    return buffer;
}

char* ConnectionFormat::FormatAddress(int family, const IpAddress& address, DWORD scopeId, char* buffer)
{
    return family == AF_INET6 ? FormatIPv6(address, scopeId, buffer) : FormatIPv4(address.ipv4, buffer);
}

bool ConnectionFormat::IsIpv4Mapped(const IpAddress& address)
{
    for (int group = 0; group < 5; ++group) {
        if (GroupOf(address, group) != 0)
            return false;
    }
    return GroupOf(address, 5) == 0xFFFF;
}

int ConnectionFormat::CompareAddresses(int pFamily, const IpAddress& p, DWORD pScopeId, int qFamily,
                                       const IpAddress& q, DWORD qScopeId)
{
    const int family = CompareUnsigned(pFamily == AF_INET6, qFamily == AF_INET6);
    if (family != 0)
        return family;
    const int bytes = std::memcmp(p.bytes, q.bytes, sizeof(p.bytes));
    if (bytes != 0)
        return bytes > 0 ? 1 : -1;
    return CompareUnsigned(pScopeId, qScopeId);
}

const char* ConnectionFormat::CellText(const ConnectionRecord& record, int column)
{
    switch (column) {
    case 0: return record.processName;
    case 1: return kEndpointTables[TableOf(record)].name;
    case 2: return FormatEnd(record, kLocalEnd);
    case 3: return FormatNumber(record.localPort);
    case 4: return FormatEnd(record, kRemoteEnd);
    case 5: return FormatNumber(record.remotePort);
    case 6: return record.processId == 0xFFFFFFFF ? "-" : FormatNumber(record.processId);
    case 7: return NetTableSource::StateName(record.tcpState);
    case 8: return ServicesOf(record);
    }
    return nullptr;
}

int ConnectionFormat::Compare(const ConnectionRecord& p, const ConnectionRecord& q, int column)
{
    switch (column) {
    case 0: return lstrcmpiA(p.processName, q.processName);
    case 1: return CompareUnsigned(TableOf(p), TableOf(q));
    case 2: return CompareEnds(p, q, kLocalEnd);
    case 3: return CompareUnsigned(p.localPort, q.localPort);
    case 4: return CompareEnds(p, q, kRemoteEnd);
    case 5: return CompareUnsigned(p.remotePort, q.remotePort);
    case 6: return CompareUnsigned(p.processId, q.processId);
    case 7: return p.tcpState - q.tcpState;
    case 8: return CompareTextsEmptyLast(ServicesOf(p), ServicesOf(q));
    }
    return 0;
}

void ConnectionFormat::Widen(Widths& widths, const ConnectionRecord* record)
{
    char cell[kLargestCell];
    for (const WidenedField& field : kWidenedFields) {
        CopyCell(record, field.column, cell);
        widths.*field.width = std::max(widths.*field.width, lstrlenA(cell));
    }
}

int ConnectionFormat::FormatLine(const ConnectionRecord* record, const Widths& widths, char* line)
{
    char cells[kColumnCount][kLargestCell];
    for (int column = 0; column < kColumnCount; ++column)
        CopyCell(record, column, cells[column]);
    const int length = _snprintf(line, kLineSize, "%-*s %-*s %-*s %-6s %-*s %-6s %-*s ", widths.name, cells[0],
                                 widths.type, cells[1], widths.localAddress, cells[2], cells[3], widths.remoteAddress,
                                 cells[4], cells[5], widths.processId, cells[6]);
    line[kLineSize - 1] = '\0';
    const int at = length < 0 ? lstrlenA(line) : length;
    if (widths.services)
        _snprintf(line + at, kLineSize - at, "%-*s %s\r\n", widths.state, cells[7], cells[8]);
    else
        _snprintf(line + at, kLineSize - at, "%s\r\n", cells[7]);
    line[kLineSize - 1] = '\0';
    return lstrlenA(line);
}
