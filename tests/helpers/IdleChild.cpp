// IdleChild: a console program that only sleeps for up to a minute, so tests have a process of their own to end.
#include <windows.h>

int main()
{
    Sleep(60000);
    return 0;
}
