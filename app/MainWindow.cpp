// The main window: message table, toolbar and list set-up, resizing and rescaling, context menu and the row commands'
// states.
#include "app/MainWindow.h"
#include "app/AppState.h"
#include "app/Commands.h"
#include "app/RefreshCycle.h"
#include "res/resource.h"
#include <windowsx.h>
#include <algorithm>
#include <vector>

#ifndef _WIN64
static_assert(sizeof(TBBUTTON) == 20, "TBBUTTON of a 32-bit build");
#endif

namespace {
const char kCaptionSeparator[] = "  --  ";
// Tab reaches the toolbar as it reaches the list.
const DWORD kToolbarStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER |
                            CCS_NOPARENTALIGN | CCS_NORESIZE;

// Pictures, commands, states, styles and labels of the toolbar, in the order they are added.
const TBBUTTON kToolbarButtons[] = {
    {0, CMD_REFRESH, TBSTATE_ENABLED, TBSTYLE_BUTTON, {0}, 0, 0},
    {9, CMD_LIVE, TBSTATE_ENABLED, TBSTYLE_CHECK, {0}, 0, 9},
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

// The lengths of the 96-DPI design, in pixels; the window's DPI scales them where they are applied. The toolbar
// reaches from its left edge to the right edge of the window; the list starts a gap below it.
struct ToolbarPlace {
    int left;
    int top;
    int height;
};
const ToolbarPlace kToolbarPlace = {4, 4, 56};
const int kListGap = 2;
const SIZE kSmallestWindow = {540, 200};
const int kRowPictureSize = 16;
// The filter field's width where the row has room, the least it shrinks to, the gap before its label and between
// the label and it, the margin that it leaves at the window's right edge, and the room that the field's frame and
// inner margins add to one line of text.
const int kFilterWidth = 180;
const int kFilterMinWidth = 80;
const int kFilterGap = 6;
const int kFilterMargin = 8;
const int kFilterFrame = 6;
// The filter field's text while a word of it is malformed.
const COLORREF kMalformedColor = RGB(192, 0, 0);
// Room for the filter field's text, in UTF-8.
const int kFilterTextSize = 1024;

// The keys that the filter field takes from the dialog manager: each gives the list the keyboard, Escape emptying
// the field first.
struct FilterKey {
    WPARAM key;
    bool empties;
};
const FilterKey kFilterKeys[] = {{VK_ESCAPE, true}, {VK_RETURN, false}};

// The controls that Tab and Shift+Tab move through, in Tab's order.
const int kTabOrder[] = {IDC_CONNECTION_LIST, IDC_TOOLBAR, IDC_FILTER_EDIT};

// Sent to the main window once its first refresh is done: widen the window to its columns.
const UINT kFitToColumnsMessage = WM_APP + 1;

// The views the toolbar's check buttons show, by the flag each one follows.
struct ViewButton {
    UINT command;
    int AppState::*flag;
};
const ViewButton kViewButtons[] = {
    {CMD_SHOW_TCP, &AppState::showTcp},
    {CMD_SHOW_UDP, &AppState::showUdp},
    {CMD_SHOW_PATH, &AppState::showFullPath},
};

// The toolbar's own window procedure, under the one that takes its keys.
WNDPROC toolbarProc = nullptr;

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

bool AnyRow(const ConnectionRecord&)
{
    return true;
}

// A row whose owner this refresh found a file for: Properties has a file to show.
bool RowWithFile(const ConnectionRecord& record)
{
    return app.collector.HasFile(record.processId);
}

// A connection the system can close, on a row that has not vanished.
bool ClosableRow(const ConnectionRecord& record)
{
    return IsClosable(record) && !app.connectionList.IsVanished(app.connectionList.CurrentItem());
}

// The commands that act on a row, usable while a row is current that the test allows.
struct RowCommand {
    UINT command;
    bool (*usable)(const ConnectionRecord& record);
};
const RowCommand kRowCommands[] = {
    {CMD_KILL_PROCESS, AnyRow},
    {CMD_CLOSE_CONNECTION, ClosableRow},
    {CMD_PROPERTIES, RowWithFile},
    {CMD_COPY_LINE, AnyRow},
};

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

// The filter field's key, or null for a key it leaves to the edit control.
const FilterKey* FindFilterKey(WPARAM key)
{
    for (const FilterKey& filterKey : kFilterKeys) {
        if (filterKey.key == key)
            return &filterKey;
    }
    return nullptr;
}

WNDPROC editProc;

// The filter field's window procedure over the edit control's: it asks the dialog manager for Escape and Enter,
// which would otherwise go to the dialog, and answers them; their characters are not typed.
LRESULT CALLBACK FilterFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam)
{
    const FilterKey* filterKey = FindFilterKey(wParam);
    switch (message) {
    case WM_GETDLGCODE:
        return CallWindowProcA(editProc, field, message, wParam, lParam) | (filterKey ? DLGC_WANTMESSAGE : 0);
    case WM_CHAR:
        if (filterKey)
            return 0;
        break;
    case WM_KEYDOWN:
        if (filterKey) {
            if (filterKey->empties)
                SetWindowTextA(field, "");
            SendMessageA(app.mainWindow, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(app.listWindow), TRUE);
            return 0;
        }
        break;
    }
    return CallWindowProcA(editProc, field, message, wParam, lParam);
}

// The size of a control's text in its font; with a null text, the height of a line.
SIZE TextSize(HWND control, const char* text)
{
    HDC dc = GetDC(control);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)));
    SIZE size = {};
    GetTextExtentPoint32A(dc, text ? text : "", text ? lstrlenA(text) : 0, &size);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    size.cy = metrics.tmHeight;
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return size;
}

