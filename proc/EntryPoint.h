// BindEntryPoint: a function of a system library, looked up by name and stored in an entry point of its own type.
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
