// ConsoleText: string resources loaded and filled in, column names made of the list's titles, texts converted.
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

std::wstring ConsoleText::Widen(const std::string& text, UINT codePage)
{
    const int length = static_cast<int>(text.size());
    const int wideLength = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    if (wideLength <= 0)
        return std::wstring();
    std::wstring wide(wideLength, L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), length, &wide[0], wideLength);
    return wide;
}

// Without flags, which every code page takes, UTF-8 among them.
std::string ConsoleText::Narrow(const std::wstring& text, UINT codePage)
{
    const int length = static_cast<int>(text.size());
    const int narrowLength = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (narrowLength <= 0)
        return std::string();
    std::string narrow(narrowLength, '\0');
    WideCharToMultiByte(codePage, 0, text.data(), length, &narrow[0], narrowLength, nullptr, nullptr);
    return narrow;
}

// What follows the last folder separator, or the drive's colon, as the C run-time's path splitting has it.
std::wstring ConsoleText::FileName(const std::wstring& path)
{
    const size_t separator = path.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}
