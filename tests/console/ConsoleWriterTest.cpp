// ConsoleWriter: ANSI texts converted to the console's code page only where the two differ; failed writes stay failed.
#include <gtest/gtest.h>
#include "ConsoleRun.h"
#include "console/ConsoleWriter.h"

namespace {
struct CodePageCase {
    const char* name;
    UINT textCodePage;
    UINT outputCodePage;
    std::string text;
    std::string written;
};

const CodePageCase kCodePageCases[] = {
    {"Western to the OEM code page", 1252, 850, "Caf\xE9 na\xEFve.exe\r\n", "Caf\x82 na\x8Bve.exe\r\n"},
    {"Western to the US OEM code page", 1252, 437, "\xC9t\xE9.exe", "\x90t\x82.exe"},
    {"the same code page", 1252, 1252, "Caf\xE9.exe", "Caf\xE9.exe"},
    {"no console, so no code page", 1252, 0, "Caf\xE9.exe", "Caf\xE9.exe"},
};
}

TEST(ConsoleWriter, TextsAreConvertedToTheOutputCodePageWhereItDiffersAndIsKnown)
{
    for (const CodePageCase& c : kCodePageCases) {
        SCOPED_TRACE(c.name);
        HANDLE file = ConsoleRun::TemporaryFile(FALSE);
        ConsoleWriter writer(file, c.textCodePage, c.outputCodePage);
        EXPECT_EQ(1, writer.Write(c.text));
        EXPECT_EQ(c.written, ConsoleRun::ReadFromStart(file));
        CloseHandle(file);
    }
}

TEST(ConsoleWriter, AFailedWriteKeepsItsErrorAndNothingIsWrittenAfterIt)
{
    HANDLE file = ConsoleRun::TemporaryFile(FALSE);
    ConsoleWriter writer(INVALID_HANDLE_VALUE, CP_ACP, 0);
    EXPECT_EQ(0, writer.Write("first\r\n"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), writer.error);
    EXPECT_EQ(0, writer.Write("second\r\n"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), writer.error);

    ConsoleWriter working(file, CP_ACP, 0);
    EXPECT_EQ(1, working.Write(""));
    EXPECT_EQ(1, working.Write("one\r\n"));
    EXPECT_EQ(0u, working.error);
    EXPECT_EQ("one\r\n", ConsoleRun::ReadFromStart(file));
    CloseHandle(file);
}
