// Start-up and shut-down of the program, and the window class of the main window.
#pragma once

int AppStartup();
void AppShutdown();
void RegisterMainWindowClass();
void UnregisterMainWindowClass();
