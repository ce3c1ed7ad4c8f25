// ConsoleFilter: the forms of a filter read from one argument, and each form's test of a row.
#include "console/ConsoleFilter.h"
#include "console/ConsoleText.h"
#include "res/resource.h"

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

// The text in capitals as the invariant culture writes them, which leaves its length as it is.
std::wstring Upper(const std::wstring& text)
{
    std::wstring upper(text);
    const int length = static_cast<int>(text.size());
    if (length > 0)
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text.c_str(), length, &upper[0], length);
    return upper;
}
}

ConsoleFilter::ConsoleFilter()
{
    FARPROC address = GetProcAddress(GetModuleHandleA("kernel32"), "CompareStringOrdinal");
    compareStringOrdinal = reinterpret_cast<CompareStringOrdinalFn>(reinterpret_cast<void (*)()>(address));
}

UINT ConsoleFilter::Read(const char* argument)
{
    if (*argument == '\0')
        return IDS_CONSOLE_EMPTY_FILTER;
    if (*argument == ':') {
        kind = kPort;
        return ReadNumber(argument + 1, kLargestPort, &number) && number > 0 ? 0 : IDS_CONSOLE_BAD_PORT;
    }
    if (AllDigits(argument)) {
        kind = kProcessId;
        return ReadNumber(argument, kLargestProcessId, &number) ? 0 : IDS_CONSOLE_BAD_PROCESS_ID;
    }
    kind = kFileName;
    name = ConsoleText::Widen(argument, CP_UTF8);
    nameWithExtension = name + L".exe";
    return 0;
}

bool ConsoleFilter::Selects(const ConnectionRecord& row, const std::wstring& owner) const
{
    switch (kind) {
    case kProcessId: return row.processId == number;
    case kPort:      return row.localPort == number || row.remotePort == number;
    case kFileName:  return NamesOwner(owner);
    }
    return false;
}

// Compares the file name of the owner's whole name, which -p makes a full path, with the filter's name: character for
// character, so that no code page's stand-in can make another name match.
bool ConsoleFilter::NamesOwner(const std::wstring& owner) const
{
    const std::wstring fileName = ConsoleText::FileName(owner);
    return SameFileName(fileName, name) || SameFileName(fileName, nameWithExtension);
}

bool ConsoleFilter::SameFileName(const std::wstring& p, const std::wstring& q) const
{
    if (compareStringOrdinal) {
        return compareStringOrdinal(p.c_str(), static_cast<int>(p.size()), q.c_str(), static_cast<int>(q.size()),
                                    TRUE) == CSTR_EQUAL;
    }
    return Upper(p) == Upper(q);
}
