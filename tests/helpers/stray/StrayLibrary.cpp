// StrayLibrary: an empty DLL that the build names after a system library and puts beside a test program.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
