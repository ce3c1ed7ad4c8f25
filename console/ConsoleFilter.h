// ConsoleFilter: one row selector of the command line: a process ID, a port (:N) or a process's file name.
#pragma once
#include "app/ConnectionRecord.h"
#include <string>

class ConsoleFilter {
public:
    // Reads an argument that is no option: digits are a process ID, a colon and digits a port from 1 to 65535,
    // anything else a file name. Answers 0, or the id of the text that says why the argument selects nothing.
    UINT Read(const char* argument);
    // Whether the row is the ID's, has the port at either end, or is owned by a process of that file name (in any
    // case, with or without .exe), whether the row names its owner by file name or by full path.
    bool Selects(const ConnectionRecord& row) const;

private:
    enum Kind { kProcessId, kPort, kFileName };

    bool NamesOwner(const char* owner) const;

    Kind kind = kFileName;
    DWORD number = 0;
    std::string name;
    std::string nameWithExtension;
};
