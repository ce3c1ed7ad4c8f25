// ConsoleText: the console program's texts from the string table, and the columns' titles and names.
#pragma once
#include <windows.h>
#include <string>

class ConsoleText {
public:
    // The string resource of the running program; empty when it has none of that id.
    static std::string Load(UINT id);
    // The string resource with its %s replaced by the argument, or its two by the two arguments.
    static std::string Format(UINT id, const std::string& argument, const std::string& second = std::string());
    // A column's title as the list's header shows it.
    static std::string ColumnTitle(int column);
    // The name by which the command line picks a column: its title without spaces.
    static std::string ColumnName(int column);
};
