// The real QuorlCon.exe -w watching the endpoints helpers come and go: its + and - lines through a pipe, its end with 0
// on Ctrl+C in a console and with 3 once nothing reads its pipe.
#include <gtest/gtest.h>
#include "ChildProcess.h"
#include "ConsoleRun.h"
#include "e2e/HelperPorts.h"
#include <string>

namespace {
const DWORD kStartTimeout = 60000;
// Wine's owner tables grow slower with every socket of the machine: a change is given as long as a loaded host needs.
const DWORD kChangeTimeout = 120000;
const DWORD kPollInterval = 50;
const char kWatch[] = "-w 1 EndpointsChild.exe";

// Swallows the console's Ctrl+C for the test itself, which shares the console with the program it ends.
BOOL WINAPI IgnoreControl(DWORD)
{
    return TRUE;
}

// A helper whose endpoints carry its name: its client end of a connection has sent and received.
struct Helper {
    bool Start()
    {
        std::string line;
        return child.Start("EndpointsChild.exe", "", true) && child.ReadLine(line, kStartTimeout) && ports.Read(line);
    }
    ChildProcess child;
    HelperPorts ports;
};

class QuorlConWatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
        ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherited, 0));
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        errorFile = ConsoleRun::TemporaryFile(TRUE);
    }

    void TearDown() override
    {
        for (HANDLE handle : {readEnd, writeEnd, errorFile}) {
            if (handle)
                CloseHandle(handle);
        }
    }

    // Starts QuorlCon -w over the pipe, in the test's console where asked, once a first helper runs, and waits for
    // that helper's client line: the listing of the first read is written.
    void StartWatching(bool inConsole)
    {
        ASSERT_TRUE(first.Start()) << "the first helper reported no ports";
        ASSERT_TRUE(watcher.StartWithOutputs("QuorlCon.exe", kWatch, writeEnd, errorFile, inConsole));
        CloseHandle(writeEnd);
        writeEnd = nullptr;
        ASSERT_TRUE(WaitForText(" " + std::to_string(first.ports.client) + " ")) << output;
    }

    // Reads the pipe until a line holds both texts; whether one did in time.
    bool WaitForText(const std::string& text, const std::string& also = "")
    {
        for (DWORD waited = 0; waited <= kChangeTimeout; waited += kPollInterval) {
            ConsoleRun::Drain(readEnd, output);
            if (!LineWith(text, also).empty())
                return true;
            Sleep(kPollInterval);
        }
        return false;
    }

    // The first line of the output that holds both texts, without its line end; empty when none does.
    std::string LineWith(const std::string& text, const std::string& also = "") const
    {
        for (size_t start = 0, end; (end = output.find("\r\n", start)) != std::string::npos; start = end + 2) {
            const std::string line = output.substr(start, end - start);
            if (line.find(text) != std::string::npos && line.find(also) != std::string::npos)
                return line;
        }
        return "";
    }

    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    HANDLE errorFile = nullptr;
    std::string output;
    Helper first;
    ChildProcess watcher;
};
}

TEST_F(QuorlConWatch, WritesAPlusLineWhenAProgramConnectsAMinusLineWhenItEndsAndEndsWithZeroOnCtrlC)
{
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    SetConsoleCtrlHandler(IgnoreControl, TRUE);
    StartWatching(true);
    Helper second;
    ASSERT_TRUE(second.Start()) << "the second helper reported no ports";
    const std::string client = " " + std::to_string(second.ports.client) + " ";
    ASSERT_TRUE(WaitForText(client)) << output;
    const std::string appeared = LineWith(client);
    EXPECT_EQ(" + EndpointsChild.exe", appeared.substr(23, 21)) << appeared;
    EXPECT_NE(std::string::npos, appeared.find("Established")) << appeared;
    second.child.CloseInput();
    DWORD helperExit = 1;
    ASSERT_TRUE(second.child.WaitForExit(kStartTimeout, &helperExit));
    EXPECT_TRUE(WaitForText(" - EndpointsChild.exe", client)) << output;
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    DWORD exitCode = 1;
    EXPECT_TRUE(watcher.WaitForExit(kStartTimeout, &exitCode)) << "Ctrl+C did not end it";
    EXPECT_EQ(0u, exitCode);
    SetConsoleCtrlHandler(IgnoreControl, FALSE);
    FreeConsole();
}

TEST_F(QuorlConWatch, EndsWithThreeOnceNothingReadsItsPipeAndAChangeIsToBeWritten)
{
    StartWatching(false);
    CloseHandle(readEnd);
    readEnd = nullptr;
    Helper second;
    ASSERT_TRUE(second.Start()) << "the second helper reported no ports";
    DWORD exitCode = 0;
    EXPECT_TRUE(watcher.WaitForExit(kChangeTimeout, &exitCode)) << "it did not end when its pipe closed";
    EXPECT_EQ(3u, exitCode);
    EXPECT_NE(std::string::npos, ConsoleRun::ReadFromStart(errorFile).find("could not be written"));
}
