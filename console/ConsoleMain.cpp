// QuorlCon's entry point: the rows of one snapshot to standard output, each target written as it reads right.
#include "console/ConsoleProgram.h"

int main(int argc, char** argv)
{
    ProcessInspector processes;
    ConsoleProgram program(processes, GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE), GetACP(),
                           GetConsoleOutputCP());
    return program.Run(argc - 1, argv + 1);
}
