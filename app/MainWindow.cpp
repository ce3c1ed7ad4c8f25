// The main window: message table, toolbar and list set-up, resizing and rescaling, context menu and the row commands'
// states.
#include "app/MainWindow.h"
#include "app/AppState.h"
#include "app/Commands.h"
#include "res/resource.h"
#include <windowsx.h>
#include <algorithm>
#include <vector>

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

// The lengths of the 96-DPI design, in pixels; the window's DPI scales them where they are applied.
struct DesignBounds {
    int left;
    int top;
    int width;
    int height;
};
const DesignBounds kToolbarBounds = {4, 4, 800, 56};
const SIZE kSmallestWindow = {540, 200};
const int kRowPictureSize = 16;

// The toolbar's pictures drawn at one size: the 32 pixels of the design and those of the larger display scales,
// smallest first.
struct ToolbarStrip {
    int size;
    UINT bitmapId;
};
const ToolbarStrip kToolbarStrips[] = {
    {32, IDB_TOOLBAR},    {40, IDB_TOOLBAR_40}, {48, IDB_TOOLBAR_48}, {56, IDB_TOOLBAR_56},
    {64, IDB_TOOLBAR_64}, {80, IDB_TOOLBAR_80}, {96, IDB_TOOLBAR_96},
};

// The strip for the window's DPI: the largest whose pictures are no larger than the design's scaled, so that no
// picture is stretched; below 100%, the design's own.
const ToolbarStrip& ToolbarStripForDpi()
{
    const ToolbarStrip* chosen = &kToolbarStrips[0];
    for (const ToolbarStrip& strip : kToolbarStrips) {
        if (strip.size <= app.display.Scale(kToolbarStrips[0].size))
            chosen = &strip;
    }
    return *chosen;
}

// Shows the context menu with its top-left corner at a screen point, its row commands as the current row allows at
// that moment, whichever of the list's notices of a right-click came first; either mouse button chooses.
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

// The row pictures at the window's DPI, an empty list of its small-icon size. Each icon is taken with its mask, so
// that the corners of one without an alpha channel show the list's background.
HIMAGELIST CreateRowImages()
{
    const int size = app.display.Scale(kRowPictureSize);
    return ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 0, 128);
}

// The column table with its widths at the window's DPI, ended as the table is.
std::vector<ColumnSpec> ScaledColumns()
{
    std::vector<ColumnSpec> columns;
    for (const ColumnSpec* column = connectionColumns; column->id != 0; ++column)
        columns.push_back({column->id, app.display.Scale(column->width), column->format});
    columns.push_back({0, 0, 0});
    return columns;
}

void InitConnectionList()
{
    app.rowImages = CreateRowImages();
    app.connectionList.Attach(app.listWindow);
    app.connectionList.InsertColumns(ScaledColumns().data(), app.instance);
    app.connectionList.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    app.connectionList.SetSmallImageList(app.rowImages);
}

// The strip's nine pictures, masked on magenta.
HIMAGELIST LoadToolbarImages(const ToolbarStrip& strip)
{
    HIMAGELIST images = ImageList_Create(strip.size, strip.size, ILC_COLOR32 | ILC_MASK, 1, 0);
    HBITMAP pictures = LoadBitmapA(app.instance, MAKEINTRESOURCEA(strip.bitmapId));
    ImageList_AddMasked(images, pictures, RGB(255, 0, 255));
    DeleteObject(pictures);
    return images;
}

// Gives the toolbar the pictures of the window's DPI, its buttons their size; the pictures it had are destroyed.
void SetToolbarPictures()
{
    const ToolbarStrip& strip = ToolbarStripForDpi();
    HIMAGELIST previous = app.toolbarImages;
    app.toolbarImages = LoadToolbarImages(strip);
    HWND toolbar = app.toolbarWindow;
    SendMessageA(toolbar, TB_SETBUTTONSIZE, 0, MAKELPARAM(strip.size, strip.size));
    SendMessageA(toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(strip.size, strip.size));
    SendMessageA(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(app.toolbarImages));
    if (previous)
        ImageList_Destroy(previous);
}

// Shows the toolbar at its place and size at the window's DPI.
void PlaceToolbar()
{
    const DisplayScale& display = app.display;
    SetWindowPos(app.toolbarWindow, nullptr, display.Scale(kToolbarBounds.left), display.Scale(kToolbarBounds.top),
                 display.Scale(kToolbarBounds.width), display.Scale(kToolbarBounds.height),
                 SWP_SHOWWINDOW | SWP_NOZORDER);
}

