// ConsoleWriter: texts written whole to one standard handle, each kind of target in the form that it reads right.
#pragma once
#include <windows.h>
#include <string>

class ConsoleWriter {
public:
    // The system functions it calls take the headers' own types; tests put substitutes in the fields below.
    using GetConsoleModeFn = decltype(&::GetConsoleMode);
    using GetFileTypeFn = decltype(&::GetFileType);
    using WriteFileFn = decltype(&::WriteFile);
    using WriteConsoleWFn = decltype(&::WriteConsoleW);

    // Texts come in textCodePage. A console gets them as UTF-16, a disk file as they are, anything else (a pipe) in
    // outputCodePage where that is known (not 0) and differs.
    ConsoleWriter(HANDLE handle, UINT textCodePage, UINT outputCodePage);
    // Writes all of the text and answers 1; answers 0 when this write or an earlier one failed, and then writes
    // nothing more.
    int Write(const std::string& text);
    // The same for a text whose first nameLength bytes spell a name in the text's code page: a console gets the name
    // whole in their place, every character of it; a file or a pipe gets the text.
    int Write(const std::string& text, size_t nameLength, const std::wstring& wholeName);

    DWORD error = 0;    // the system's code of the failed write, 0 while none failed
    GetConsoleModeFn getConsoleMode;
    GetFileTypeFn getFileType;
    WriteFileFn writeFile;
    WriteConsoleWFn writeConsoleW;

private:
    // Where the handle leads, found at the first write.
    enum Target { kUnknown, kConsole, kDiskFile, kOtherFile };

    Target FindTarget();
    int WriteToConsole(const std::wstring& text);
    int WriteToFile(const std::string& bytes);
    std::string Convert(const std::string& text) const;

    HANDLE handle;
    UINT textCodePage;
    UINT outputCodePage;
    Target target = kUnknown;
};
