// ShellPath: which names are files for the shell, and their paths past the 32-bit redirection ("Sysnative").
#include "app/ShellPath.h"
#include "proc/EntryPoint.h"
#include <cstdio>
#include <cstring>

namespace {
const char kSysnative[] = "\\Sysnative";

ShellPath::IsWow64ProcessFn BindIsWow64Process()
{
    ShellPath::IsWow64ProcessFn isWow64Process;
    BindEntryPoint(GetModuleHandleA("kernel32"), "IsWow64Process", isWow64Process);
    return isWow64Process;
}

// Whether this process runs under the 32-bit emulation of 64-bit Windows, which redirects the system folder.
bool IsRedirected()
{
    BOOL wow64 = FALSE;
    return ShellPath::isWow64ProcessFn && ShellPath::isWow64ProcessFn(GetCurrentProcess(), &wow64) && wow64;
}

// The part of path after the system folder, from the backslash that ends the folder on; null when path does not lie
// under the system folder. Case is ignored.
const char* BelowSystemFolder(const char* path)
{
    char system[MAX_PATH];
    UINT length = GetSystemDirectoryA(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || static_cast<UINT>(lstrlenA(path)) <= length || path[length] != '\\')
        return nullptr;
    int same = CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path, length, system, length) == CSTR_EQUAL;
    return same ? path + length : nullptr;
}

// Writes the system Windows folder's "Sysnative" alias followed by rest into shellPath; 0 when that does not fit.
int WriteThroughSysnative(const char* rest, char* shellPath, int size)
{
    char windows[MAX_PATH];
    UINT length = ShellPath::systemWindowsDirectoryFn(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH
        || static_cast<int>(length) + lstrlenA(kSysnative) + lstrlenA(rest) >= size)
        return 0;
    _snprintf(shellPath, size, "%s%s%s", windows, kSysnative, rest);
    return 1;
}
}

ShellPath::IsWow64ProcessFn ShellPath::isWow64ProcessFn = BindIsWow64Process();
ShellPath::SystemWindowsDirectoryFn ShellPath::systemWindowsDirectoryFn = GetSystemWindowsDirectoryA;

int ShellPath::IsFile(const char* path)
{
    return std::strchr(path, '\\') != nullptr;
}

void ShellPath::Map(const char* path, char* shellPath, int size)
{
    if (size <= 0)
        return;
    const char* rest = IsRedirected() ? BelowSystemFolder(path) : nullptr;
    if (!rest || !WriteThroughSysnative(rest, shellPath, size))
        lstrcpynA(shellPath, path, size);
}
