// ConsoleOptions: options as a letter after - or / in either case (-s then a column name); other arguments filters.
#include "console/ConsoleOptions.h"
#include "console/ConsoleText.h"
#include "app/ConnectionFormat.h"
#include "res/resource.h"
#include <cstdlib>

namespace {
// What follows an option: nothing, a column name it needs, or the number of seconds it may take.
enum Follower { kNothing, kColumn, kSeconds };

struct Option {
    char letter;
    int ConsoleOptions::*flag;    // set to 1 by the option
    Follower follower;
};

const Option kOptions[] = {
    {'t', &ConsoleOptions::tcp, kNothing},
    {'u', &ConsoleOptions::udp, kNothing},
    {'4', &ConsoleOptions::ipv4, kNothing},
    {'6', &ConsoleOptions::ipv6, kNothing},
    {'p', &ConsoleOptions::fullPath, kNothing},
    {'c', &ConsoleOptions::csv, kNothing},
    {'s', &ConsoleOptions::sorted, kColumn},
    {'r', &ConsoleOptions::reverse, kNothing},
    {'w', &ConsoleOptions::watch, kSeconds},
    {'?', &ConsoleOptions::help, kNothing},
};

// The longest interval of -w, an hour.
const int kLongestWatchInterval = 3600;

// Whether the argument is digits only, as the seconds of -w are; a filter of digits after -w would be a process ID.
bool IsNumber(const char* argument)
{
    if (!*argument)
        return false;
    for (; *argument; ++argument) {
        if (*argument < '0' || *argument > '9')
            return false;
    }
    return true;
}

// The argument that ends the options: every one after it is a filter, even one that starts with - or /.
const char kEndOfOptions[] = "--";

bool IsOption(const char* argument)
{
    return argument[0] == '-' || argument[0] == '/';
}

// The option that the argument names, or null.
const Option* FindOption(const char* argument)
{
    if (argument[1] == '\0' || argument[2] != '\0')
        return nullptr;
    char letter = argument[1] >= 'A' && argument[1] <= 'Z' ? static_cast<char>(argument[1] - 'A' + 'a') : argument[1];
    for (const Option& option : kOptions) {
        if (option.letter == letter)
            return &option;
    }
    return nullptr;
}
}

ConsoleOptions::Outcome ConsoleOptions::Parse(int count, const char* const* arguments)
{
    bool optionsEnded = false;
    for (int at = 0; at < count; ++at) {
        const char* argument = arguments[at];
        if (!optionsEnded && lstrcmpA(argument, kEndOfOptions) == 0) {
            optionsEnded = true;
            continue;
        }
        const bool option = !optionsEnded && IsOption(argument);
        const int read = option ? ReadOption(count, arguments, at) : ReadFilter(argument);
        if (!read)
            return kUsageError;
    }
    if (ipv4 && ipv6) {
        Fail(IDS_CONSOLE_BOTH_FAMILIES, "");
        return kUsageError;
    }
    return help ? kHelp : kList;
}

bool ConsoleOptions::Reads(const EndpointTable& table) const
{
    const bool protocol = table.protocol == kProtocolTcp ? ShowsTcp() : ShowsUdp();
    const bool family = table.family == AF_INET ? ShowsIpv4() : ShowsIpv6();
    return protocol && family;
}

bool ConsoleOptions::Lists(const ConnectionRecord& row, const std::wstring& owner,
                           const std::vector<std::wstring>* services) const
{
    if (filters.empty())
        return true;
    for (const RowFilter& filter : filters) {
        if (filter.Selects(row, owner, services))
            return true;
    }
    return false;
}

// Reads the option at the position and, for -s, the column name after it, for -w the seconds that may follow it; the
// position then points at what it read.
int ConsoleOptions::ReadOption(int count, const char* const* arguments, int& at)
{
    const Option* option = FindOption(arguments[at]);
    if (!option)
        return Fail(IDS_CONSOLE_UNKNOWN_OPTION, arguments[at]);
    this->*option->flag = 1;
    if (option->follower == kSeconds)
        return at + 1 == count || !IsNumber(arguments[at + 1]) || ReadSeconds(arguments[++at]);
    if (option->follower == kNothing)
        return 1;
    if (at + 1 == count)
        return Fail(IDS_CONSOLE_MISSING_COLUMN, arguments[at]);
    ++at;
    return ReadColumn(arguments[at]) || Fail(IDS_CONSOLE_UNKNOWN_COLUMN, arguments[at]);
}

int ConsoleOptions::ReadSeconds(const char* number)
{
    const int length = lstrlenA(number);
    const int value = length <= 4 ? atoi(number) : 0;
    if (value < 1 || value > kLongestWatchInterval)
        return Fail(IDS_CONSOLE_BAD_SECONDS, number);
    watchSeconds = value;
    return 1;
}

int ConsoleOptions::ReadFilter(const char* argument)
{
    RowFilter filter;
    const UINT failure = filter.Read(argument);
    if (failure)
        return Fail(failure, argument);
    filters.push_back(filter);
    return 1;
}

int ConsoleOptions::ReadColumn(const char* name)
{
    for (int column = 0; column < ConnectionFormat::kColumnCount; ++column) {
        if (lstrcmpiA(ConsoleText::ColumnName(column).c_str(), name) == 0) {
            sortColumn = column;
            return 1;
        }
    }
    return 0;
}

int ConsoleOptions::Fail(UINT id, const char* argument)
{
    errorId = id;
    errorArgument = argument;
    return 0;
}
