// ConsoleWriter: the target found once; UTF-16 to a console, bytes to files, every reported count checked.
#include "console/ConsoleWriter.h"
#include "console/ConsoleText.h"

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
    return Write(text, 0, std::wstring());
}

int ConsoleWriter::Write(const std::string& text, size_t nameLength, const std::wstring& wholeName)
{
    if (error)
        return 0;
    if (text.empty())
        return 1;
    if (target == kUnknown)
        target = FindTarget();
    if (target == kConsole)
        return WriteToConsole(wholeName + ConsoleText::Widen(text.substr(nameLength), textCodePage));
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

// UTF-16, counted in characters, so that the console shows every character whatever its code page; a text that did
// not convert is none.
int ConsoleWriter::WriteToConsole(const std::wstring& wide)
{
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

// The text in the output code page, by way of UTF-16; as it is where the text does not convert.
std::string ConsoleWriter::Convert(const std::string& text) const
{
    const std::string output = ConsoleText::Narrow(ConsoleText::Widen(text, textCodePage), outputCodePage);
    return output.empty() ? text : output;
}
