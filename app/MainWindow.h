// The main window: its dialog procedure, set-up, resizing and rescaling, row-command states and text helpers.
#pragma once
#include <windows.h>

INT_PTR CALLBACK MainDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void InitMainWindow(HWND hwnd);
void UpdateCaption();
void UpdateRowCommandStates();
void UpdateLiveState();
void UpdateViewButtons();
char* LoadResourceText(UINT id, char* buffer, int size);
void NewlinesToNuls(char* text);
