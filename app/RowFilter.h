// RowFilter: one word that selects rows, for the window's filter field and QuorlCon's arguments alike: a process ID, a
// port (:N), an address, or a process's or service's name.
#pragma once
#include "app/ConnectionRecord.h"
#include <string>
#include <vector>

class RowFilter {
public:
    // CompareStringOrdinal of Windows Vista and later, bound by name at run time so that the program still starts on
    // Windows XP; its type is the header's.
    using CompareStringOrdinalFn = decltype(&::CompareStringOrdinal);

    // How a name word meets a name: QuorlCon's arguments name a whole file name (with or without .exe) or service
    // name; the window's field, read at each keystroke, finds every name that contains the word.
    enum NameMatch { kWholeName, kPartOfName };

    explicit RowFilter(NameMatch match = kWholeName);
    // Reads a word, in UTF-8: an IPv4 address (a dotted quad) or an IPv6 address (compressed or not, with a dotted quad
    // in its last 32 bits, with a zone as %12 where it is link-local) is an address; a colon and digits a port from 1
    // to 65535; digits are a process ID; any other text without a colon and with a character other than digits and
    // dots a name. Answers 0, or the id of the text that says why the word is malformed: a blank word, a port out of
    // range, digits and dots that are no IPv4 address, a zone on an address that is not link-local, a text with a
    // colon that is neither a port nor an address, a process ID too large.
    UINT Read(const char* word);
    // Whether the row is the ID's, has the port at either end, the address at its local end or (TCP only: a UDP row
    // has no remote end) its remote end, or is owned by a process of that name or one hosting a service of that name,
    // in any case, whether its owner's name, given beside it, is a file name or a full path. Addresses compare as
    // addresses, whatever their text: an IPv4-mapped IPv6 address as the IPv4 address it carries, and an address
    // without a zone matches it in any zone.
    bool Selects(const ConnectionRecord& row, const std::wstring& owner,
                 const std::vector<std::wstring>* services) const;

    // Compares whole names as Windows compares file names, ordinally with case ignored; where it is null, both names
    // are upper-cased and compared.
    CompareStringOrdinalFn compareStringOrdinal;

private:
    enum Kind { kProcessId, kPort, kAddress, kName };

    UINT ReadAddressOrPort(const char* word);
    bool NamesOwner(const std::wstring& owner, const std::vector<std::wstring>* services) const;
    bool NamesOne(const std::wstring& name) const;
    bool SameName(const std::wstring& p, const std::wstring& q) const;
    bool IsAddressAt(int family, IpAddress end, DWORD zone) const;

    NameMatch match;
    Kind kind = kName;
    DWORD number = 0;     // the process ID, the port, or the address's zone (0: any)
    int family = 0;
    IpAddress address = {};
    std::wstring name;                 // whole names: the word; part of a name: the word in capitals
    std::wstring nameWithExtension;    // whole names only
};
