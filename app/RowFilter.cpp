// RowFilter: the forms of a filter word, read from its text, and each form's test of a row.
#include "app/RowFilter.h"
#include "app/ConnectionFormat.h"
#include "proc/EntryPoint.h"
#include "res/resource.h"
#include <algorithm>
#include <cstring>

namespace {
// The largest process ID; the tables' mark of no owner (0xFFFFFFFF) is none.
const ULONGLONG kLargestProcessId = 0xFFFFFFFE;
const ULONGLONG kLargestPort = 65535;

// Whether the text is one or more decimal digits and nothing else.
bool AllDigits(const char* text)
{
    if (*text == '\0')
        return false;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

// Reads a text of digits into value; 0 when it is no such text or its number exceeds the limit.
int ReadNumber(const char* text, ULONGLONG limit, DWORD* value)
{
    if (!AllDigits(text))
        return 0;
    ULONGLONG read = 0;
    for (; *text && read <= limit; ++text)
        read = read * 10 + (*text - '0');
    *value = static_cast<DWORD>(read);
    return read <= limit;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of a hexadecimal digit, or -1.
int HexValue(char c)
{
    static const char kDigits[] = "0123456789abcdef";
    const char lower = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    const char* found = c ? std::strchr(kDigits, lower) : nullptr;
    return found ? static_cast<int>(found - kDigits) : -1;
}

// Reads four decimal numbers from 0 to 255 with dots between them (no leading zeros, which would read as octal
// elsewhere) into four bytes; answers the text after them, or null.
const char* ReadDottedQuad(const char* text, BYTE* octets)
{
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0 && *text++ != '.')
            return nullptr;
        unsigned value = 0;
        int digits = 0;
        for (; IsDigit(*text) && digits < 3; ++text, ++digits)
            value = value * 10 + (*text - '0');
        if (digits == 0 || value > 255 || (digits > 1 && text[-digits] == '0'))
            return nullptr;
        octets[octet] = static_cast<BYTE>(value);
    }
    return text;
}

// Reads one to four hexadecimal digits as a group; answers the text after them, or null.
const char* ReadGroup(const char* text, unsigned* group)
{
    *group = 0;
    int digits = 0;
    for (; HexValue(*text) >= 0 && digits < 4; ++text, ++digits)
        *group = *group << 4 | HexValue(*text);
    return digits ? text : nullptr;
}

// Reads the groups of an IPv6 address's text (without a zone): eight groups, or fewer with one :: standing for the
// zero groups left out, the last two groups as a dotted quad where the text ends in one. Answers whether the whole
// text is such an address.
bool ReadIpv6Groups(const char* text, BYTE* bytes)
{
    unsigned groups[8];
    int count = 0;
    int gap = -1;    // the group where :: stands
    if (text[0] == ':') {
        if (text[1] != ':')
            return false;
        gap = 0;
        text += 2;
    }
    while (*text) {
        BYTE quad[4];
        const char* afterQuad = count <= 6 ? ReadDottedQuad(text, quad) : nullptr;
        if (afterQuad && *afterQuad == '\0') {
            groups[count++] = quad[0] << 8 | quad[1];
            groups[count++] = quad[2] << 8 | quad[3];
            break;
        }
        if (count == 8 || !(text = ReadGroup(text, &groups[count++])))
            return false;
        if (*text == '\0')
            break;
        if (*text++ != ':' || *text == '\0')
            return false;
        if (*text == ':') {
            if (gap >= 0)
                return false;
            gap = count;
            ++text;
        }
    }
    if (gap < 0 ? count != 8 : count > 7)
        return false;
    std::memset(bytes, 0, 16);
    const int tail = gap < 0 ? 0 : count - gap;
    for (int group = 0; group < count; ++group) {
        const int at = group < count - tail ? group : 8 - count + group;
        bytes[2 * at] = static_cast<BYTE>(groups[group] >> 8);
        bytes[2 * at + 1] = static_cast<BYTE>(groups[group]);
    }
    return true;
}

// Reads an IPv6 address's text with an optional zone of decimal digits after a %.
bool ReadIpv6(const char* text, IpAddress* address, DWORD* zone)
{
    const char* percent = std::strchr(text, '%');
    *zone = 0;
    if (percent && !ReadNumber(percent + 1, 0xFFFFFFFF, zone))
        return false;
    const std::string groups(text, percent ? percent : text + lstrlenA(text));
    return ReadIpv6Groups(groups.c_str(), address->bytes);
}

// The address as it compares: an IPv4-mapped IPv6 address as the IPv4 address it carries.
void Unmap(int* family, IpAddress* address)
{
    if (*family != AF_INET6 || !ConnectionFormat::IsIpv4Mapped(*address))
        return;
    DWORD ipv4;
    std::memcpy(&ipv4, address->bytes + 12, sizeof(ipv4));
    *address = IpAddress();
    address->ipv4 = ipv4;
    *family = AF_INET;
}

// The text in capitals as the invariant culture writes them, which leaves its length as it is.
std::wstring Upper(const std::wstring& text)
{
    std::wstring upper(text);
    const int length = static_cast<int>(text.size());
    if (length > 0)
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text.c_str(), length, &upper[0], length);
    return upper;
}
// Whether the text is empty or holds nothing but spaces and tabs.
bool IsBlank(const char* text)
{
    return text[std::strspn(text, " \t")] == '\0';
}

