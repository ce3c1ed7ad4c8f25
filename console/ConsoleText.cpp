// ConsoleText: string resources loaded and filled in, and column names made of the list's titles.
#include "console/ConsoleText.h"
#include "app/ConnectionFormat.h"
#include <cstdio>
#include <vector>

namespace {
// Room for the longest text of the string table, the usage.
const int kTextSize = 2048;
}

std::string ConsoleText::Load(UINT id)
{
    char text[kTextSize];
    int length = LoadStringA(GetModuleHandleA(nullptr), id, text, kTextSize);
    return std::string(text, length > 0 ? length : 0);
}

std::string ConsoleText::Format(UINT id, const std::string& argument, const std::string& second)
{
    std::string pattern = Load(id);
    std::vector<char> text(pattern.size() + argument.size() + second.size() + 1);
    _snprintf(text.data(), text.size(), pattern.c_str(), argument.c_str(), second.c_str());
    text.back() = '\0';
    return text.data();
}

std::string ConsoleText::ColumnTitle(int column)
{
    return Load(connectionColumns[column].id);
}

std::string ConsoleText::ColumnName(int column)
{
    std::string name;
    for (char c : ColumnTitle(column)) {
        if (c != ' ')
            name += c;
    }
    return name;
}
