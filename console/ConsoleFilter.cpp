// ConsoleFilter: the forms of a filter read from one argument, and each form's test of a row.
#include "console/ConsoleFilter.h"
#include "app/PathParts.h"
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
    name = argument;
    nameWithExtension = name + ".exe";
    return 0;
}

bool ConsoleFilter::Selects(const ConnectionRecord& row) const
{
    switch (kind) {
    case kProcessId: return row.processId == number;
    case kPort:      return row.localPort == number || row.remotePort == number;
    case kFileName:  return NamesOwner(row.processName);
    }
    return false;
}

// Compares the file name of the owner's name, which -p makes a full path, with the filter's name.
bool ConsoleFilter::NamesOwner(const char* owner) const
{
    char fileName[MAX_PATH];
    NameOwner(owner, 0, fileName);
    return lstrcmpiA(fileName, name.c_str()) == 0 || lstrcmpiA(fileName, nameWithExtension.c_str()) == 0;
}
