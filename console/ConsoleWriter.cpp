// ConsoleWriter: every WriteFile checked until the text is out, with a code page conversion through UTF-16.
#include "console/ConsoleWriter.h"
#include <vector>

ConsoleWriter::ConsoleWriter(HANDLE handle, UINT textCodePage, UINT outputCodePage)
    : handle(handle), textCodePage(textCodePage), outputCodePage(outputCodePage)
{
}

int ConsoleWriter::Write(const std::string& text)
{
    if (error)
        return 0;
    if (text.empty())
        return 1;
    bool converts = outputCodePage != 0 && outputCodePage != textCodePage;
    const std::string bytes = converts ? Convert(text) : text;
    return WriteAll(bytes.data(), static_cast<DWORD>(bytes.size()));
}

// The text in the output code page; as it is where a conversion fails.
std::string ConsoleWriter::Convert(const std::string& text) const
{
    int length = static_cast<int>(text.size());
    int wideLength = MultiByteToWideChar(textCodePage, 0, text.data(), length, nullptr, 0);
    std::vector<WCHAR> wide(wideLength > 0 ? wideLength : 1);
    if (wideLength <= 0 || !MultiByteToWideChar(textCodePage, 0, text.data(), length, wide.data(), wideLength))
        return text;
    int outputLength = WideCharToMultiByte(outputCodePage, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::vector<char> output(outputLength > 0 ? outputLength : 1);
    if (outputLength <= 0
        || !WideCharToMultiByte(outputCodePage, 0, wide.data(), wideLength, output.data(), outputLength, nullptr,
                                nullptr))
        return text;
    return std::string(output.data(), outputLength);
}

// A write that takes part of the text is followed by one for the rest; one that fails or takes nothing ends it.
int ConsoleWriter::WriteAll(const char* bytes, DWORD length)
{
    while (length > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes, length, &written, nullptr)) {
            error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
            return 0;
        }
        if (written == 0) {
            error = ERROR_WRITE_FAULT;
            return 0;
        }
        bytes += written;
        length -= written;
    }
    return 1;
}
