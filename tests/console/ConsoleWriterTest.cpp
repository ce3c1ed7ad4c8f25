// ConsoleWriter: UTF-16 to a console, ANSI to a disk file, the console's code page to a pipe; counts never trusted.
#include <gtest/gtest.h>
#include "ConsoleRun.h"
#include "console/ConsoleWriter.h"
#include <algorithm>

namespace {
// A pipe whose reading end takes back what was written to the other.
class Pipe {
public:
    Pipe() { CreatePipe(&readEnd, &writeEnd, nullptr, 0); }
    ~Pipe()
    {
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
    }
    // Everything written to the pipe so far.
    std::string Read() const
    {
        std::string text;
        ConsoleRun::Drain(readEnd, text);
        return text;
    }

    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
};

enum RealTarget { kRealPipe, kRealFile };

struct CodePageCase {
    const char* name;
    RealTarget target;
    UINT textCodePage;
    UINT outputCodePage;
    std::string text;
    std::string written;
};

const CodePageCase kCodePageCases[] = {
    {"pipe: Western to the OEM code page", kRealPipe, 1252, 850, "Caf\xE9 na\xEFve.exe\r\n",
     "Caf\x82 na\x8Bve.exe\r\n"},
    {"pipe: Western to the US OEM code page", kRealPipe, 1252, 437, "\xC9t\xE9.exe", "\x90t\x82.exe"},
    {"pipe: the same code page", kRealPipe, 1252, 1252, "Caf\xE9.exe", "Caf\xE9.exe"},
    {"pipe: no console, so no code page", kRealPipe, 1252, 0, "Caf\xE9.exe", "Caf\xE9.exe"},
    {"file: ANSI kept as it is beside an OEM console", kRealFile, 1252, 850, "Caf\xE9,na\xEFve.exe\r\n",
     "Caf\xE9,na\xEFve.exe\r\n"},
    {"file: ANSI kept as it is without a console", kRealFile, 1252, 0, "\xC9t\xE9.exe", "\xC9t\xE9.exe"},
};
}

