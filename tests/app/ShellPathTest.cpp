// ShellPath: which paths reach the shell through the system folder's "Sysnative" alias, with the 64-bit check faked.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include "app/ShellPath.h"

namespace {
// What the faked IsWow64Process answers.
BOOL wow64Answer = FALSE;
// The fake's return value, held apart from its answer, so that a failed call can still leave TRUE
// in the output, an answer that must then count for nothing.
BOOL callSucceeds = TRUE;

// Answers for the current process alone. A mapping that asked about another handle would get a
// failed call, and the tests that expect the alias would fail.
BOOL WINAPI FakeIsWow64Process(HANDLE process, PBOOL wow64)
{
    if (process != GetCurrentProcess())
        return FALSE;
    *wow64 = wow64Answer;
    return callSucceeds;
}

// The call returns the length without the terminator, which becomes the string's length; a failure
// returns 0 and gives an empty string.
std::string SystemFolder()
{
    char folder[MAX_PATH];
    return std::string(folder, GetSystemDirectoryA(folder, MAX_PATH));
}

std::string WindowsFolder()
{
    char folder[MAX_PATH];
    return std::string(folder, GetWindowsDirectoryA(folder, MAX_PATH));
}

std::string Upper(std::string text)
{
    // The count form works in place and needs no terminator; text is a copy, so the caller's
    // string keeps its case.
    CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// Puts the fake 64-bit check in for one test and the bound one back afterwards.
class ShellPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the fake replaces it, both for TearDown and for the test that compares it
        // with the export of kernel32.
        bound = ShellPath::isWow64ProcessFn;
        ShellPath::isWow64ProcessFn = FakeIsWow64Process;
        // The answers are globals that outlive a test, so each test starts again from a 32-bit
        // process on 64-bit Windows.
        wow64Answer = TRUE;
        callSucceeds = TRUE;
    }
    // The pointer is a static of ShellPath, so a fake left in it would reach the tests that run
    // later in the same program.
    void TearDown() override { ShellPath::isWow64ProcessFn = bound; }

    // The mapped path, written into a buffer of size characters marked beyond it so that an overrun shows.
    std::string Map(const std::string& path, int size = MAX_PATH)
    {
        // The 16 spare characters give buffer[size] a place even when size is MAX_PATH.
        char buffer[MAX_PATH + 16];
        std::memset(buffer, '#', sizeof(buffer));
        ShellPath::Map(path.c_str(), buffer, size);
        EXPECT_EQ('#', buffer[size]) << "written past the size";
        // The bounded length keeps a result without a terminator from running on into the marks:
        // it comes back as size characters and fails the comparison.
        return std::string(buffer, strnlen(buffer, size));
    }

    ShellPath::IsWow64ProcessFn bound = nullptr;
    const std::string system = SystemFolder();
    const std::string windows = WindowsFolder();
    // Members are initialized in the order of their declaration, so windows must stay above this
    // one.
    const std::string sysnative = windows + "\\Sysnative";
};
}

TEST_F(ShellPathTest, IsWow64ProcessIsBoundByNameFromKernel32)
{
    FARPROC expected = GetProcAddress(GetModuleHandleA("kernel32"), "IsWow64Process");
    ASSERT_NE(nullptr, expected);
    EXPECT_EQ(reinterpret_cast<void*>(expected), reinterpret_cast<void*>(bound));
}

TEST_F(ShellPathTest, InA32BitProcessOn64BitWindowsTheSystemFolderGoesThroughSysnative)
{
    ASSERT_EQ(std::string::npos, system.find(sysnative)) << "the alias must differ from the folder";
    // Together with the alias this makes MAX_PATH - 1 characters, which leaves one for the
    // terminator. With C:\Windows\Sysnative, 20 characters, it is a backslash and 238 x: 20 + 239
    // = 259. One more character, the y below, is too many for the alias, but still fits behind
    // C:\Windows\System32, which is one shorter.
    const std::string longest = "\\" + std::string(MAX_PATH - 2 - sysnative.size(), 'x');
    struct MapCase {
        const char* name;
        std::string path;
        std::string expected;
    };
    // The folder has to match as a whole and be followed by a backslash: System3264 only starts
    // alike, and the folder alone has nothing after it, so both stay as they are.
    const MapCase cases[] = {
        {"a program in the system folder", system + "\\svchost.exe", sysnative + "\\svchost.exe"},
        {"a program in a folder below it", system + "\\wbem\\WmiPrvSE.exe", sysnative + "\\wbem\\WmiPrvSE.exe"},
        {"the folder in other case, the rest kept", Upper(system) + "\\SvcHost.EXE", sysnative + "\\SvcHost.EXE"},
        {"a longer folder name that starts alike", system + "64\\tool.exe", system + "64\\tool.exe"},
        {"the folder alone", system, system},
        {"the 32-bit system folder", windows + "\\SysWOW64\\svchost.exe", windows + "\\SysWOW64\\svchost.exe"},
        {"the Windows folder itself", windows + "\\explorer.exe", windows + "\\explorer.exe"},
        {"that folder on another drive", "Q" + system.substr(1) + "\\x.exe", "Q" + system.substr(1) + "\\x.exe"},
        {"a file name without a folder", "svchost.exe", "svchost.exe"},
        {"a fixed process name", "System", "System"},
        {"the longest that still fits", system + longest, sysnative + longest},
        {"one too long for the alias keeps the path", system + longest + "y", system + longest + "y"},
    };
    for (const MapCase& check : cases) {
        SCOPED_TRACE(check.name);
        EXPECT_EQ(check.expected, Map(check.path));
    }
}

