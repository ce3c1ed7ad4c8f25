// IdleChild: a console program that waits only for its standard input to close, a process for tests to end.
#include <windows.h>

int main()
{
    char buffer[64];
    DWORD read = 0;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    while (ReadFile(input, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    }
    return 0;
}
