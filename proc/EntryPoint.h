// BindEntryPoint and LoadSystemLibrary: a library of the system directory, and a function of a system library looked up
// by name and stored in an entry point of its own type.
#pragma once
#include <windows.h>

// Stores the named export of module into a typed entry point, null where the module lacks it; answers whether it has
// it. The entry point's type is the header's, so a wrong calling convention or argument cannot compile.
template <typename Function>
bool BindEntryPoint(HMODULE module, const char* name, Function& entryPoint)
{
    FARPROC address = module ? GetProcAddress(module, name) : nullptr;
    entryPoint = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
    return entryPoint != nullptr;
}

// Loads a library of the system directory by its full path, so that a file of that name elsewhere (beside the
// program, say) is never taken in its place; null when it does not load.
inline HMODULE LoadSystemLibrary(const char* fileName)
{
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length + 1 + lstrlenA(fileName) >= MAX_PATH)
        return nullptr;
    path[length] = '\\';
    lstrcpynA(path + length + 1, fileName, MAX_PATH - length - 1);
    return LoadLibraryA(path);
}
