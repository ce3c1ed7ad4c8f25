// The main window: message table, toolbar and list set-up, resizing, context menu and the row commands' states.
#include "app/MainWindow.h"
#include "app/AppState.h"
#include "app/Commands.h"
#include "res/resource.h"
#include <windowsx.h>
#include <algorithm>

#ifndef _WIN64
static_assert(sizeof(TBBUTTON) == 20, "TBBUTTON of a 32-bit build");
#endif

namespace {
const char kCaptionSeparator[] = "  --  ";
const DWORD kToolbarStyle = WS_CHILD | WS_CLIPSIBLINGS | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER |
                            CCS_NOPARENTALIGN | CCS_NORESIZE;

// Pictures, commands, states, styles and labels of the toolbar, in the order they are added.
const TBBUTTON kToolbarButtons[] = {
    {0, CMD_REFRESH, TBSTATE_ENABLED, TBSTYLE_BUTTON, {0}, 0, 0},
    {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {0}, 0, 0},
    {1, CMD_SHOW_TCP, TBSTATE_ENABLED | TBSTATE_CHECKED, TBSTYLE_CHECK, {0}, 0, 1},
    {2, CMD_SHOW_UDP, TBSTATE_ENABLED | TBSTATE_CHECKED, TBSTYLE_CHECK, {0}, 0, 2},
    {3, CMD_SHOW_PATH, TBSTATE_ENABLED, TBSTYLE_CHECK, {0}, 0, 3},
    {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {0}, 0, 0},
    {4, CMD_KILL_PROCESS, TBSTATE_ENABLED, TBSTYLE_BUTTON, {0}, 0, 4},
    {5, CMD_CLOSE_CONNECTION, TBSTATE_ENABLED, TBSTYLE_BUTTON, {0}, 0, 5},
    {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {0}, 0, 0},
    {6, CMD_PROPERTIES, TBSTATE_ENABLED, TBSTYLE_BUTTON, {0}, 0, 6},
    {7, CMD_COPY_ALL, TBSTATE_ENABLED, TBSTYLE_BUTTON, {0}, 0, 7},
    {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {0}, 0, 0},
    {8, CMD_ABOUT, TBSTATE_ENABLED, TBSTYLE_BUTTON, {0}, 0, 8},
};
const int kToolbarButtonCount = sizeof(kToolbarButtons) / sizeof(kToolbarButtons[0]);

// Shows the context menu with its top-left corner at a screen point, its row commands as the current row allows;
// either mouse button chooses. A right-click reaches here before the wrapper's notice of it has returned.
void TrackContextMenu(POINT corner)
{
    UpdateRowCommandStates();
    TrackPopupMenu(GetSubMenu(app.contextMenu, 0), TPM_RIGHTBUTTON, corner.x, corner.y, 0, app.mainWindow, nullptr);
}

// The area of the list's rows in its client coordinates: the client area below the column header.
RECT RowsArea()
{
    RECT rows = {};
    GetClientRect(app.listWindow, &rows);
    HWND header = reinterpret_cast<HWND>(SendMessageA(app.listWindow, LVM_GETHEADER, 0, 0));
    RECT headerRect = {};
    if (header && GetWindowRect(header, &headerRect)) {
        POINT headerBottom = {headerRect.right, headerRect.bottom};
        ScreenToClient(app.listWindow, &headerBottom);
        rows.top = std::min(std::max(headerBottom.y, rows.top), rows.bottom);
    }
    return rows;
}

// Where the keyboard opens the context menu, in screen coordinates: below the current row, at the left edge of
// the list, or the top-left corner of the rows' area when no row is current or the row is out of sight.
POINT KeyboardMenuCorner()
{
    const RECT rows = RowsArea();
    POINT corner = {rows.left, rows.top};
    RECT row = {};
    const int current = app.connectionList.CurrentItem();
    if (current >= 0 && app.connectionList.GetItemRect(current, &row) && row.bottom > rows.top && row.top < rows.bottom)
        corner.y = std::min(row.bottom, rows.bottom);
    ClientToScreen(app.listWindow, &corner);
    return corner;
}

// Greys or enables a command on the toolbar and in the context menu; a command missing from either is skipped there.
void EnableCommand(UINT command, BOOL enable)
{
    SendMessageA(app.toolbarWindow, TB_ENABLEBUTTON, command, enable);
    EnableMenuItem(app.contextMenu, command, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

// The commands that act on any row, usable while a row is current; Close has its own test.
const UINT kRowCommands[] = {CMD_KILL_PROCESS, CMD_PROPERTIES, CMD_COPY_LINE};

char sharedText[MAX_PATH];

// What the caption notes of a table, by how the last refresh read it, within the mask: rows may be missing where no
// table was read whole, and owners are missing where the rows came from the plain table.
struct ReadCondition {
    int mask;
    int flags;
};
const ReadCondition kNotedConditions[] = {
    {NetTableSource::kTablesRead | NetTableSource::kTablesFailed, NetTableSource::kTablesFailed},
    {NetTableSource::kTablesWithoutOwners, NetTableSource::kTablesWithoutOwners},
};
const int kNotedConditionCount = sizeof(kNotedConditions) / sizeof(kNotedConditions[0]);
// The caption's notice of each condition, for each table in the order of kEndpointTables.
const UINT kTableNotices[kEndpointTableCount][kNotedConditionCount] = {
    {IDS_TCP_INCOMPLETE, IDS_TCP_OWNERS_MISSING},
    {IDS_TCP6_INCOMPLETE, IDS_TCP6_OWNERS_MISSING},
    {IDS_UDP_INCOMPLETE, IDS_UDP_OWNERS_MISSING},
    {IDS_UDP6_INCOMPLETE, IDS_UDP6_OWNERS_MISSING},
};

void InitConnectionList()
{
    app.rowImages = ImageList_Create(16, 16, ILC_COLOR32, 0, 128);
    app.connectionList.Attach(app.listWindow);
    app.connectionList.InsertColumns(connectionColumns, app.instance);
    app.connectionList.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    app.connectionList.SetSmallImageList(app.rowImages);
}

void LoadToolbarImages()
{
    app.toolbarImages = ImageList_Create(32, 32, ILC_COLOR32 | ILC_MASK, 1, 0);
    HBITMAP pictures = LoadBitmapA(app.instance, MAKEINTRESOURCEA(IDB_TOOLBAR));
    ImageList_AddMasked(app.toolbarImages, pictures, RGB(255, 0, 255));
    DeleteObject(pictures);
}

void InitToolbar()
{
    LoadToolbarImages();
    char labels[256];
    LoadResourceText(IDS_TOOLBAR_LABELS, labels, sizeof(labels));
    NewlinesToNuls(labels);
    HWND toolbar = app.toolbarWindow;
    SendMessageA(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(toolbar, TB_SETSTYLE, 0, kToolbarStyle);
    SendMessageA(toolbar, TB_SETBUTTONSIZE, 0, MAKELPARAM(32, 32));
    SendMessageA(toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(32, 32));
    SendMessageA(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(app.toolbarImages));
    SendMessageA(toolbar, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>(labels));
    SendMessageA(toolbar, TB_ADDBUTTONSA, kToolbarButtonCount, reinterpret_cast<LPARAM>(kToolbarButtons));
    SetWindowPos(toolbar, nullptr, 4, 4, 800, 56, SWP_SHOWWINDOW | SWP_NOZORDER);
}

// Posts the first refresh so that it runs once the modal loop has started.
INT_PTR OnInitDialog(HWND hwnd)
{
    InitMainWindow(hwnd);
    PostMessageA(hwnd, WM_COMMAND, CMD_REFRESH, reinterpret_cast<LPARAM>(hwnd));
    return TRUE;
}

// Hands the list's notifications to its wrapper; where one changes the current row (a row selected, a click below
// the rows, the current row deselected), the commands that act on a row follow it.
INT_PTR OnNotify(WPARAM wParam, NMHDR* header)
{
    if (header->idFrom != IDC_CONNECTION_LIST)
        return FALSE;
    const int current = app.connectionList.CurrentItem();
    const INT_PTR answer = app.connectionList.HandleNotify(wParam, header);
    if (app.connectionList.CurrentItem() != current)
        UpdateRowCommandStates();
    return answer;
}

// Grows or shrinks the list by as much as the window changed since the last resize. Minimising is skipped: the
// list cannot shrink below nothing, so measuring the tiny minimised frame would bring it back taller on restore.
INT_PTR OnSize(HWND hwnd)
{
    if (IsIconic(hwnd))
        return TRUE;
    RECT window;
    GetWindowRect(hwnd, &window);
    int widthChange = (window.right - window.left) - (app.lastWindowRect.right - app.lastWindowRect.left);
    int heightChange = (window.bottom - window.top) - (app.lastWindowRect.bottom - app.lastWindowRect.top);
    CopyRect(&app.lastWindowRect, &window);
    RECT list = {};
    GetWindowRect(app.listWindow, &list);
    list.right += widthChange;
    list.bottom += heightChange;
    ScreenToClient(app.mainWindow, reinterpret_cast<POINT*>(&list.left));
    ScreenToClient(app.mainWindow, reinterpret_cast<POINT*>(&list.right));
    MoveWindow(app.listWindow, list.left, list.top, list.right - list.left, list.bottom - list.top, TRUE);
    return TRUE;
}

// Opens the context menu from the keyboard (Shift+F10, the Menu key), which sends the position (-1, -1), where a
// right-click shows it: in the list. A mouse right-click has already shown it at the cursor, so its message, like a
// request from any other window, is left to the default handling.
INT_PTR OnContextMenu(HWND source, LPARAM position)
{
    if (source != app.listWindow || GET_X_LPARAM(position) != -1 || GET_Y_LPARAM(position) != -1)
        return FALSE;
    TrackContextMenu(KeyboardMenuCorner());
    return TRUE;
}

INT_PTR OnGetMinMaxInfo(MINMAXINFO* limits)
{
    limits->ptMinTrackSize.x = 540;
    limits->ptMinTrackSize.y = 200;
    return TRUE;
}
}

INT_PTR CALLBACK MainDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:    return OnInitDialog(hwnd);
    case WM_COMMAND:       return ExecuteCommand(hwnd, LOWORD(wParam));
    case WM_NOTIFY:        return OnNotify(wParam, reinterpret_cast<NMHDR*>(lParam));
    case WM_SIZE:          return OnSize(hwnd);
    case WM_CONTEXTMENU:   return OnContextMenu(reinterpret_cast<HWND>(wParam), lParam);
    case WM_GETMINMAXINFO: return OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
    case WM_CLOSE:         EndDialog(hwnd, lParam); return TRUE;
    }
    return FALSE;
}

// Sets up the caption, the list with its columns and images, and the toolbar with its pictures and buttons.
void InitMainWindow(HWND hwnd)
{
    app.mainWindow = hwnd;
    app.listWindow = GetDlgItem(hwnd, IDC_CONNECTION_LIST);
    app.toolbarWindow = GetDlgItem(hwnd, IDC_TOOLBAR);
    UpdateCaption();
    InitConnectionList();
    InitToolbar();
    GetWindowRect(app.mainWindow, &app.lastWindowRect);
}

// Shows the context menu with its top-left corner at the cursor.
void ShowContextMenu()
{
    POINT cursor;
    GetCursorPos(&cursor);
    TrackContextMenu(cursor);
}

// Enables the commands that act on a row while a row is current, Close only for a connection the system can close
// (an established IPv4 TCP row), and greys them while none is: the list is empty, a click hit no row, or a refresh
// no longer lists the highlighted endpoint.
void UpdateRowCommandStates()
{
    const ConnectionRecord* record = app.connectionList.CurrentRecord();
    for (UINT command : kRowCommands)
        EnableCommand(command, record != nullptr);
    EnableCommand(CMD_CLOSE_CONNECTION, record && IsClosable(*record));
}

// "Quorl 1.00  --  author  --  web address", with a notice after the title for each table incomplete or read without
// its owners.
void UpdateCaption()
{
    char caption[512];
    lstrcpynA(caption, kAppTitle, sizeof(caption));
    for (int table = 0; table < kEndpointTableCount; ++table) {
        for (int condition = 0; condition < kNotedConditionCount; ++condition) {
            const ReadCondition& noted = kNotedConditions[condition];
            if ((app.tablesRead[table] & noted.mask) == noted.flags)
                wsprintfA(caption + lstrlenA(caption), "%s%s", kCaptionSeparator,
                          LoadResourceText(kTableNotices[table][condition], nullptr, 0));
        }
    }
    wsprintfA(caption + lstrlenA(caption), "%s%s%s%s", kCaptionSeparator, QUORL_AUTHOR, kCaptionSeparator,
              QUORL_WEB_ADDRESS);
    SetWindowTextA(app.mainWindow, caption);
}

// Loads a string resource; without a buffer of the caller's, into one shared buffer.
char* LoadResourceText(UINT id, char* buffer, int size)
{
    if (!buffer || size == 0) {
        buffer = sharedText;
        size = sizeof(sharedText);
    }
    if (LoadStringA(app.instance, id, buffer, size) <= 0)
        buffer[0] = '\0';
    return buffer;
}

// Turns every line feed into a NUL, up to the text's own terminator.
void NewlinesToNuls(char* text)
{
    for (char* end = text + lstrlenA(text); text < end; ++text) {
        if (*text == '\n')
            *text = '\0';
    }
}
