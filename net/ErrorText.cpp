// ErrorText: the system's message for an error code, trimmed, or the string table's fallback.
#include "net/ErrorText.h"
#include "res/resource.h"
#include <algorithm>
#include <iterator>

namespace {
// Room for the longest message the system gives.
const DWORD kTextSize = 1024;

// Codes whose system text says nothing about the failure: 317's is "the system cannot find message text".
const DWORD kCodesWithoutText[] = {ERROR_MR_MID_NOT_FOUND};

bool HasNoText(DWORD code)
{
    return std::find(std::begin(kCodesWithoutText), std::end(kCodesWithoutText), code) != std::end(kCodesWithoutText);
}

// The system's message for the code with its trailing line break and spaces cut; empty where it has none.
std::string SystemText(DWORD code)
{
    char text[kTextSize];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  kTextSize, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
        --length;
    return std::string(text, length);
}

// Ours, for a code that the system gives no words for.
std::string FallbackText()
{
    char text[kTextSize];
    int length = LoadStringA(GetModuleHandleA(nullptr), IDS_ERROR_NO_TEXT, text, kTextSize);
    return std::string(text, length > 0 ? length : 0);
}
}

std::string ErrorText(DWORD code)
{
    std::string text = HasNoText(code) ? std::string() : SystemText(code);
    return text.empty() ? FallbackText() : text;
}
