// ChildProcess: start beside the test executable, window search, line pipes, bounded waits and the final clean-up.
#include "ChildProcess.h"

namespace {
// Each polling loop here adds this to a counter instead of reading a clock, so a timeout counts
// passes, not elapsed time: a timeout of 100 gives six passes, at 0, 20, 40, 60, 80 and 100, and a
// timeout of 0 still gives one.
const DWORD kPollInterval = 20;
// How long a program may take to end by itself once its input has closed, and to end once terminated.
const DWORD kGracePeriod = 2000;
// How long a program may take over one message before a wait gives up on it: as long as CTest gives a suite.
const UINT kWorkLimit = 2700000;

// Carries the question into MatchProcessWindow and the answer back through the single LPARAM of
// EnumWindows; found stays null until a window matches.
struct WindowSearch {
    DWORD processId;
    const char* className;
    bool visibleOnly;
    HWND found;
};

// Answering FALSE stops the enumeration at the first match. EnumWindows then answers FALSE as
// well, so FindWindowOf goes by found and not by that result.
BOOL CALLBACK MatchProcessWindow(HWND window, LPARAM lParam)
{
    WindowSearch* search = reinterpret_cast<WindowSearch*>(lParam);
    DWORD owner = 0;
    // Holds 63 characters and the terminator; a longer class name is cut, so a search for one
    // finds nothing.
    char className[64] = "";
    GetWindowThreadProcessId(window, &owner);
    GetClassNameA(window, className, sizeof(className));
    if (owner != search->processId || lstrcmpA(className, search->className) != 0
        || (search->visibleOnly && !IsWindowVisible(window)))
        return TRUE;
    search->found = window;
    return FALSE;
}

// A pipe whose child end is inherited and whose test end is not.
int CreateChildPipe(HANDLE* childEnd, HANDLE* testEnd, bool childReads)
{
    SECURITY_ATTRIBUTES inherited = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // CreatePipe takes the reading end first, so the two pointers swap with the direction: the
    // child gets the reading end of its input and the writing end of its output.
    if (!CreatePipe(childReads ? childEnd : testEnd, childReads ? testEnd : childEnd, &inherited, 0))
        return 0;
    // CreatePipe made both ends inheritable. Were the child to inherit the writing end of its own
    // input, closing the test's end would never show it the end of that input.
    SetHandleInformation(*testEnd, HANDLE_FLAG_INHERIT, 0);
    return 1;
}

// Taken by reference and set to null, so that a second call does nothing: the destructor may
// follow a CloseInput made by the test.
void CloseIfOpen(HANDLE& handle)
{
    if (handle)
        CloseHandle(handle);
    handle = nullptr;
}

// The program's top-level window of that class, visible or any, polled for up to timeout ms.
HWND FindWindowOf(DWORD processId, const char* className, bool visibleOnly, DWORD timeout)
{
    WindowSearch search = {processId, className, visibleOnly, nullptr};
    for (DWORD waited = 0; !search.found && waited <= timeout; waited += kPollInterval) {
        EnumWindows(MatchProcessWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            Sleep(kPollInterval);
    }
    return search.found;
}

std::wstring Widened(const std::string& text, UINT codePage)
{
    // One wide character per byte is enough, as no UTF-8 sequence gives more UTF-16 units than it
    // has bytes; the one extra is for the terminator.
    std::wstring wide(text.size() + 1, L'\0');
    int length = MultiByteToWideChar(codePage, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    // The length counts the terminator: "ab" answers 3 and is cut to 2. A failed conversion
    // answers 0 and gives an empty text.
    wide.resize(length > 0 ? length - 1 : 0);
    return wide;
}
}

ChildProcess::~ChildProcess()
{
    CloseInput();
    // Closed before the wait, so that a program blocked on a full output pipe gets a failed write
    // instead of waiting for a reader until it is terminated.
    CloseIfOpen(output);
    if (process.hProcess && WaitForSingleObject(process.hProcess, kGracePeriod) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        // TerminateProcess only begins the end; this wait gives the process time to be gone, and
        // its files released, before the test goes on.
        WaitForSingleObject(process.hProcess, kGracePeriod);
    }
    CloseIfOpen(process.hThread);
    CloseIfOpen(process.hProcess);
}

std::string ChildProcess::TestExecutablePath()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    char longPath[MAX_PATH];
    DWORD length = GetLongPathNameA(path, longPath, MAX_PATH);
    // GetLongPathNameA answers 0 on failure and the size it needs when the buffer is too small; in
    // both cases the path is kept as the system gave it.
    return length > 0 && length < MAX_PATH ? longPath : path;
}

std::string ChildProcess::PathOf(const char* programName)
{
    std::string own = TestExecutablePath();
    // Keeps the folder with its last separator. With no separator, npos + 1 is 0, and the bare
    // program name is left.
    return own.substr(0, own.find_last_of("\\/") + 1) + programName;
}

int ChildProcess::Start(const char* programName, const char* arguments, bool withPipes)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    HANDLE childInput = nullptr;
    HANDLE childOutput = nullptr;
    bool piped = withPipes && CreateChildPipe(&childInput, &input, true)
                 && CreateChildPipe(&childOutput, &output, false);
    if (piped) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childInput;
        startup.hStdOutput = childOutput;
        // Errors share the output pipe, so ReadLine also hands out lines written to the error
        // stream.
        startup.hStdError = childOutput;
    }
    // Goes on when no pipes were asked for or both were made; if one could not be made, nothing is
    // launched.
    int started = piped == withPipes && Launch(programName, arguments, startup, piped, DETACHED_PROCESS);
    // The child holds its own inherited copies. If the test kept the writing end of the output
    // open, the pipe would not break when the program ends, and ReadLine would use up its whole
    // timeout.
    CloseIfOpen(childInput);
    CloseIfOpen(childOutput);
    return started;
}

