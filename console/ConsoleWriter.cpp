// ConsoleWriter: the target found once; UTF-16 to a console, bytes to files, every reported count checked.
#include "console/ConsoleWriter.h"

namespace {
// Hands the units to the write call until all are out; answers 0 when that went, else the error that ended it: the
// call's own, or ERROR_WRITE_FAULT for a call that took nothing or says it took more than it was given.
template <class Unit, class WriteCall>
DWORD WriteInPieces(const Unit* units, size_t count, WriteCall write)
{
    DWORD length = static_cast<DWORD>(count);
    while (length > 0) {
        DWORD written = 0;
        if (!write(units, length, &written)) {
            const DWORD failure = GetLastError();
            return failure ? failure : ERROR_WRITE_FAULT;
        }
        if (written == 0 || written > length)
            return ERROR_WRITE_FAULT;
        units += written;
        length -= written;
    }
    return 0;
}
}

ConsoleWriter::ConsoleWriter(HANDLE handle, UINT textCodePage, UINT outputCodePage)
    : getConsoleMode(::GetConsoleMode), getFileType(::GetFileType), writeFile(::WriteFile),
      writeConsoleW(::WriteConsoleW), handle(handle), textCodePage(textCodePage), outputCodePage(outputCodePage)
{
}

int ConsoleWriter::Write(const std::string& text)
{
    if (error)
        return 0;
    if (text.empty())
        return 1;
    if (target == kUnknown)
        target = FindTarget();
    if (target == kConsole)
        return WriteToConsole(text);
    bool converts = target == kOtherFile && outputCodePage != 0 && outputCodePage != textCodePage;
    return WriteToFile(converts ? Convert(text) : text);
}

// A console is a handle whose console mode reads; a disk file is what the system says is one.
ConsoleWriter::Target ConsoleWriter::FindTarget()
{
    DWORD mode = 0;
    if (getConsoleMode(handle, &mode))
        return kConsole;
    return getFileType(handle) == FILE_TYPE_DISK ? kDiskFile : kOtherFile;
}

// The text as UTF-16, counted in characters, so that the console shows every character whatever its code page.
int ConsoleWriter::WriteToConsole(const std::string& text)
{
    const std::wstring wide = Widen(text);
    if (wide.empty()) {
        error = ERROR_NO_UNICODE_TRANSLATION;
        return 0;
    }
    error = WriteInPieces(wide.data(), wide.size(), [this](const wchar_t* units, DWORD length, DWORD* written) {
        return writeConsoleW(handle, units, length, written, nullptr);
    });
    return !error;
}

int ConsoleWriter::WriteToFile(const std::string& bytes)
{
    error = WriteInPieces(bytes.data(), bytes.size(), [this](const char* units, DWORD length, DWORD* written) {
        return writeFile(handle, units, length, written, nullptr);
    });
    return !error;
}

// The text in UTF-16; empty when it does not convert.
std::wstring ConsoleWriter::Widen(const std::string& text) const
{
    int length = static_cast<int>(text.size());
    int wideLength = MultiByteToWideChar(textCodePage, 0, text.data(), length, nullptr, 0);
    if (wideLength <= 0)
        return std::wstring();
    std::wstring wide(wideLength, L'\0');
    MultiByteToWideChar(textCodePage, 0, text.data(), length, &wide[0], wideLength);
    return wide;
}

// The text in the output code page, by way of UTF-16; as it is where the text does not convert.
std::string ConsoleWriter::Convert(const std::string& text) const
{
    const std::wstring wide = Widen(text);
    int wideLength = static_cast<int>(wide.size());
    int outputLength = WideCharToMultiByte(outputCodePage, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (outputLength <= 0)
        return text;
    std::string output(outputLength, '\0');
    WideCharToMultiByte(outputCodePage, 0, wide.data(), wideLength, &output[0], outputLength, nullptr, nullptr);
    return output;
}
