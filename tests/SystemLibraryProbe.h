// SystemLibraryProbe: asks the program of the stray folder, which lies beside DLLs named after system libraries,
// which file of a library it loaded.
#pragma once
#include <string>

class SystemLibraryProbe {
public:
    // The file that the program loaded for the request: "net" for NetTableSource::Start, "proc" for
    // ProcessInspector::Load, or a file name loaded by bare name. "none" when nothing loaded, empty without an answer.
    static std::string LoadedFile(const char* request);
    // The library of that name in the system directory.
    static std::string SystemFile(const char* fileName);
    // The file of that name beside the program.
    static std::string StrayFile(const char* fileName);
    // Whether two paths name the same file, case ignored.
    static bool SameFile(const std::string& left, const std::string& right);
};
