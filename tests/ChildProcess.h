// ChildProcess: a program of the build folder started by a test, its window, its pipes, and its end on every path.
#pragma once
#include <windows.h>
#include <functional>
#include <string>

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Closes the input, ends the program if it does not end by itself soon after, then closes every handle.
    ~ChildProcess();

    // Starts the named program of the test executable's folder with the arguments, in UTF-8; with pipes, the test
    // writes its standard input and reads its standard output. Answers 1 when the program runs.
    int Start(const char* programName, const char* arguments, bool withPipes);
    // Starts the named program with no input and the given inheritable handles as its standard output and error,
    // without a console, or in the test's own console where asked.
    int StartWithOutputs(const char* programName, const char* arguments, HANDLE output, HANDLE errors,
                         bool inTestsConsole = false);
    // Starts the program at a path of any characters, without pipes.
    int StartAt(const std::wstring& path, const std::wstring& arguments);
    // The long form of the test executable's path, as the process list reads it.
    static std::string TestExecutablePath();
    // The path of the named program of the test executable's folder.
    static std::string PathOf(const char* programName);
    DWORD Id() const { return process.dwProcessId; }

    // The program's visible top-level window of that class, polled for up to timeout ms; null when none came.
    HWND WaitForWindow(const char* className, DWORD timeout) const;
    // The program's top-level window of that class once it shows: a dialog shows once its first messages are
    // handled, however long they take. Only the time it stands idle and unshown counts towards the timeout, as in
    // AwaitWhileWorking; null when none came.
    HWND WaitForShownWindow(const char* className, DWORD timeout) const;
    // Polls until done answers true; answers whether it did. Between polls it sends the window an empty message,
    // which its thread answers only between two messages of its own, so the time the program spends on one (a refresh
    // of slow tables) does not count towards the timeout: only the time it answers at once.
    static bool AwaitWhileWorking(HWND window, const std::function<bool()>& done, DWORD timeout);
    // One line of its output without the line end, polled for up to timeout ms; 0 when none came.
    int ReadLine(std::string& line, DWORD timeout);
    int WriteLine(const char* text);
    // Closes its standard input, which tells a helper to finish.
    void CloseInput();
    // Waits up to timeout ms for the end; answers 1 with the exit code when it ended.
    int WaitForExit(DWORD timeout, DWORD* exitCode) const;

private:
    // Starts the program with the standard handles of startup, inherited where inherit is set, and the flags.
    int Launch(const char* programName, const char* arguments, STARTUPINFOW& startup, BOOL inherit, DWORD flags);
    int LaunchAt(const std::wstring& path, const std::wstring& arguments, STARTUPINFOW& startup, BOOL inherit,
                 DWORD flags);

    PROCESS_INFORMATION process = {};
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    std::string pending;
};
