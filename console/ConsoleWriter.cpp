// ConsoleWriter: every WriteFile checked until the text is out, with a code page conversion through UTF-16.
#include "console/ConsoleWriter.h"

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

// The text in the output code page, by way of UTF-16; as it is where the text does not convert.
std::string ConsoleWriter::Convert(const std::string& text) const
{
    int length = static_cast<int>(text.size());
    int wideLength = MultiByteToWideChar(textCodePage, 0, text.data(), length, nullptr, 0);
    if (wideLength <= 0)
        return text;
    std::wstring wide(wideLength, L'\0');
    MultiByteToWideChar(textCodePage, 0, text.data(), length, &wide[0], wideLength);
    int outputLength = WideCharToMultiByte(outputCodePage, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (outputLength <= 0)
        return text;
    std::string output(outputLength, '\0');
    WideCharToMultiByte(outputCodePage, 0, wide.data(), wideLength, &output[0], outputLength, nullptr, nullptr);
    return output;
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