void InitToolbar()
{
    char labels[256];
    LoadResourceText(IDS_TOOLBAR_LABELS, labels, sizeof(labels));
    NewlinesToNuls(labels);
    HWND toolbar = app.toolbarWindow;
    SendMessageA(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(toolbar, TB_SETSTYLE, 0, kToolbarStyle);
    SetToolbarPictures();
    SendMessageA(toolbar, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>(labels));
    SendMessageA(toolbar, TB_ADDBUTTONSA, kToolbarButtonCount, reinterpret_cast<LPARAM>(kToolbarButtons));
    PlaceToolbar();
}

// Posts the first refresh so that it runs once the modal loop has started, and gives the list the keyboard: the first
// arrow key moves from the row the refresh selects. FALSE keeps the dialog manager from giving it to the toolbar.
INT_PTR OnInitDialog(HWND hwnd)
{
    InitMainWindow(hwnd);
    PostMessageA(hwnd, WM_COMMAND, CMD_REFRESH, reinterpret_cast<LPARAM>(hwnd));
    SetFocus(app.listWindow);
    return FALSE;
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

// Opens the context menu the list asks for: a right-click gives the cursor's screen position, at which it opens; the
// keyboard (Shift+F10, the Menu key) gives (-1, -1), and it opens at the current row. A request from any other window
// is left to the default handling.
INT_PTR OnContextMenu(HWND source, LPARAM position)
{
    if (source != app.listWindow)
        return FALSE;
    const POINT cursor = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    TrackContextMenu(cursor.x == -1 && cursor.y == -1 ? KeyboardMenuCorner() : cursor);
    return TRUE;
}

INT_PTR OnGetMinMaxInfo(MINMAXINFO* limits)
{
    limits->ptMinTrackSize.x = app.display.Scale(kSmallestWindow.cx);
    limits->ptMinTrackSize.y = app.display.Scale(kSmallestWindow.cy);
    return TRUE;
}

// The list's distances from the edges of the window's client area: left, top, right and bottom.
RECT ListInsets()
{
    RECT client = {};
    GetClientRect(app.mainWindow, &client);
    RECT list = {};
    GetWindowRect(app.listWindow, &list);
    MapWindowPoints(nullptr, app.mainWindow, reinterpret_cast<POINT*>(&list), 2);
    return {list.left, list.top, client.right - list.right, client.bottom - list.bottom};
}

// Puts the list at those distances from the edges of the window's client area.
void PlaceList(const RECT& insets)
{
    RECT client = {};
    GetClientRect(app.mainWindow, &client);
    MoveWindow(app.listWindow, insets.left, insets.top, client.right - insets.right - insets.left,
               client.bottom - insets.bottom - insets.top, TRUE);
}

// Gives the list and the toolbar their font made anew for the window's DPI, from the list's present one at the
// previous DPI; the font made at the previous change is deleted once no control uses it.
void RescaleFont(int previousDpi)
{
    LOGFONTA font = {};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(app.listWindow, WM_GETFONT, 0, 0)), sizeof(font), &font);
    font.lfHeight = app.display.Rescale(font.lfHeight, previousDpi);
    font.lfWidth = app.display.Rescale(font.lfWidth, previousDpi);
    HFONT previous = app.scaledFont;
    app.scaledFont = CreateFontIndirectA(&font);
    for (HWND control : {app.listWindow, app.toolbarWindow})
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(app.scaledFont), TRUE);
    if (previous)
        DeleteObject(previous);
}

// Keeps each column's width, the user's own among them, in proportion to the DPI.
void RescaleColumns(int previousDpi)
{
    for (int column = 0; connectionColumns[column].id != 0; ++column) {
        const int width = app.connectionList.GetColumnWidth(column);
        app.connectionList.SetColumnWidth(column, app.display.Rescale(width, previousDpi));
    }
}

// Gives the list row pictures of the window's DPI: each executable's icon taken again at the new size, at the index
// its rows carry.
void RescaleRowImages()
{
    HIMAGELIST previous = app.rowImages;
    HIMAGELIST images = CreateRowImages();
    ImageList_SetImageCount(images, ImageList_GetImageCount(previous));
    app.collector.RedrawImages(images);
    app.rowImages = images;
    app.connectionList.SetSmallImageList(images);
    ImageList_Destroy(previous);
}

// The window moved to a display of another DPI: everything sized in pixels follows, the window takes the rectangle
// the system suggests, and the list keeps its distances from the window's edges in proportion. The dialog manager's
// own rescaling of dialogs runs only for a procedure that leaves this message to it.
INT_PTR OnDpiChanged(HWND hwnd, WPARAM dpi, const RECT* suggested)
{
    const int previousDpi = app.display.dpi;
    const RECT insets = ListInsets();
    app.display.dpi = LOWORD(dpi);
    const DisplayScale& display = app.display;
    RescaleFont(previousDpi);
    RescaleColumns(previousDpi);
    SetToolbarPictures();
    PlaceToolbar();
    RescaleRowImages();
    SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceList({display.Rescale(insets.left, previousDpi), display.Rescale(insets.top, previousDpi),
               display.Rescale(insets.right, previousDpi), display.Rescale(insets.bottom, previousDpi)});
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
    case WM_DPICHANGED:    return OnDpiChanged(hwnd, wParam, reinterpret_cast<const RECT*>(lParam));
    case WM_CLOSE:         EndDialog(hwnd, lParam); return TRUE;
    }
    return FALSE;
}

// Sets up the caption, the list with its columns and images, and the toolbar with its pictures and buttons, each sized
// for the window's DPI.
void InitMainWindow(HWND hwnd)
{
    app.mainWindow = hwnd;
    app.listWindow = GetDlgItem(hwnd, IDC_CONNECTION_LIST);
    app.toolbarWindow = GetDlgItem(hwnd, IDC_TOOLBAR);
    app.display.dpi = app.display.DpiOf(hwnd);
    UpdateCaption();
    InitConnectionList();
    InitToolbar();
    GetWindowRect(app.mainWindow, &app.lastWindowRect);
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
