// ListFilter: the field's text split into words, each a row filter that finds names as parts; any word selects.
#include "app/ListFilter.h"
#include <algorithm>

namespace {
const char kSpaces[] = " \t";

// An ANSI text in UTF-16.
std::wstring FromAnsi(const char* text)
{
    wchar_t wide[MAX_PATH];
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, wide, MAX_PATH);
    // The count includes the terminating NUL, so "a.exe" converts to 6 and gives 5 characters; a
    // failed conversion, such as a name too long for the buffer, returns 0 and gives an empty
    // string.
    return std::wstring(wide, length > 0 ? length - 1 : 0);
}
}

void ListFilter::Read(const char* text)
{
    words.clear();
    malformed = 0;
    const std::string line(text);
    for (size_t start = line.find_first_not_of(kSpaces); start != std::string::npos;
         start = line.find_first_not_of(kSpaces, start)) {
        // The last word's search gives npos, cut here to the line's length, from which the next
        // search finds nothing and ends the loop.
        const size_t end = std::min(line.find_first_of(kSpaces, start), line.size());
        RowFilter word(RowFilter::kPartOfName);
        if (word.Read(line.substr(start, end - start).c_str()) == 0)
            words.push_back(word);
        else
            malformed = 1;
        start = end;
    }
    // With only malformed words the filter is still active, so Selects searches an empty list and
    // rejects every row.
    active = malformed || !words.empty();
}

bool ListFilter::Selects(const ConnectionRecord& row, const std::vector<std::wstring>* services) const
{
    if (!active)
        return true;
    const std::wstring owner = FromAnsi(row.processName);
    return std::any_of(words.begin(), words.end(),
                       [&](const RowFilter& word) { return word.Selects(row, owner, services); });
}
