// ConsoleRun: a console program of the build folder run to its end, and what it wrote to its output and errors.
#pragma once
#include <windows.h>
#include <string>

class ConsoleRun {
public:
    // Where the program's standard output goes: a pipe read while it runs, a file, or a pipe whose reading end is
    // closed before the program starts.
    enum Output { kPipe, kFile, kClosedPipe };

    // Runs the program with the arguments, its errors going to a file; answers 1 when it ended within a minute.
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