// The filter label's size in its font.
SIZE FilterLabelSize(HWND label)
{
    char text[64];
    GetWindowTextA(label, text, sizeof(text));
    return TextSize(label, text);
}

// The toolbar's place in the window's client area.
RECT ToolbarRect(HWND window, HWND toolbar)
{
    RECT rect = {};
    GetWindowRect(toolbar, &rect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Where the toolbar's last button ends in the window's client area; the toolbar's left edge while it has none.
int ButtonsRight(HWND window, HWND toolbar)
{
    RECT lastButton = {};
    SendMessageA(toolbar, TB_GETITEMRECT, kToolbarButtonCount - 1, reinterpret_cast<LPARAM>(&lastButton));
    return ToolbarRect(window, toolbar).left + lastButton.right;
}

// The room that the filter's label, the gaps around it and the margin take beside the field.
int FilterFrameWidth(HWND label)
{
    return FilterLabelSize(label).cx + app.display.Scale(2 * kFilterGap + kFilterMargin);
}

// Puts the filter field and its label at the right end of the toolbar row, over the toolbar, centred on its buttons;
// the field is one line of text tall at the window's DPI, and as wide as the design where the buttons leave room.
void PlaceFilter()
{
    const DisplayScale& display = app.display;
    RECT client = {};
    GetClientRect(app.mainWindow, &client);
    const RECT toolbar = ToolbarRect(app.mainWindow, app.toolbarWindow);
    const int middle = toolbar.top + HIWORD(SendMessageA(app.toolbarWindow, TB_GETBUTTONSIZE, 0, 0)) / 2;
    const int height = TextSize(app.filterWindow, nullptr).cy + display.Scale(kFilterFrame);
    const int room = client.right - ButtonsRight(app.mainWindow, app.toolbarWindow) - FilterFrameWidth(app.filterLabel);
    const int width = std::max(display.Scale(kFilterMinWidth), std::min(display.Scale(kFilterWidth), room));
    const int right = client.right - display.Scale(kFilterMargin);
    const SIZE label = FilterLabelSize(app.filterLabel);
    MoveWindow(app.filterWindow, right - width, middle - height / 2, width, height, TRUE);
    MoveWindow(app.filterLabel, right - width - display.Scale(kFilterGap) - label.cx, middle - label.cy / 2, label.cx,
               label.cy, TRUE);
}

// Takes over the filter field's keys and puts it at its place; ArrangeTabOrder puts it above the toolbar, which it
// overlaps.
void InitFilter()
{
    editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(app.filterWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FilterFieldProc)));
    app.filter.Read("");
    PlaceFilter();
}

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

