// QuorlCon's entry point: the arguments whole, in UTF-8; the rows of one snapshot to standard output, each target
// written as it reads right.
#include "console/ConsoleProgram.h"
#include "console/ConsoleText.h"

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> texts;
    for (int at = 1; at < argc; ++at)
        texts.push_back(ConsoleText::Narrow(argv[at], CP_UTF8));
    std::vector<const char*> arguments;
    for (const std::string& text : texts)
        arguments.push_back(text.c_str());
    ProcessInspector processes;
    ConsoleProgram program(processes, GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE), GetACP(),
                           GetConsoleOutputCP());
    return program.Run(static_cast<int>(arguments.size()), arguments.data());
}
