// ConsoleFilter: one row selector of the command line: a process ID, a port (:N), an address or a process's file name.
#pragma once
#include "app/ConnectionRecord.h"
#include <string>

class ConsoleFilter {
public:
    // CompareStringOrdinal of Windows Vista and later, bound by name at run time so that the program still starts on
    // Windows XP; its type is the header's.
    using CompareStringOrdinalFn = decltype(&::CompareStringOrdinal);

    ConsoleFilter();
    // Reads an argument that is no option, in UTF-8: an IPv4 address (a dotted quad) or an IPv6 address (compressed
    // or not, with a dotted quad in its last 32 bits, with a zone as %12) is an address; a colon and digits a port
    // from 1 to 65535; any other text with a colon is none of these, as no file name has a colon; digits are a
    // process ID; anything else a file name. Answers 0, or the id of the text that says why the argument selects
    // nothing.
    UINT Read(const char* argument);
    // Whether the row is the ID's, has the port or the address at either end, or is owned by a process of that file
    // name (in any case, with or without .exe), whether its owner's whole name, given beside it, is a file name or a
    // full path. Addresses compare as addresses, whatever their text: an IPv4-mapped IPv6 address as the IPv4 address
    // it carries, and an address without a zone matches it in any zone.
    bool Selects(const ConnectionRecord& row, const std::wstring& owner) const;

    // Compares file names as Windows does, ordinally with case ignored; where it is null, both names are upper-cased
    // and compared.
    CompareStringOrdinalFn compareStringOrdinal;

private:
    enum Kind { kProcessId, kPort, kAddress, kFileName };

    bool NamesOwner(const std::wstring& owner) const;
    bool SameFileName(const std::wstring& p, const std::wstring& q) const;
    bool IsAddressAt(int family, IpAddress end, DWORD zone) const;

    Kind kind = kFileName;
    DWORD number = 0;     // the process ID, the port, or the address's zone (0: any)
    int family = 0;
    IpAddress address = {};
    std::wstring name;
    std::wstring nameWithExtension;
};