// The strip's ten pictures, masked on magenta.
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

// Shows the toolbar at its place and height at the window's DPI, reaching the right edge of the window.
void PlaceToolbar()
{
    const DisplayScale& display = app.display;
    RECT client = {};
    GetClientRect(app.mainWindow, &client);
    const int left = display.Scale(kToolbarPlace.left);
    const int width = std::max<int>(client.right - left, 0);
    SetWindowPos(app.toolbarWindow, nullptr, left, display.Scale(kToolbarPlace.top), width,
                 display.Scale(kToolbarPlace.height), SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A control's window rectangle in the main window's client coordinates.
RECT ClientRectOf(HWND control)
{
    RECT rect = {};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, app.mainWindow, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Where the list's top belongs in the window's client area: a gap below the toolbar's lower edge.
int ListTop()
{
    return ClientRectOf(app.toolbarWindow).bottom + app.display.Scale(kListGap);
}

// Moves the list's top below the toolbar; its other edges stay.
void PlaceListBelowToolbar()
{
    const RECT list = ClientRectOf(app.listWindow);
    const int top = ListTop();
    MoveWindow(app.listWindow, list.left, top, list.right - list.left, std::max<int>(list.bottom - top, 0), TRUE);
}

// The toolbar button at the index: its command and state; false where there is none.
bool ToolbarButtonAt(int index, TBBUTTON& button)
{
    return SendMessageA(app.toolbarWindow, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button)) != 0;
}

// Whether the key can be pressed on the button: an enabled button, not a separator.
bool IsPressable(const TBBUTTON& button)
{
    return !(button.fsStyle & TBSTYLE_SEP) && (button.fsState & TBSTATE_ENABLED);
}

// Makes the next pressable button in the direction (1 or -1) from the hot one hot, round from the last to the first;
// from no hot button, the first or the last.
void MoveHotButton(int direction)
{
    const int count = static_cast<int>(SendMessageA(app.toolbarWindow, TB_BUTTONCOUNT, 0, 0));
    const int hot = static_cast<int>(SendMessageA(app.toolbarWindow, TB_GETHOTITEM, 0, 0));
    int index = hot >= 0 ? hot : (direction > 0 ? count - 1 : 0);
    for (int step = 0; step < count; ++step) {
        index = (index + direction + count) % count;
        TBBUTTON button = {};
        if (ToolbarButtonAt(index, button) && IsPressable(button)) {
            SendMessageA(app.toolbarWindow, TB_SETHOTITEM, index, 0);
            return;
        }
    }
}

// Runs the hot button's command as a click does; a check button then shows its flag (UpdateViewButtons).
void PressHotButton()
{
    const int hot = static_cast<int>(SendMessageA(app.toolbarWindow, TB_GETHOTITEM, 0, 0));
    TBBUTTON button = {};
    if (hot >= 0 && ToolbarButtonAt(hot, button) && IsPressable(button))
        SendMessageA(app.mainWindow, WM_COMMAND, MAKEWPARAM(button.idCommand, BN_CLICKED),
                     reinterpret_cast<LPARAM>(app.toolbarWindow));
}

void MoveToPreviousButton()
{
    MoveHotButton(-1);
}

void MoveToNextButton()
{
    MoveHotButton(1);
}

// The toolbar's keys once it has the keyboard, as a Windows toolbar takes them: the arrows move the hot button to the
// previous or next one, Space and Enter press it. Every other key is the dialog's (Tab, Esc).
struct ToolbarKey {
    WPARAM key;
    void (*run)();
};
const ToolbarKey kToolbarKeys[] = {
    {VK_LEFT, MoveToPreviousButton}, {VK_UP, MoveToPreviousButton}, {VK_RIGHT, MoveToNextButton},
    {VK_DOWN, MoveToNextButton},     {VK_SPACE, PressHotButton},    {VK_RETURN, PressHotButton},
};

const ToolbarKey* ToolbarKeyOf(WPARAM key)
{
    for (const ToolbarKey& entry : kToolbarKeys) {
        if (entry.key == key)
            return &entry;
    }
    return nullptr;
}

// Asks the dialog manager for the toolbar's keys, which it would otherwise take for itself (the arrows for moving
// the keyboard, Enter for Refresh).
LRESULT ToolbarDialogCode(WPARAM wParam, LPARAM lParam)
{
    const LRESULT own = CallWindowProcA(toolbarProc, app.toolbarWindow, WM_GETDLGCODE, wParam, lParam);
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    if (message && message->message == WM_KEYDOWN && ToolbarKeyOf(message->wParam))
        return own | DLGC_WANTMESSAGE;
    return own;
}

// The toolbar's keys; the keyboard arriving makes the first button hot where none is, and leaving makes none hot.
LRESULT CALLBACK ToolbarKeysProc(HWND toolbar, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE:
        return ToolbarDialogCode(wParam, lParam);
    case WM_KEYDOWN:
        if (const ToolbarKey* entry = ToolbarKeyOf(wParam)) {
            entry->run();
            return 0;
        }
        break;
    case WM_SETFOCUS:
        if (SendMessageA(toolbar, TB_GETHOTITEM, 0, 0) < 0)
            MoveToNextButton();
        break;
    case WM_KILLFOCUS:
        SendMessageA(toolbar, TB_SETHOTITEM, static_cast<WPARAM>(-1), 0);
        break;
    }
    return CallWindowProcA(toolbarProc, toolbar, message, wParam, lParam);
}

// Puts the controls in Tab's order, which the dialog manager takes from their Z-order, turned round so that the
// toolbar lies below every other control: one placed over its right end shows.
void ArrangeTabOrder()
{
    const int count = sizeof(kTabOrder) / sizeof(kTabOrder[0]);
    const int toolbar = static_cast<int>(std::find(kTabOrder, kTabOrder + count, IDC_TOOLBAR) - kTabOrder);
    for (int step = 1; step <= count; ++step) {
        SetWindowPos(GetDlgItem(app.mainWindow, kTabOrder[(toolbar + step) % count]), HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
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
    toolbarProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(toolbar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ToolbarKeysProc)));
    PlaceToolbar();
    PlaceListBelowToolbar();
}

// Posts the first refresh so that it runs once the modal loop has started, and after it the widening of the window to
// the columns the refresh fitted to its addresses; gives the list the keyboard: the first arrow key moves from the row
// the refresh selects. FALSE keeps the dialog manager from giving it to the toolbar.
INT_PTR OnInitDialog(HWND hwnd)
{
    InitMainWindow(hwnd);
    PostMessageA(hwnd, WM_COMMAND, CMD_REFRESH, reinterpret_cast<LPARAM>(hwnd));
    PostMessageA(hwnd, kFitToColumnsMessage, 0, 0);
    SetFocus(app.listWindow);
    return FALSE;
}

// The work area of the screen that holds most of the window.
RECT WorkArea(HWND hwnd)
{
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

// Widens the window so that the list shows every column whole beside a vertical scroll bar, as far as the work area
// of its screen allows; the window keeps its middle where the work area has room. A window wide enough stays.
INT_PTR OnFitToColumns(HWND hwnd)
{
    int columns = 0;
    for (int column = 0; connectionColumns[column].id != 0; ++column)
        columns += app.connectionList.GetColumnWidth(column);
    RECT list = {};
    GetWindowRect(app.listWindow, &list);
    RECT listClient = {};
    GetClientRect(app.listWindow, &listClient);
    const int scrollBar = GetSystemMetrics(SM_CXVSCROLL);
    const bool hasScrollBar = (GetWindowLongA(app.listWindow, GWL_STYLE) & WS_VSCROLL) != 0;
    const int frame = (list.right - list.left) - listClient.right - (hasScrollBar ? scrollBar : 0);
    const int missing = columns + scrollBar + frame - (list.right - list.left);
    if (missing <= 0 || IsZoomed(hwnd))
        return TRUE;
    RECT window = {};
    GetWindowRect(hwnd, &window);
    const RECT work = WorkArea(hwnd);
    const int width = std::min<int>(window.right - window.left + missing, work.right - work.left);
    const int left = std::max<int>(work.left, std::min<int>(window.left - (width - (window.right - window.left)) / 2,
                                                            work.right - width));
    SetWindowPos(hwnd, nullptr, left, window.top, width, window.bottom - window.top, SWP_NOZORDER | SWP_NOACTIVATE);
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
    PlaceToolbar();
    PlaceFilter();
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

// The smallest window: the design's, and at least wide enough for every toolbar button beside the filter field where
// the screen's work area is that wide (at a large scale on a small screen it may not be).
INT_PTR OnGetMinMaxInfo(HWND hwnd, MINMAXINFO* limits)
{
    limits->ptMinTrackSize.x = app.display.Scale(kSmallestWindow.cx);
    limits->ptMinTrackSize.y = app.display.Scale(kSmallestWindow.cy);
    HWND toolbar = GetDlgItem(hwnd, IDC_TOOLBAR);
    if (!toolbar || !SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0))
        return TRUE;
    // The frame from the window's styles: while a minimised window comes back, its client area is not yet measured.
    RECT outer = {};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)));
    const int frame = outer.right - outer.left;
    const int needed = ButtonsRight(hwnd, toolbar) + FilterFrameWidth(GetDlgItem(hwnd, IDC_FILTER_LABEL))
                     + app.display.Scale(kFilterMinWidth) + frame;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
    const int workArea = monitor.rcWork.right - monitor.rcWork.left;
    const int fitting = workArea > 0 ? std::min(needed, workArea) : needed;
    limits->ptMinTrackSize.x = std::max<LONG>(limits->ptMinTrackSize.x, fitting);
    return TRUE;
}

