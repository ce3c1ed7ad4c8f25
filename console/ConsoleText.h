// ConsoleText: the console program's texts from the string table, the columns' titles and names, and conversions.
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
    // The text of a code page in UTF-16, and UTF-16 text in a code page, with the code page's stand-ins for what it
    // lacks; empty where the text does not convert.
    static std::wstring Widen(const std::string& text, UINT codePage);
    static std::string Narrow(const std::wstring& text, UINT codePage);
    // The file name and extension of a path, or of a name without a folder, which is its own.
    static std::wstring FileName(const std::wstring& path);
};
