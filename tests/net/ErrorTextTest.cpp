// The words for a system error code: the system's message trimmed, or ours where it has none.
#include "net/ErrorText.h"
#include <gtest/gtest.h>
#include <string>

namespace {
const std::string kNoDescription = "Windows gives no description of this error";

// The system's message for the code as FormatMessage gives it, line break and all; empty where it has none.
std::string RawSystemText(DWORD code)
{
    char text[1024] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof(text), nullptr);
    return std::string(text, length);
}
}

TEST(ErrorText, AKnownCodeGetsTheSystemsMessageWithoutItsLineBreak)
{
    const DWORD codes[] = {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_INVALID_PARAMETER};
    for (DWORD code : codes) {
        SCOPED_TRACE(code);
        const std::string raw = RawSystemText(code);
        ASSERT_FALSE(raw.empty()) << "the system has a message for this code";
        const std::string text = ErrorText(code);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(raw.substr(0, text.size()), text);
        EXPECT_EQ(std::string::npos, raw.find_first_not_of("\r\n ", text.size())) << "only the line break is cut";
        EXPECT_EQ(std::string::npos, std::string("\r\n ").find(text.back()));
    }
}

TEST(ErrorText, ACodeWithoutWordsOfItsOwnGetsOurs)
{
    struct Case {
        const char* name;
        DWORD code;
    };
    const Case cases[] = {
        {"317, whose system text says only that a text is missing", ERROR_MR_MID_NOT_FOUND},
        {"a code of the application range, which the system never gives", 0x20001234},
        {"a code beyond every system message", 0x0000FFFE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kNoDescription, ErrorText(c.code));
    }
}
