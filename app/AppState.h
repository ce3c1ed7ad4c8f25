// AppState: the application's flags, handles and singletons, one instance named app.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "app/ConnectionCollector.h"
#include "app/ConnectionListView.h"
#include "app/ConnectionTable.h"
#include "app/DisplayScale.h"
#include "app/ListFilter.h"
#include "app/LiveUpdates.h"
#include "proc/ProcessInspector.h"
#include "proc/ServiceNames.h"
#include <vector>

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
    ConnectionTable connections{0, 0};   // the rows' records, by the slot that each row carries as its item data
    ConnectionTable incoming{0, 0};      // the records a refresh reads, in the tables' order
    ConnectionTable previous{0, 0};      // the last refresh's records, in the tables' order
    std::vector<int> previousSlots;      // by position in previous: the slot of its row
    std::vector<BYTE> marks;             // by slot: the RowMark its row is drawn with
    std::vector<BYTE> listed;            // by slot: whether a row carries it (the filter may hide its record)
    std::vector<int> markedSlots;        // the slots the last refresh marked
    std::vector<int> freeSlots;          // slots of connections that no row carries
    int rowsBuilt;                       // 0 until a refresh lists what the toggles show; that one marks nothing
    LiveUpdates live;
    ServiceNames services;               // read once a refresh: the services each process hosts
    ServiceNames shownServices;          // those the refresh before read, which the rows were sorted by
    ListFilter filter;                   // the filter field's words, which every refresh applies to its rows
};

extern AppState app;