int ChildProcess::StartWithOutputs(const char* programName, const char* arguments, HANDLE output, HANDLE errors,
                                   bool inTestsConsole)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = errors;
    // Here output is the parameter, not the member, which stays null, so ReadLine answers 0 after
    // this start. The caller still owns both handles and closes them.
    return Launch(programName, arguments, startup, TRUE, inTestsConsole ? 0 : DETACHED_PROCESS);
}

int ChildProcess::StartAt(const std::wstring& path, const std::wstring& arguments)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    return LaunchAt(path, arguments, startup, FALSE, DETACHED_PROCESS);
}

// The program of the test executable's folder, its arguments read as UTF-8.
int ChildProcess::Launch(const char* programName, const char* arguments, STARTUPINFOW& startup, BOOL inherit,
                         DWORD flags)
{
    // The path comes from ANSI calls and is widened with the ANSI code page, unlike the arguments.
    return LaunchAt(Widened(PathOf(programName), CP_ACP), Widened(arguments, CP_UTF8), startup, inherit, flags);
}

// Without a console of its own (DETACHED_PROCESS) unless it is to share the test's: under Wine a console is a host
// process of its own, which a child ended while starting leaves running, holding the test's output open.
int ChildProcess::LaunchAt(const std::wstring& path, const std::wstring& arguments, STARTUPINFOW& startup,
                           BOOL inherit, DWORD flags)
{
    // The quotes keep a path with spaces together as the first argument. CreateProcessW may write
    // into the command line, so it has to be a modifiable buffer.
    std::wstring commandLine = L"\"" + path + L"\" " + arguments;
    // Fills process, whose handles the destructor closes once, so one object is meant for one
    // start.
    return CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, inherit, flags, nullptr, nullptr, &startup,
                          &process);
}

HWND ChildProcess::WaitForWindow(const char* className, DWORD timeout) const
{
    return FindWindowOf(process.dwProcessId, className, true, timeout);
}

HWND ChildProcess::WaitForShownWindow(const char* className, DWORD timeout) const
{
    HWND window = FindWindowOf(process.dwProcessId, className, false, timeout);
    // The timeout applies twice, once to finding the window, hidden or not, and once to its idle
    // time before it shows.
    return window && AwaitWhileWorking(window, [window] { return IsWindowVisible(window) != FALSE; }, timeout) ? window
                                                                                                            : nullptr;
}

bool ChildProcess::AwaitWhileWorking(HWND window, const std::function<bool()>& done, DWORD timeout)
{
    for (DWORD idle = 0; idle <= timeout; idle += kPollInterval) {
        if (done())
            return true;
        DWORD_PTR answer = 0;
        // Returns once the window's thread has handled the message: five busy seconds add only one
        // interval to idle. It fails when the window is gone or the work limit has passed, and
        // done is then asked a last time, since the window's end may be what it waits for.
        if (!SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, kWorkLimit, &answer))
            return done();
        Sleep(kPollInterval);
    }
    return done();
}

int ChildProcess::ReadLine(std::string& line, DWORD timeout)
{
    for (DWORD waited = 0; waited <= timeout; waited += kPollInterval) {
        // Bytes after the line stay in pending for the next call: a chunk "a\r\nb\n" gives "a" now
        // and "b" later without touching the pipe.
        size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line = pending.substr(0, end > 0 && pending[end - 1] == '\r' ? end - 1 : end);
            pending.erase(0, end + 1);
            return 1;
        }
        DWORD available = 0;
        // ReadFile on an empty pipe would block past the timeout, so the pipe is peeked first. The
        // peek fails once the program has ended and the pipe is empty, which ends the wait early;
        // a last line without a line feed stays in pending and is not handed out.
        if (!output || !PeekNamedPipe(output, nullptr, 0, nullptr, &available, nullptr))
            return 0;
        char chunk[256];
        DWORD read = 0;
        if (available && ReadFile(output, chunk, sizeof(chunk) < available ? sizeof(chunk) : available, &read, nullptr))
            pending.append(chunk, read);
        else
            Sleep(kPollInterval);
    }
    return 0;
}

int ChildProcess::WriteLine(const char* text)
{
    std::string line = std::string(text) + "\n";
    DWORD written = 0;
    return input && WriteFile(input, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)
           && written == line.size();
}

void ChildProcess::CloseInput()
{
    CloseIfOpen(input);
}

int ChildProcess::WaitForExit(DWORD timeout, DWORD* exitCode) const
{
    // A timeout of 0 only asks whether the program has ended. The exit code is written only if it
    // has, so STILL_ACTIVE is not mistaken for a result.
    return process.hProcess && WaitForSingleObject(process.hProcess, timeout) == WAIT_OBJECT_0
           && GetExitCodeProcess(process.hProcess, exitCode);
}