// Lists the rows that the filter field's words select, and draws its text red while a word is malformed.
INT_PTR OnFilterChange()
{
    wchar_t text[kFilterTextSize];
    GetWindowTextW(app.filterWindow, text, kFilterTextSize);
    char utf8[kFilterTextSize * 3];
    if (!WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof(utf8), nullptr, nullptr))
        utf8[0] = '\0';
    app.filter.Read(utf8);
    InvalidateRect(app.filterWindow, nullptr, TRUE);
    FilterConnections();
    return TRUE;
}

// The filter field's edits re-list the rows; every other notice runs its command.
INT_PTR OnCommand(HWND hwnd, WPARAM wParam)
{
    if (LOWORD(wParam) == IDC_FILTER_EDIT)
        return HIWORD(wParam) == EN_CHANGE ? OnFilterChange() : TRUE;
    return ExecuteCommand(hwnd, LOWORD(wParam));
}

// The filter field's colours: its text red while a word of it is malformed, else the system's.
INT_PTR OnControlColor(HDC dc, HWND control)
{
    if (control != app.filterWindow || !app.filter.malformed)
        return FALSE;
    SetTextColor(dc, kMalformedColor);
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
}

// The list's distances from the edges of the window's client area: left, top, right and bottom.
RECT ListInsets()
{
    RECT client = {};
    GetClientRect(app.mainWindow, &client);
    const RECT list = ClientRectOf(app.listWindow);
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
    for (HWND control : {app.listWindow, app.toolbarWindow, app.filterWindow, app.filterLabel})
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
    PlaceToolbar();
    PlaceList({display.Rescale(insets.left, previousDpi), ListTop(), display.Rescale(insets.right, previousDpi),
               display.Rescale(insets.bottom, previousDpi)});
    PlaceFilter();
    return TRUE;
}

