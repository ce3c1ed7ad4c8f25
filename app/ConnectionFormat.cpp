// ConnectionFormat: column table, cell texts, per-column ordering and the fixed-width line of a connection record.
#include "app/ConnectionFormat.h"
#include "net/NetTableSource.h"
#include "res/resource.h"
#include <algorithm>
#include <cstdio>

const ColumnSpec connectionColumns[] = {
    {IDS_COL_PROCESS, 200, LVCFMT_LEFT},
    {IDS_COL_TYPE, 50, LVCFMT_LEFT},
    {IDS_COL_LOCAL_IP, 100, LVCFMT_LEFT},
    {IDS_COL_LOCAL_PORT, 80, LVCFMT_LEFT},
    {IDS_COL_REMOTE_IP, 100, LVCFMT_LEFT},
    {IDS_COL_REMOTE_PORT, 88, LVCFMT_LEFT},
    {IDS_COL_PID, 60, LVCFMT_LEFT},
    {IDS_COL_STATE, 90, LVCFMT_LEFT},
    {0, 0, 0},
};

namespace {
// Shared by every formatted cell text; valid until the next one is formatted.
char cellText[512];

// The columns whose fields a copy widens to their longest text.
const int kNameColumn = 0;
const int kProcessIdColumn = 6;

// Each cell is cut to its buffer's size less one before a line lays it out.
const int kCellSizes[ConnectionFormat::kColumnCount] = {MAX_PATH, 8, 32, 16, 32, 16, 16, 32};

const char* FormatNumber(unsigned value)
{
    wsprintfA(cellText, "%u", value);
    return cellText;
}

// The address as a number whose most significant byte is its first octet, so that numbers order as dotted quads do.
DWORD DottedQuadOrder(DWORD address)
{
    const BYTE* octets = reinterpret_cast<const BYTE*>(&address);
    return static_cast<DWORD>(octets[0]) << 24 | static_cast<DWORD>(octets[1]) << 16 | octets[2] << 8 | octets[3];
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
}

char* FormatIPv4(DWORD address, char* buffer)
{
    const BYTE* octets = reinterpret_cast<const BYTE*>(&address);
    wsprintfA(buffer, "%d.%d.%d.%d", octets[0], octets[1], octets[2], octets[3]);
    return buffer;
}

const char* ConnectionFormat::CellText(const ConnectionRecord& record, int column)
{
    switch (column) {
    case 0: return record.processName;
    case 1: return record.protocol == kProtocolTcp ? "TCP" : "UDP";
    case 2: return FormatIPv4(record.localAddress, cellText);
    case 3: return FormatNumber(record.localPort);
    case 4: return FormatIPv4(record.remoteAddress, cellText);
    case 5: return FormatNumber(record.remotePort);
    case 6: return record.processId == 0xFFFFFFFF ? "-" : FormatNumber(record.processId);
    case 7: return NetTableSource::StateName(record.tcpState);
    }
    return nullptr;
}

int ConnectionFormat::Compare(const ConnectionRecord& p, const ConnectionRecord& q, int column)
{
    switch (column) {
    case 0: return lstrcmpiA(p.processName, q.processName);
    case 1: return p.protocol - q.protocol;
    case 2: return CompareUnsigned(DottedQuadOrder(p.localAddress), DottedQuadOrder(q.localAddress));
    case 3: return CompareUnsigned(p.localPort, q.localPort);
    case 4: return CompareUnsigned(DottedQuadOrder(p.remoteAddress), DottedQuadOrder(q.remoteAddress));
    case 5: return CompareUnsigned(p.remotePort, q.remotePort);
    case 6: return CompareUnsigned(p.processId, q.processId);
    case 7: return p.tcpState - q.tcpState;
    }
    return 0;
}

void ConnectionFormat::Widen(Widths& widths, const ConnectionRecord* record)
{
    char cell[MAX_PATH];
    CopyCell(record, kNameColumn, cell);
    widths.name = std::max(widths.name, lstrlenA(cell));
    CopyCell(record, kProcessIdColumn, cell);
    widths.processId = std::max(widths.processId, lstrlenA(cell));
}

int ConnectionFormat::FormatLine(const ConnectionRecord* record, const Widths& widths, char* line)
{
    char cells[kColumnCount][MAX_PATH];
    for (int column = 0; column < kColumnCount; ++column)
        CopyCell(record, column, cells[column]);
    _snprintf(line, kLineSize, "%-*s %-4s %-15s %-6s %-15s %-6s %-*s %s\r\n", widths.name, cells[0], cells[1],
              cells[2], cells[3], cells[4], cells[5], widths.processId, cells[6], cells[7]);
    line[kLineSize - 1] = '\0';
    return lstrlenA(line);
}
