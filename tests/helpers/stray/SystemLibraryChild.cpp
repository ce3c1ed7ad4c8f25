// SystemLibraryChild: loads IP Helper or the process-status library as Quorl does and prints the loaded file's path.
#include <cstdio>
#include <cstring>
#include "net/NetTableSource.h"
#include "proc/ProcessInspector.h"

namespace {
// Prints the path of a loaded module, or "none".
void PrintModulePath(HMODULE module)
{
    char path[MAX_PATH] = "none";
    if (module)
        GetModuleFileNameA(module, path, MAX_PATH);
    std::printf("%s\n", path);
    std::fflush(stdout);
}
}

// "net": the library NetTableSource::Start binds; "proc": the one ProcessInspector::Load binds; any other argument
// is a file name loaded as a bare name, the way a stray file beside the program would be found.
int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    if (std::strcmp(argv[1], "net") == 0) {
        NetTableSource source;
        source.Start(2, 0);
        PrintModulePath(source.ipHlpApi);
    } else if (std::strcmp(argv[1], "proc") == 0) {
        ProcessInspector inspector;
        inspector.Load();
        PrintModulePath(inspector.psapiModule);
    } else {
        PrintModulePath(LoadLibraryA(argv[1]));
    }
    return 0;
}
