// ConsoleRun: the program's output through a pipe drained while it runs or through a file, its errors through a file.
#include "ConsoleRun.h"
#include "ChildProcess.h"

namespace {
const DWORD kTimeout = 60000;
const DWORD kPollInterval = 20;

void CloseIfOpen(HANDLE handle)
{
    if (handle && handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
}
}

HANDLE ConsoleRun::TemporaryFile(BOOL inheritable)
{
    char folder[MAX_PATH];
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, "qct", 0, path);
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), nullptr, inheritable};
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &attributes, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

void ConsoleRun::Drain(HANDLE pipe, std::string& text)
{
    char chunk[4096];
    DWORD available = 0;
    DWORD read = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0
           && ReadFile(pipe, chunk, available < sizeof(chunk) ? available : sizeof(chunk), &read, nullptr) && read)
        text.append(chunk, read);
}

std::string ConsoleRun::ReadFromStart(HANDLE file)
{
    std::string text;
    char chunk[4096];
    DWORD read = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0)
        text.append(chunk, read);
    return text;
}

int ConsoleRun::Run(const char* programName, const char* arguments, Output how)
{
    output.clear();
    errors.clear();
    HANDLE errorFile = TemporaryFile(TRUE);
    HANDLE outputFile = how == kFile ? TemporaryFile(TRUE) : nullptr;
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
    if (how != kFile && CreatePipe(&readEnd, &writeEnd, &inherited, 0))
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    if (how == kClosedPipe) {
        CloseIfOpen(readEnd);
        readEnd = nullptr;
    }
    ChildProcess child;
    int ended = 0;
    int started = child.StartWithOutputs(programName, arguments, outputFile ? outputFile : writeEnd, errorFile);
    CloseIfOpen(writeEnd);
    for (DWORD waited = 0; started && !ended && waited <= kTimeout; waited += kPollInterval) {
        if (readEnd)
            Drain(readEnd, output);
        ended = child.WaitForExit(kPollInterval, &exitCode);
    }
    if (readEnd)
        Drain(readEnd, output);
    if (outputFile)
        output = ReadFromStart(outputFile);
    errors = ReadFromStart(errorFile);
    CloseIfOpen(readEnd);
    CloseIfOpen(outputFile);
    CloseIfOpen(errorFile);
    return ended;
}
