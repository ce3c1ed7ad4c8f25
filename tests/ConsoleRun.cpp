// ConsoleRun: the program's output through a pipe drained while it runs or through a file, its errors through a file.
#include "ConsoleRun.h"
#include "ChildProcess.h"
#include <memory>

namespace {
// Counted in waits of kPollInterval, so the time spent draining the pipe between them comes on
// top.
const DWORD kTimeout = 60000;
const DWORD kPollInterval = 20;

void CloseIfOpen(HANDLE handle)
{
    // Both empty values occur: a pipe end not made is null, while a failed CreateFile answers
    // INVALID_HANDLE_VALUE.
    if (handle && handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
}

// A console of the test's own for one run, in place of the one the test may have: its screen takes the program's
// output, and its rows are read back when the program has ended.
class TestConsole {
public:
    TestConsole()
    {
        // A process can be attached to only one console, so AllocConsole would fail while the test
        // still had its own.
        FreeConsole();
        if (!AllocConsole())
            return;
        // Inheritable, as the program gets this very handle as its standard output.
        SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
        screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                             OPEN_EXISTING, 0, nullptr);
    }
    ~TestConsole()
    {
        CloseIfOpen(screen);
        FreeConsole();
    }
    TestConsole(const TestConsole&) = delete;
    TestConsole& operator=(const TestConsole&) = delete;

    // The rows up to the cursor's, in UTF-8, each without its trailing blanks and ended by CR LF.
    std::string Text() const
    {
        CONSOLE_SCREEN_BUFFER_INFO info = {};
        if (!GetConsoleScreenBufferInfo(screen, &info) || info.dwSize.X <= 0)
            return "";
        const DWORD width = info.dwSize.X;
        // The cursor's row counts from 0: a width of 80 with the cursor in row 2 reads three rows,
        // 240 characters.
        std::wstring rows(width * (info.dwCursorPosition.Y + 1), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, &rows[0], static_cast<DWORD>(rows.size()), COORD(), &read);
        std::wstring text;
        // The screen comes back as one run of cells without line ends, so it is cut at each
        // multiple of the width; a row of blanks becomes a bare CR LF.
        for (DWORD start = 0; start < read; start += width) {
            const std::wstring row = rows.substr(start, width);
            const size_t end = row.find_last_not_of(L' ');
            text += (end == std::wstring::npos ? L"" : row.substr(0, end + 1)) + L"\r\n";
        }
        // UTF-8 takes at most three bytes per UTF-16 unit, so four and the terminator always fit.
        std::string utf8(4 * text.size() + 1, '\0');
        int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &utf8[0], static_cast<int>(utf8.size()),
                                         nullptr, nullptr);
        utf8.resize(length > 0 ? length - 1 : 0);
        return utf8;
    }

    HANDLE screen = INVALID_HANDLE_VALUE;
};
}

HANDLE ConsoleRun::TemporaryFile(BOOL inheritable)
{
    char folder[MAX_PATH];
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, "qct", 0, path);
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), nullptr, inheritable};
    // GetTempFileNameA has already created the file to reserve its name, hence CREATE_ALWAYS and
    // not CREATE_NEW.
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &attributes, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

void ConsoleRun::Drain(HANDLE pipe, std::string& text)
{
    char chunk[4096];
    DWORD available = 0;
    DWORD read = 0;
    // The peek keeps ReadFile from blocking on an empty pipe; a broken pipe fails the peek and
    // ends the loop.
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0
           && ReadFile(pipe, chunk, available < sizeof(chunk) ? available : sizeof(chunk), &read, nullptr) && read)
        text.append(chunk, read);
}

std::string ConsoleRun::ReadFromStart(HANDLE file)
{
    std::string text;
    char chunk[4096];
    DWORD read = 0;
    // An inherited handle shares its file position with the test's, so the program's writes have
    // left it at the end. Call this only after the program has ended, or its next write would land
    // at the moved position.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0)
        text.append(chunk, read);
    return text;
}

// Sets exitCode only when the program ended in time and does not clear it first, so it belongs to
// this run only when the answer is 1.
int ConsoleRun::Run(const char* programName, const char* arguments, Output how)
{
    output.clear();
    errors.clear();
    HANDLE errorFile = TemporaryFile(TRUE);
    HANDLE outputFile = how == kFile ? TemporaryFile(TRUE) : nullptr;
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
    if ((how == kPipe || how == kClosedPipe) && CreatePipe(&readEnd, &writeEnd, &inherited, 0))
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    // Closed before the start, so that even the program's first write finds no reader.
    if (how == kClosedPipe) {
        CloseIfOpen(readEnd);
        readEnd = nullptr;
    }
    std::unique_ptr<TestConsole> console(how == kConsole ? new TestConsole : nullptr);
    HANDLE target = console ? console->screen : (outputFile ? outputFile : writeEnd);
    // Declared after console and so destroyed before it: a program that ran out of time is ended
    // while its console still exists.
    ChildProcess child;
    int ended = 0;
    int started = child.StartWithOutputs(programName, arguments, target, errorFile, console != nullptr);
    CloseIfOpen(writeEnd);
    for (DWORD waited = 0; started && !ended && waited <= kTimeout; waited += kPollInterval) {
        if (readEnd)
            Drain(readEnd, output);
        ended = child.WaitForExit(kPollInterval, &exitCode);
    }
    // Takes what the program wrote between the last drain in the loop and its end.
    if (readEnd)
        Drain(readEnd, output);
    if (outputFile)
        output = ReadFromStart(outputFile);
    if (console)
        output = console->Text();
    errors = ReadFromStart(errorFile);
    CloseIfOpen(readEnd);
    CloseIfOpen(outputFile);
    CloseIfOpen(errorFile);
    return ended;
}
