// The real Quorl.exe as a user starts it: with any command line it opens its window, and WM_CLOSE ends it with 0.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {
std::string ProgramPath()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of("\\/") + 1) + "Quorl.exe";
}

struct WindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK MatchProcessWindow(HWND window, LPARAM lParam)
{
    WindowSearch* search = reinterpret_cast<WindowSearch*>(lParam);
    DWORD owner = 0;
    char className[64] = "";
    GetWindowThreadProcessId(window, &owner);
    GetClassNameA(window, className, sizeof(className));
    if (owner != search->processId || lstrcmpA(className, "Quorl") != 0)
        return TRUE;
    search->found = window;
    return FALSE;
}

// Polls for the process's window of class "Quorl" for up to 30 seconds.
HWND WaitForMainWindow(DWORD processId)
{
    WindowSearch search = {processId, nullptr};
    for (int attempt = 0; attempt < 300 && !search.found; ++attempt) {
        EnumWindows(MatchProcessWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            Sleep(100);
    }
    return search.found;
}
}

TEST(Program, AnyCommandLineOpensTheWindowAndCloseEndsItWithExitCodeZero)
{
    std::string path = ProgramPath();
    char commandLine[] = "Quorl.exe --unknown /switch \"quoted argument\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(path.c_str(), commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process)) << path;
    HWND window = WaitForMainWindow(process.dwProcessId);
    char caption[256] = "";
    if (window) {
        GetWindowTextA(window, caption, sizeof(caption));
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
    DWORD waited = WaitForSingleObject(process.hProcess, 30000);
    DWORD exitCode = STILL_ACTIVE;
    GetExitCodeProcess(process.hProcess, &exitCode);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(0, std::string(caption).rfind("Quorl 1.00  --  ", 0)) << caption;
    EXPECT_EQ(WAIT_OBJECT_0, waited);
    EXPECT_EQ(0u, exitCode);
}
