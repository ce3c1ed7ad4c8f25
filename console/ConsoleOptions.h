// ConsoleOptions: the console program's command line, read through a table of its options.
#pragma once
#include <windows.h>
#include <string>

class ConsoleOptions {
public:
    enum Outcome { kList, kHelp, kUsageError };

    // Reads the arguments that follow the program's name. A usage error leaves its text's id and argument in
    // errorId and errorArgument.
    Outcome Parse(int count, const char* const* arguments);
    int ShowsTcp() const { return tcp || !udp; }
    int ShowsUdp() const { return udp || !tcp; }
    // Without -s the window's first order, UDP first (column 1 descending); -s sorts as a first header click does,
    // ascending; -r turns either round.
    int Ascending() const { return sorted != reverse; }

    int tcp = 0;
    int udp = 0;
    int fullPath = 0;
    int csv = 0;
    int reverse = 0;
    int help = 0;
    int sorted = 0;
    int sortColumn = 1;
    UINT errorId = 0;
    std::string errorArgument;

private:
    Outcome Fail(UINT id, const char* argument);
    // Reads a column name into sortColumn; 0 when no column has that name.
    int ReadColumn(const char* name);
};