// Whether the text is digits and dots only, with at least one dot: what can only be meant as an IPv4 address.
bool LooksLikeIpv4(const char* text)
{
    return text[std::strspn(text, "0123456789.")] == '\0' && std::strchr(text, '.');
}

// Whether an IPv6 address is link-local (fe80::/10), the only kind whose text may carry a zone.
bool IsLinkLocal(const IpAddress& address)
{
    return address.bytes[0] == 0xFE && (address.bytes[1] & 0xC0) == 0x80;
}

// UTF-8 text in UTF-16; empty where it does not convert.
std::wstring FromUtf8(const char* text)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 1)
        return std::wstring();
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, &wide[0], length);
    wide.resize(length - 1);
    return wide;
}

// What follows the last folder separator, or the drive's colon: the file name of a full path, or a name itself.
std::wstring FileName(const std::wstring& path)
{
    const size_t separator = path.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}
}

RowFilter::RowFilter(NameMatch match) : match(match)
{
    BindEntryPoint(GetModuleHandleA("kernel32"), "CompareStringOrdinal", compareStringOrdinal);
}

UINT RowFilter::Read(const char* word)
{
    if (IsBlank(word))
        return IDS_CONSOLE_EMPTY_FILTER;
    const char* afterQuad = ReadDottedQuad(word, address.bytes);
    if (afterQuad && *afterQuad == '\0') {
        kind = kAddress;
        family = AF_INET;
        return 0;
    }
    if (std::strchr(word, ':'))
        return ReadAddressOrPort(word);
    if (AllDigits(word)) {
        kind = kProcessId;
        return ReadNumber(word, kLargestProcessId, &number) ? 0 : IDS_CONSOLE_BAD_PROCESS_ID;
    }
    if (LooksLikeIpv4(word))
        return IDS_CONSOLE_BAD_IPV4;
    kind = kName;
    name = FromUtf8(word);
    nameWithExtension = name + L".exe";
    if (match == kPartOfName)
        name = Upper(name);
    return 0;
}

// Reads a word with a colon: an IPv6 address, whose zone only a link-local address may have; a colon and a number,
// a port; anything else is neither (a text that starts with one colon and has no other is taken as a port meant).
UINT RowFilter::ReadAddressOrPort(const char* word)
{
    if (ReadIpv6(word, &address, &number)) {
        if (number != 0 && !IsLinkLocal(address))
            return IDS_CONSOLE_ZONE_NOT_LINK_LOCAL;
        kind = kAddress;
        family = AF_INET6;
        Unmap(&family, &address);
        return 0;
    }
    if (*word != ':' || std::strchr(word + 1, ':'))
        return IDS_CONSOLE_BAD_ADDRESS;
    kind = kPort;
    return ReadNumber(word + 1, kLargestPort, &number) && number > 0 ? 0 : IDS_CONSOLE_BAD_PORT;
}

bool RowFilter::Selects(const ConnectionRecord& row, const std::wstring& owner,
                        const std::vector<std::wstring>* services) const
{
    switch (kind) {
    case kProcessId: return row.processId == number;
    case kPort:      return row.localPort == number || row.remotePort == number;
    case kAddress:   return IsAddressAt(row.family, row.localAddress, row.localScopeId)
                            || (row.protocol == kProtocolTcp
                                && IsAddressAt(row.family, row.remoteAddress, row.remoteScopeId));
    case kName:      return NamesOwner(owner, services);
    }
    return false;
}

// Compares the file name of the owner's name, which a full path may be, and each of the services it hosts with the
// filter's name: character for character, so that no code page's stand-in can make another name match.
bool RowFilter::NamesOwner(const std::wstring& owner, const std::vector<std::wstring>* services) const
{
    const std::wstring fileName = FileName(owner);
    if (NamesOne(fileName) || (match == kWholeName && SameName(fileName, nameWithExtension)))
        return true;
    return services && std::any_of(services->begin(), services->end(),
                                   [this](const std::wstring& service) { return NamesOne(service); });
}

// Whether the name is the filter's, or, for part of a name, contains it.
bool RowFilter::NamesOne(const std::wstring& candidate) const
{
    return match == kPartOfName ? Upper(candidate).find(name) != std::wstring::npos : SameName(candidate, name);
}

bool RowFilter::SameName(const std::wstring& p, const std::wstring& q) const
{
    if (compareStringOrdinal) {
        return compareStringOrdinal(p.c_str(), static_cast<int>(p.size()), q.c_str(), static_cast<int>(q.size()),
                                    TRUE) == CSTR_EQUAL;
    }
    return Upper(p) == Upper(q);
}

// Whether an end of a row, of the row's family, is the filter's address, in the filter's zone where it names one.
bool RowFilter::IsAddressAt(int endFamily, IpAddress end, DWORD zone) const
{
    Unmap(&endFamily, &end);
    return endFamily == family && std::memcmp(end.bytes, address.bytes, sizeof(end.bytes)) == 0
        && (number == 0 || zone == number);
}
