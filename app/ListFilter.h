// ListFilter: the words of the window's filter field, each read as QuorlCon reads an argument, a name found as part
// of a name.
#pragma once
#include "app/RowFilter.h"
#include <string>
#include <vector>

class ListFilter {
public:
    // Reads the field's text, in UTF-8, as words between spaces. A malformed word (a port out of range, an address
    // miswritten) selects nothing and sets malformed; the other words select as they read.
    void Read(const char* text);
    // Whether the field holds a word, so that the list shows only the rows some word selects.
    bool Active() const { return active; }
    // Whether the list shows the row: no word is given, or a word selects it by its owner's name (an ANSI text, a
    // file name or a full path) or its services.
    bool Selects(const ConnectionRecord& row, const std::vector<std::wstring>* services) const;

    int malformed = 0;

private:
    std::vector<RowFilter> words;
    bool active = false;
};
