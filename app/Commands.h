// The commands of the main window.
#pragma once
#include <windows.h>

INT_PTR ExecuteCommand(HWND window, UINT identifier);