TEST(ConsoleWriter, APipeGetsTheOutputCodePageWhereItDiffersAndIsKnownADiskFileTheTextAsItIs)
{
    for (const CodePageCase& c : kCodePageCases) {
        SCOPED_TRACE(c.name);
        Pipe pipe;
        HANDLE file = ConsoleRun::TemporaryFile(FALSE);
        ConsoleWriter writer(c.target == kRealPipe ? pipe.writeEnd : file, c.textCodePage, c.outputCodePage);
        EXPECT_EQ(1, writer.Write(c.text));
        EXPECT_EQ(c.written, c.target == kRealPipe ? pipe.Read() : ConsoleRun::ReadFromStart(file));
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

namespace {
// How the substitute write functions answer a call: the count they report, or a failure.
enum Report { kAll, kAllButOne, kMoreThanAsked, kNothing, kFailure };

// What the substitute write functions were asked and took.
struct FakeTarget {
    Report report = kAll;
    int calls = 0;
    std::wstring console;    // what WriteConsoleW took, in characters
    std::string file;        // what WriteFile took, in bytes
};

FakeTarget* fake = nullptr;

// Takes as many units as the report says were written (never more than it was given) and reports that count.
template <class Unit>
BOOL Take(const void* buffer, DWORD length, DWORD* written, std::basic_string<Unit>& taken)
{
    ++fake->calls;
    const DWORD reported[] = {length, length > 1 ? length - 1 : length, length + 1, 0, 0};
    *written = reported[fake->report];
    if (fake->report == kFailure) {
        SetLastError(ERROR_BROKEN_PIPE);
        return FALSE;
    }
    taken.append(static_cast<const Unit*>(buffer), std::min(*written, length));
    return TRUE;
}

BOOL WINAPI FakeWriteConsoleW(HANDLE, const VOID* buffer, DWORD length, LPDWORD written, LPVOID)
{
    return Take<wchar_t>(buffer, length, written, fake->console);
}

BOOL WINAPI FakeWriteFile(HANDLE, LPCVOID buffer, DWORD length, LPDWORD written, LPOVERLAPPED)
{
    return Take<char>(buffer, length, written, fake->file);
}

BOOL WINAPI AConsole(HANDLE, LPDWORD mode)
{
    *mode = ENABLE_PROCESSED_OUTPUT;
    return TRUE;
}

BOOL WINAPI NoConsole(HANDLE, LPDWORD)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

DWORD WINAPI ADiskFile(HANDLE) { return FILE_TYPE_DISK; }
DWORD WINAPI APipe(HANDLE) { return FILE_TYPE_PIPE; }
DWORD WINAPI ACharacterDevice(HANDLE) { return FILE_TYPE_CHAR; }

// A target that the substitutes make of the handle, and what it gets of Western text beside the US OEM code page.
struct SubstituteTarget {
    const char* name;
    ConsoleWriter::GetConsoleModeFn getConsoleMode;
    ConsoleWriter::GetFileTypeFn getFileType;
    std::wstring console;    // what the console shows of "Caf\xE9\r\n"
    std::string file;        // what the file or pipe holds of it
};

const SubstituteTarget kTargets[] = {
    {"console", AConsole, APipe, L"Caf\u00E9\r\n", ""},
    {"disk file", NoConsole, ADiskFile, L"", "Caf\xE9\r\n"},
    {"pipe", NoConsole, APipe, L"", "Caf\x82\r\n"},
    {"character device (nul)", NoConsole, ACharacterDevice, L"", "Caf\x82\r\n"},
};

// A writer for a console of the US OEM code page whose system functions are the substitutes, for that target.
ConsoleWriter Substituted(const SubstituteTarget& target, FakeTarget& state, UINT textCodePage = 1252)
{
    fake = &state;
    ConsoleWriter writer(nullptr, textCodePage, 437);
    writer.getConsoleMode = target.getConsoleMode;
    writer.getFileType = target.getFileType;
    writer.writeConsoleW = FakeWriteConsoleW;
    writer.writeFile = FakeWriteFile;
    return writer;
}
}

TEST(ConsoleWriter, AConsoleGetsUtf16ThatItsCodePageCouldNotHoldOtherTargetsGetBytes)
{
    // The euro sign and the Cyrillic A, which the US OEM code page lacks, reach the console as themselves.
    struct Case {
        UINT textCodePage;
        std::string text;
        std::wstring shown;
    };
    const Case cases[] = {
        {1252, "\x80 5, na\xEFve\r\n", L"\u20AC 5, na\u00EFve\r\n"},
        {1251, "\xC0\xE1\xE2.exe", L"\u0410\u0431\u0432.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textCodePage);
        FakeTarget state;
        ConsoleWriter writer = Substituted(kTargets[0], state, c.textCodePage);
        EXPECT_EQ(1, writer.Write(c.text));
        EXPECT_EQ(c.shown, state.console);
        EXPECT_EQ("", state.file);
    }
}

TEST(ConsoleWriter, EachTargetIsWrittenInItsFormAndAPartialCountResumesWhereTheWriteStopped)
{
    for (const SubstituteTarget& target : kTargets) {
        for (Report report : {kAll, kAllButOne}) {
            SCOPED_TRACE(std::string(target.name) + (report == kAll ? ", all taken" : ", all but one taken"));
            FakeTarget state;
            state.report = report;
            ConsoleWriter writer = Substituted(target, state);
            EXPECT_EQ(1, writer.Write("Caf\xE9\r\n"));
            EXPECT_EQ(0u, writer.error);
            EXPECT_EQ(target.console, state.console);
            EXPECT_EQ(target.file, state.file);
            EXPECT_EQ(report == kAll ? 1 : 2, state.calls);
        }
    }
}

TEST(ConsoleWriter, ACountAboveTheLengthNothingTakenOrAFailedCallIsAnErrorAndEndsTheWriting)
{
    struct Case {
        const char* name;
        Report report;
        DWORD error;
    };
    const Case cases[] = {
        {"more than asked", kMoreThanAsked, ERROR_WRITE_FAULT},
        {"nothing taken", kNothing, ERROR_WRITE_FAULT},
        {"the call fails", kFailure, ERROR_BROKEN_PIPE},
    };
    for (const SubstituteTarget& target : kTargets) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(target.name) + ", " + c.name);
            FakeTarget state;
            state.report = c.report;
            ConsoleWriter writer = Substituted(target, state);
            EXPECT_EQ(0, writer.Write("Caf\xE9\r\n"));
            EXPECT_EQ(c.error, writer.error);
            EXPECT_EQ(0, writer.Write("more\r\n"));
            EXPECT_EQ(1, state.calls) << "one call, and none after the error";
        }
    }
}

// A line that begins with a name outside the code page: the console gets the name whole in place of its stand-ins,
// with the rest of the line as it is; every other target gets the line as the code page writes it.
TEST(ConsoleWriter, AConsoleGetsALinesNameWholeWhereOtherTargetsGetItsCodePageSpelling)
{
    const std::string line = "??.exe  UDP  0.0.0.0  500\r\n";
    const std::wstring wholeName = L"\u65E5\u672C.exe";
    const std::wstring shown = wholeName + L"  UDP  0.0.0.0  500\r\n";
    for (const SubstituteTarget& target : kTargets) {
        SCOPED_TRACE(target.name);
        FakeTarget state;
        ConsoleWriter writer = Substituted(target, state);
        EXPECT_EQ(1, writer.Write(line, 6, wholeName));
        EXPECT_EQ(target.console.empty() ? L"" : shown, state.console);
        EXPECT_EQ(target.console.empty() ? line : "", state.file);
    }
}