// Live's timer; any other timer is not the window's.
INT_PTR OnTimer(WPARAM timer)
{
    if (timer != LiveUpdates::kTimerId)
        return FALSE;
    app.live.OnTimer();
    return TRUE;
}
}

INT_PTR CALLBACK MainDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:    return OnInitDialog(hwnd);
    case WM_COMMAND:       return OnCommand(hwnd, wParam);
    case WM_NOTIFY:        return OnNotify(wParam, reinterpret_cast<NMHDR*>(lParam));
    case WM_SIZE:          return OnSize(hwnd);
    case WM_CONTEXTMENU:   return OnContextMenu(reinterpret_cast<HWND>(wParam), lParam);
    case WM_GETMINMAXINFO: return OnGetMinMaxInfo(hwnd, reinterpret_cast<MINMAXINFO*>(lParam));
    case WM_CTLCOLOREDIT:  return OnControlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DPICHANGED:    return OnDpiChanged(hwnd, wParam, reinterpret_cast<const RECT*>(lParam));
    case WM_TIMER:         return OnTimer(wParam);
    case kFitToColumnsMessage: return OnFitToColumns(hwnd);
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
    app.filterWindow = GetDlgItem(hwnd, IDC_FILTER_EDIT);
    app.filterLabel = GetDlgItem(hwnd, IDC_FILTER_LABEL);
    app.display.dpi = app.display.DpiOf(hwnd);
    app.live.Reset();
    app.rowsBuilt = 0;
    app.collector.ForgetOwners();
    app.collector.executableImages.clear();
    UpdateCaption();
    InitConnectionList();
    InitToolbar();
    InitFilter();
    ArrangeTabOrder();
    GetWindowRect(app.mainWindow, &app.lastWindowRect);
}

