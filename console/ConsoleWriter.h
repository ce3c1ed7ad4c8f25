// ConsoleWriter: texts written whole to one standard handle through WriteFile, in the console's code page.
#pragma once
#include <windows.h>
#include <string>

class ConsoleWriter {
public:
    // Texts come in textCodePage; where outputCodePage is known (not 0) and differs, they are converted to it.
    ConsoleWriter(HANDLE handle, UINT textCodePage, UINT outputCodePage);
    // Writes all of the text and answers 1; answers 0 when this write or an earlier one failed, and then writes
    // nothing more.
    int Write(const std::string& text);

    DWORD error = 0;    // the system's code of the failed write, 0 while none failed

private:
    std::string Convert(const std::string& text) const;
    int WriteAll(const char* bytes, DWORD length);

    HANDLE handle;
    UINT textCodePage;
    UINT outputCodePage;
};
