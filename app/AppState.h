// AppState: the application's flags, handles and singletons, one instance named app.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "app/ConnectionCollector.h"
#include "app/ConnectionListView.h"
#include "app/ConnectionTable.h"
#include "app/DisplayScale.h"
#include "app/ListFilter.h"
#include "proc/ProcessInspector.h"
#include "proc/ServiceNames.h"

// Caption of the main window and the About box, and title of every message box.
extern const char kAppTitle[];

struct AppState {
    int showTcp;
    int showUdp;
    int showFullPath;
    int refreshing;
    int sortColumn;
    HINSTANCE instance;
    HWND mainWindow;
    HWND listWindow;
    HWND toolbarWindow;
    HWND filterWindow;      // the filter field, an edit at the right end of the toolbar row
    HWND filterLabel;
    HMENU contextMenu;
    HIMAGELIST rowImages;
    HIMAGELIST toolbarImages;
    RECT lastWindowRect;
    DisplayScale display;   // the main window's DPI, which its lengths are scaled to
    HFONT scaledFont;       // the controls' font made for the DPI the window moved to; null while they keep the dialog's
    int comStarted;     // start-up joined COM on this thread, so shut-down leaves it
    int tablesRead[kEndpointTableCount];   // by table: how the last refresh read it, as NetTableSource's kTables flags
    // Constructed in this order before WinMain runs, destroyed in reverse after it returns.
    ConnectionCollector collector;
    ProcessInspector processes;
    ConnectionListView connectionList;
    ConnectionTable connections{0, 0};
    ServiceNames services;      // read once a refresh: the services each process hosts
    ListFilter filter;          // the filter field's words, which every refresh applies to its rows
};

extern AppState app;
