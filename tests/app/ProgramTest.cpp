// The real Quorl.exe as a user starts it: with any command line it opens its window, and WM_CLOSE ends it with 0.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "ChildProcess.h"

TEST(Program, AnyCommandLineOpensTheWindowAndCloseEndsItWithExitCodeZero)
{
    ChildProcess quorl;
    ASSERT_TRUE(quorl.Start("Quorl.exe", "--unknown /switch \"quoted argument\"", false));
    HWND window = quorl.WaitForShownWindow("Quorl", 30000);
    ASSERT_NE(nullptr, window);
    char caption[256] = "";
    GetWindowTextA(window, caption, sizeof(caption));
    EXPECT_EQ(0u, std::string(caption).rfind("Quorl 1.00  --  ", 0)) << caption;
    PostMessageA(window, WM_CLOSE, 0, 0);
    DWORD exitCode = STILL_ACTIVE;
    EXPECT_TRUE(quorl.WaitForExit(30000, &exitCode));
    EXPECT_EQ(0u, exitCode);
}
