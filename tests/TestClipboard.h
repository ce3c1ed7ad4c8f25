// TestClipboard: how a test writes its own text to the clipboard and reads back what a copy left there.
#pragma once
#include <windows.h>
#include <string>

class TestClipboard {
public:
    // What the clipboard holds as CF_TEXT: the text up to its NUL, the block's size, and whether all after is NUL.
    struct Content {
        std::string text;
        SIZE_T blockSize = 0;
        bool zeroTail = false;
    };

    // Puts the text on the clipboard for the given owner; false when the clipboard could not be set.
    static bool Put(HWND owner, const std::string& text);
    // The clipboard's CF_TEXT; empty when it holds none or cannot be opened.
    static Content Read();

private:
    // Opens the clipboard, retrying for a while when another program holds it.
    static bool Open(HWND owner);
};