// On a terminal server the Windows folder of a session may be the user's own (C:\Users\name\WINDOWS); the alias
// lives only in the system's Windows folder.
std::string terminalServerFolder;
UINT WINAPI FakeSystemWindowsDirectory(LPSTR buffer, UINT size)
{
    lstrcpynA(buffer, terminalServerFolder.c_str(), size);
    // Gives the length without the terminator, or 0 where the folder does not fit. An empty folder
    // gives 0 too, which is how the second case of the test stands for a call without an answer.
    return terminalServerFolder.size() < size ? static_cast<UINT>(terminalServerFolder.size()) : 0;
}

TEST_F(ShellPathTest, TheAliasComesFromTheSystemsWindowsFolderWhateverTheSession)
{
    // Hides the fixture's member of the same name. TearDown puts back the 64-bit check alone, so
    // this test has to restore the folder function itself.
    const ShellPath::SystemWindowsDirectoryFn bound = ShellPath::systemWindowsDirectoryFn;
    ShellPath::systemWindowsDirectoryFn = FakeSystemWindowsDirectory;
    struct FolderCase {
        const char* name;
        std::string systemWindows;
        std::string expected;
    };
    const std::string path = system + "\\svchost.exe";
    // In the last case 248 characters, 10 for \Sysnative and 12 for \svchost.exe make 270, more
    // than MAX_PATH holds.
    const FolderCase cases[] = {
        {"a system folder other than the session's", "C:\\WINNT", "C:\\WINNT\\Sysnative\\svchost.exe"},
        {"no answer keeps the path", "", path},
        {"an answer too long for the alias keeps the path", std::string(MAX_PATH - 12, 'w'), path},
    };
    for (const FolderCase& check : cases) {
        SCOPED_TRACE(check.name);
        terminalServerFolder = check.systemWindows;
        EXPECT_EQ(check.expected, Map(path));
    }
    ShellPath::systemWindowsDirectoryFn = bound;
}

TEST_F(ShellPathTest, EveryOtherProcessHandsThePathAsItIs)
{
    struct CheckCase {
        const char* name;
        bool bound;
        BOOL callSucceeds;
        BOOL wow64;
    };
    const CheckCase cases[] = {
        {"a 64-bit process, or any on 32-bit Windows", true, TRUE, FALSE},
        {"the check fails", true, FALSE, TRUE},
        {"a system without IsWow64Process", false, TRUE, TRUE},
    };
    const std::string path = system + "\\svchost.exe";
    for (const CheckCase& check : cases) {
        SCOPED_TRACE(check.name);
        // A null pointer is what a system without the function leaves, so the mapping has to test
        // it before the call. TearDown restores the bound one.
        ShellPath::isWow64ProcessFn = check.bound ? FakeIsWow64Process : nullptr;
        callSucceeds = check.callSucceeds;
        wow64Answer = check.wow64;
        EXPECT_EQ(path, Map(path));
    }
}

TEST_F(ShellPathTest, AnAliasThatDoesNotFitTheBufferIsNeverCut)
{
    const std::string path = system + "\\svchost.exe";
    // A size of 10 leaves nine characters and the terminator.
    EXPECT_EQ(path.substr(0, 9), Map(path, 10)) << "the alias does not fit, so the path as it is, cut";
    // The exact fit: 12 characters of \svchost.exe and the terminator make the 13.
    EXPECT_EQ(sysnative + "\\svchost.exe", Map(path, static_cast<int>(sysnative.size() + 13)));
}

TEST(ShellPathFile, OnlyANameInAFolderIsAFileForTheShell)
{
    struct FileCase {
        const char* path;
        int isFile;
    };
    // A folder in front of the name decides, on a drive or on a share; a bare name is no file,
    // even with .exe.
    const FileCase cases[] = {
        {"C:\\Windows\\System32\\svchost.exe", 1},
        {"\\\\server\\share\\tool.exe", 1},
        {"System Idle Process", 0},
        {"System", 0},
        {"svchost.exe", 0},
        {"", 0},
    };
    for (const FileCase& check : cases)
        EXPECT_EQ(check.isFile, ShellPath::IsFile(check.path)) << check.path;
}
