// ConsoleRun: a console program of the build folder run to its end, and what it wrote to its output and errors.
#pragma once
#include <windows.h>
#include <string>

class ConsoleRun {
public:
    // Where the program's standard output goes: a pipe read while it runs, a file, a pipe whose reading end is
    // closed before the program starts, or a console of the test's own, whose screen is read back as UTF-8, each row
    // without its trailing blanks and ended by CR LF.
    enum Output { kPipe, kFile, kClosedPipe, kConsole };

    // Runs the program with the arguments, in UTF-8, its errors going to a file; answers 1 when it ended within a
    // minute.
    int Run(const char* programName, const char* arguments, Output how);

    // A file in the temporary folder, deleted once its last handle closes; inheritable where asked.
    static HANDLE TemporaryFile(BOOL inheritable);
    // Everything the file holds, read from its start.
    static std::string ReadFromStart(HANDLE file);
    // Appends what the pipe holds now, so that its writer never waits on a full pipe.
    static void Drain(HANDLE pipe, std::string& text);

    DWORD exitCode = 0;
    std::string output;
    std::string errors;
};
