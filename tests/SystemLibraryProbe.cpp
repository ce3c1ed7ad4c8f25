// SystemLibraryProbe: runs stray\SystemLibraryChild.exe once per question and reads the path it prints.
#include "SystemLibraryProbe.h"
#include "ChildProcess.h"
#include <windows.h>

namespace {
// The closing separator is needed: StrayFile appends the file name directly.
const char kStrayFolder[] = "stray\\";
const char kProgram[] = "stray\\SystemLibraryChild.exe";
const DWORD kAnswerWaitMs = 10000;
}

std::string SystemLibraryProbe::LoadedFile(const char* request)
{
    ChildProcess child;
    std::string path;
    // A failed start, and no line within the wait, both give the empty text. The child's
    // destructor ends the program either way, so no run outlives its question.
    if (!child.Start(kProgram, request, true) || !child.ReadLine(path, kAnswerWaitMs))
        return "";
    return path;
}

std::string SystemLibraryProbe::SystemFile(const char* fileName)
{
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    // A length of MAX_PATH or more is the size needed, with no path written, so the folder is then
    // left empty.
    return std::string(folder, length < MAX_PATH ? length : 0) + "\\" + fileName;
}

std::string SystemLibraryProbe::StrayFile(const char* fileName)
{
    return ChildProcess::PathOf(kStrayFolder) + fileName;
}

bool SystemLibraryProbe::SameFile(const std::string& left, const std::string& right)
{
    // Compares texts without asking the file system, so a short and a long form of one path
    // differ.
    return lstrcmpiA(left.c_str(), right.c_str()) == 0;
}
