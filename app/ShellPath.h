// ShellPath: the path to hand the shell for a file of the process list, and which names are files at all.
#pragma once
#include <windows.h>

class ShellPath {
public:
    using IsWow64ProcessFn = decltype(&::IsWow64Process);
    using SystemWindowsDirectoryFn = decltype(&::GetSystemWindowsDirectoryA);

    // Writes into shellPath (size characters) the path under which the shell finds the file that path names: in a
    // 32-bit process on 64-bit Windows, a path under the system folder goes through the folder's "Sysnative" alias,
    // which the redirection to SysWOW64 leaves alone; any other path, or one that would not fit, as it is.
    static void Map(const char* path, char* shellPath, int size);

    // Whether the text names a file in a folder, which the shell can show: the fixed names of the idle and system
    // processes and the bare file names of the system's process list do not.
    static int IsFile(const char* path);

    // IsWow64Process of kernel32, bound by name when the program starts; null where the system lacks it.
    static IsWow64ProcessFn isWow64ProcessFn;
    // The system's Windows folder, the same in every session: on a terminal server the Windows folder of the process
    // may be one of the user's own.
    static SystemWindowsDirectoryFn systemWindowsDirectoryFn;
};
