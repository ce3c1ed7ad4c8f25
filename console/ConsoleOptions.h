// ConsoleOptions: the console program's command line, read through a table of its options, and its filters.
#pragma once
#include "app/RowFilter.h"
#include <windows.h>
#include <string>
#include <vector>

class ConsoleOptions {
public:
    enum Outcome { kList, kHelp, kUsageError };

    // Reads the arguments that follow the program's name, in UTF-8: those that start with - or / as options, the
    // others, and all that follow --, as filters; -4 and -6 together are a usage error. A usage error leaves its
    // text's id and argument in errorId and errorArgument.
    Outcome Parse(int count, const char* const* arguments);
    int ShowsTcp() const { return tcp || !udp; }
    int ShowsUdp() const { return udp || !tcp; }
    int ShowsIpv4() const { return ipv4 || !ipv6; }
    int ShowsIpv6() const { return ipv6 || !ipv4; }
    // Whether the listing reads the table: its protocol and its family are both listed.
    bool Reads(const EndpointTable& table) const;
    // Without -s the window's first order, UDP first (column 1 descending); -s sorts as a first header click does,
    // ascending; -r sorts the other way.
    int Ascending() const { return sorted != reverse; }
    // Whether the row, whose owner's whole name and services are given beside it, is listed: some filter selects it,
    // or there is none.
    bool Lists(const ConnectionRecord& row, const std::wstring& owner,
               const std::vector<std::wstring>* services) const;

    int tcp = 0;
    int udp = 0;
    int ipv4 = 0;
    int ipv6 = 0;
    int fullPath = 0;
    int csv = 0;
    int reverse = 0;
    int help = 0;
    int sorted = 0;
    int sortColumn = 1;
    int watch = 0;
    int watchSeconds = 1;
    std::vector<RowFilter> filters;
    UINT errorId = 0;
    std::string errorArgument;

private:
    int ReadOption(int count, const char* const* arguments, int& at);
    int ReadFilter(const char* argument);
    // Reads a column name into sortColumn; 0 when no column has that name.
    int ReadColumn(const char* name);
    // Reads the seconds of -w, a whole number from 1 to 3600, into watchSeconds; 0 for any other number.
    int ReadSeconds(const char* number);
    // Keeps the usage error's text id and argument; answers 0.
    int Fail(UINT id, const char* argument);
};
