// ConsoleOptions: each option a letter after - or /, in either case; -s takes the next argument as a column name.
#include "console/ConsoleOptions.h"
#include "console/ConsoleText.h"
#include "app/ConnectionFormat.h"
#include "res/resource.h"

namespace {
struct Option {
    char letter;
    int ConsoleOptions::*flag;    // set to 1 by the option
    bool takesColumn;
};

const Option kOptions[] = {
    {'t', &ConsoleOptions::tcp, false},
    {'u', &ConsoleOptions::udp, false},
    {'p', &ConsoleOptions::fullPath, false},
    {'c', &ConsoleOptions::csv, false},
    {'s', &ConsoleOptions::sorted, true},
    {'r', &ConsoleOptions::reverse, false},
    {'?', &ConsoleOptions::help, false},
};

// The option that the argument names, or null.
const Option* FindOption(const char* argument)
{
    if ((argument[0] != '-' && argument[0] != '/') || argument[1] == '\0' || argument[2] != '\0')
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
    for (int at = 0; at < count; ++at) {
        const Option* option = FindOption(arguments[at]);
        if (!option)
            return Fail(IDS_CONSOLE_UNKNOWN_OPTION, arguments[at]);
        this->*option->flag = 1;
        if (!option->takesColumn)
            continue;
        if (at + 1 == count)
            return Fail(IDS_CONSOLE_MISSING_COLUMN, arguments[at]);
        if (!ReadColumn(arguments[++at]))
            return Fail(IDS_CONSOLE_UNKNOWN_COLUMN, arguments[at]);
    }
    return help ? kHelp : kList;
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

ConsoleOptions::Outcome ConsoleOptions::Fail(UINT id, const char* argument)
{
    errorId = id;
    errorArgument = argument;
    return kUsageError;
}