// Checks each view button whose flag is on and clears the others, whatever flipped the flag: a click, a key or a
// command from another program.
void UpdateViewButtons()
{
    for (const ViewButton& button : kViewButtons)
        SendMessageA(app.toolbarWindow, TB_CHECKBUTTON, button.command, app.*button.flag != 0);
}

// Enables the commands that act on a row while a row is current, Close only for a connection the system can close
// (an established IPv4 TCP row that has not vanished), Properties only for a row whose owner has a file, and greys
// them while none is: the list is empty, a click hit no row, or a refresh no longer lists the highlighted endpoint.
void UpdateRowCommandStates()
{
    const ConnectionRecord* record = app.connectionList.CurrentRecord();
    for (const RowCommand& row : kRowCommands)
        EnableCommand(row.command, record && row.usable(*record));
}

// Shows Live's state on its toolbar button and menu item, and in the caption.
void UpdateLiveState()
{
    SendMessageA(app.toolbarWindow, TB_CHECKBUTTON, CMD_LIVE, app.live.on);
    CheckMenuItem(app.contextMenu, CMD_LIVE, MF_BYCOMMAND | (app.live.on ? MF_CHECKED : MF_UNCHECKED));
    UpdateCaption();
}

// "Quorl 1.00  --  author  --  web address", with notices after the title: while the filter field holds a word, how
// many rows it shows of the snapshot's; that Live is on; each table incomplete or read without its owners.
void UpdateCaption()
{
    char caption[512];
    lstrcpynA(caption, kAppTitle, sizeof(caption));
    if (app.filter.Active()) {
        lstrcatA(caption, kCaptionSeparator);
        wsprintfA(caption + lstrlenA(caption), LoadResourceText(IDS_FILTER_COUNT, nullptr, 0), ShownRowCount(),
                  app.previous.count);
    }
    if (app.live.on)
        wsprintfA(caption + lstrlenA(caption), "%s%s", kCaptionSeparator,
                  LoadResourceText(IDS_LIVE_NOTICE, nullptr, 0));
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
