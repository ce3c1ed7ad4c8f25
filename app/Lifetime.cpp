// Start-up and shut-down sequences of the program, and the window class "Quorl" copied from the dialog class.
#include "app/Lifetime.h"
#include "app/AppState.h"
#include "res/resource.h"
#include <objbase.h>

#ifndef _WIN64
static_assert(sizeof(WNDCLASSEXA) == 48, "WNDCLASSEXA of a 32-bit build");
static_assert(sizeof(INITCOMMONCONTROLSEX) == 8, "INITCOMMONCONTROLSEX of a 32-bit build");
#endif

// Makes the process DPI-aware before any window exists (COM makes one), sets the flags, starts the network services
// and loads what the main window needs; 0 when Winsock failed.
int AppStartup()
{
    app.display.Bind();
    app.display.MakeProcessAware();
    app.toolbarImages = nullptr;
    app.rowImages = nullptr;
    app.showTcp = 1;
    app.showUdp = 1;
    app.showFullPath = 0;
    app.refreshing = 0;
    if (!app.collector.Start(2, 0))
        return 0;
    app.collector.BindShell();
    // The shell's property sheet needs COM on this thread, in a single-threaded apartment.
    app.comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES;
    InitCommonControlsEx(&controls);
    RegisterMainWindowClass();
    app.contextMenu = LoadMenuA(nullptr, MAKEINTRESOURCEA(IDR_CONTEXT_MENU));
    app.processes.Load();
    app.sortColumn = 1;
    return 1;
}

// Releases what start-up and the main window left to the application, COM last.
void AppShutdown()
{
    if (app.toolbarImages)
        ImageList_Destroy(app.toolbarImages);
    if (app.scaledFont)
        DeleteObject(app.scaledFont);
    app.scaledFont = nullptr;
    if (app.contextMenu)
        DestroyMenu(app.contextMenu);
    UnregisterMainWindowClass();
    if (app.comStarted)
        CoUninitialize();
    app.comStarted = 0;
}

// Registers "Quorl": the system dialog class with the program's instance and icon.
void RegisterMainWindowClass()
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    GetClassInfoExA(nullptr, "#32770", &windowClass);
    windowClass.cbSize = sizeof(windowClass);
    windowClass.hInstance = app.instance;
    windowClass.hIcon = LoadIconA(app.instance, MAKEINTRESOURCEA(IDI_APP));
    windowClass.lpszClassName = "Quorl";
    RegisterClassExA(&windowClass);
}

void UnregisterMainWindowClass()
{
    UnregisterClassA("Quorl", app.instance);
}
