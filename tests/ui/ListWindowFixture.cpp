// ListWindowFixture: creates the dialog and list per test, fills rows and reads back what the control holds.
#include "ui/ListWindowFixture.h"
#include "ui/ListTestStrings.h"

namespace {
const ColumnSpec kTestColumns[] = {
    {IDS_TEST_NAME, 120, LVCFMT_LEFT},
    {IDS_TEST_RANK, 60, LVCFMT_RIGHT},
    {IDS_TEST_CODE, 80, LVCFMT_CENTER},
    {IDS_TEST_TAG, 70, LVCFMT_LEFT},
    {IDS_TEST_MISSING, 50, LVCFMT_LEFT},
    {0, 0, 0},
};

// A hidden popup dialog without controls, menu or caption: style, extended style, count, x, y, cx, cy, then
// the empty menu, class and title.
alignas(4) const WORD kDialogTemplate[] = {LOWORD(WS_POPUP), HIWORD(WS_POPUP), 0, 0, 0, 0, 0, 400, 300, 0, 0, 0};

// Hands the list's notifications to the wrapper and returns its answer, as the main window's dialog does.
INT_PTR CALLBACK ParentDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        return TRUE;
    case WM_NOTIFY: {
        ReportListView* view = reinterpret_cast<ReportListView*>(GetWindowLongPtrA(window, DWLP_USER));
        return view->HandleNotify(wParam, reinterpret_cast<NMHDR*>(lParam));
    }
    }
    return FALSE;
}

// Dispatches whatever waits in the thread's queue.
void PumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}
}

void ListWindowFixture::SetUpTestSuite()
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
}

// A 600x400 single-selection report list in a hidden dialog, attached and given five columns.
void ListWindowFixture::SetUp()
{
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    dialog = CreateDialogIndirectParamA(instance, reinterpret_cast<LPCDLGTEMPLATEA>(kDialogTemplate), nullptr,
                                        ParentDialogProc, reinterpret_cast<LPARAM>(&view));
    ASSERT_NE(nullptr, dialog);
    list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                           0, 0, 600, 400, dialog, nullptr, instance, nullptr);
    ASSERT_NE(nullptr, list);
    view.Attach(list);
    view.InsertColumns(kTestColumns, instance);
}

void ListWindowFixture::TearDown()
{
    if (dialog) DestroyWindow(dialog);
}

// Replaces the rows by one row per item data, stored as given, with texts and images by callback; clears the log.
void ListWindowFixture::FillRows(const std::vector<LPARAM>& itemData)
{
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    int position = 0;
    for (LPARAM data : itemData) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = position++;
        item.pszText = LPSTR_TEXTCALLBACKA;
        item.iImage = I_IMAGECALLBACK;
        item.lParam = data;
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    view.calls.clear();
}

// The item data of the rows from top to bottom.
std::vector<LPARAM> ListWindowFixture::RowOrder() const
{
    std::vector<LPARAM> order;
    const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int position = 0; position < count; ++position) {
        LVITEMA item = {};
        item.mask = LVIF_PARAM;
        item.iItem = position;
        SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        order.push_back(item.lParam);
    }
    return order;
}

// The cell's text as the control reads it, asking the wrapper when the text comes by callback.
std::string ListWindowFixture::CellText(int position, int column) const
{
    char text[64] = "";
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, position, reinterpret_cast<LPARAM>(&item));
    return text;
}

// The row's image as the control reads it, asking the wrapper when the image comes by callback.
int ListWindowFixture::CellImage(int position) const
{
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = position;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
}

// Whether the control keeps no text of its own for the row, only the mark that asks for it.
bool ListWindowFixture::StoresCallbackText(int position) const
{
    char text[64] = "";
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_NORECOMPUTE;
    item.iItem = position;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return item.pszText == LPSTR_TEXTCALLBACKA;
}

bool ListWindowFixture::IsSelected(int position) const
{
    return SendMessageA(list, LVM_GETITEMSTATE, position, LVIS_SELECTED) & LVIS_SELECTED;
}

int ListWindowFixture::SelectedRow() const
{
    return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

int ListWindowFixture::FocusedRow() const
{
    return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

// Changes a row's state through the control, which reports the change to its parent.
void ListWindowFixture::SetRowState(int position, UINT state, UINT mask) const
{
    LVITEMA item = {};
    item.state = state;
    item.stateMask = mask;
    SendMessageA(list, LVM_SETITEMSTATE, position, reinterpret_cast<LPARAM>(&item));
}

// The middle of the row's label, in the list's client coordinates.
POINT ListWindowFixture::RowCenter(int position) const
{
    RECT bounds = {};
    bounds.left = LVIR_LABEL;
    SendMessageA(list, LVM_GETITEMRECT, position, reinterpret_cast<LPARAM>(&bounds));
    return {(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
}

// A point of the list's client area two row heights below the last row.
POINT ListWindowFixture::BelowRows() const
{
    const int last = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)) - 1;
    RECT bounds = {};
    bounds.left = LVIR_BOUNDS;
    SendMessageA(list, LVM_GETITEMRECT, last, reinterpret_cast<LPARAM>(&bounds));
    return {20, bounds.bottom + 2 * (bounds.bottom - bounds.top)};
}

// A left click in the middle of the column's header button.
void ListWindowFixture::ClickHeader(int column) const
{
    const HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    RECT bounds = {};
    SendMessageA(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&bounds));
    Press(header, {(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2}, WM_LBUTTONDOWN, WM_LBUTTONUP);
}

// One mouse press at a client point. The release is queued before the press is sent, since the control waits
// in its own loop for the release (drag detection) before it goes on; then the queue is pumped.
void ListWindowFixture::Press(HWND target, POINT point, UINT press, UINT release)
{
    const LPARAM where = MAKELPARAM(point.x, point.y);
    PostMessageA(target, release, 0, where);
    SendMessageA(target, press, press == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON, where);
    PumpMessages();
}
