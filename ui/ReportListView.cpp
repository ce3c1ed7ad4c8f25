// ReportListView: columns, on-demand rows, selection, per-column sort directions and notification dispatch.
#include "ui/ReportListView.h"

namespace {
// Inverts the low four bits of red, green and blue: the alternate row background.
const COLORREF kAltBackMask = 0x0F0F0F;

// Whether a column has a direction flag.
bool HasSortFlag(int column)
{
    return column >= 0 && column < ReportListView::kSortColumns;
}

// Replaces a brush by a new solid brush of the colour, deleting the previous one first.
void ReplaceBrush(HBRUSH& brush, COLORREF color)
{
    if (brush) DeleteObject(brush);
    brush = CreateSolidBrush(color);
}

// Reads one of the control's colours and sets it again, so the control holds it explicitly.
COLORREF HandBackColor(HWND control, UINT getMessage, UINT setMessage)
{
    const COLORREF color = static_cast<COLORREF>(SendMessageA(control, getMessage, 0, 0));
    SendMessageA(control, setMessage, 0, color);
    return color;
}

// Hands the control the address of a cell's text and its image; a missing text shows as an empty cell.
void SupplyDisplayInfo(ReportListView& view, NMHDR* header)
{
    LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(header)->item;
    if (item.mask & LVIF_TEXT) {
        const char* text = view.GetItemText(item.lParam, item.iSubItem);
        item.pszText = const_cast<char*>(text ? text : "");
    }
    if (item.mask & LVIF_IMAGE) item.iImage = view.GetItemImage(item.lParam, item.iSubItem);
}

// A header click: announce it, sort by the column, then announce the sort.
void SortByClickedColumn(ReportListView& view, NMHDR* header)
{
    const int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
    view.OnColumnClick(column);
    view.SortItems(column);
    view.OnColumnSorted(column);
}

// Whether the control shows the row selected.
bool IsSelected(HWND control, int position)
{
    return (SendMessageA(control, LVM_GETITEMSTATE, position, LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

// A row that becomes selected becomes the current row and goes to the hook; the current row losing its selection
// leaves none current; every other change, the focus moving onto a row already selected among them, is ignored.
void TrackSelection(ReportListView& view, NMHDR* header)
{
    const NMLISTVIEW& change = *reinterpret_cast<NMLISTVIEW*>(header);
    if (!(change.uChanged & LVIF_STATE)) return;
    const bool wasSelected = (change.uOldState & LVIS_SELECTED) != 0;
    const bool isSelected = (change.uNewState & LVIS_SELECTED) != 0;
    if (isSelected && !wasSelected) {
        view.currentItem = change.iItem;
        view.OnItemSelected(change.iItem);
    } else if (wasSelected && !isSelected && change.iItem == view.currentItem) {
        view.currentItem = -1;
    }
}

// A click of any kind goes to its hook with the row it hit (-1 for none). A click on no row leaves none current and
// one that left its row selected makes that row current; after any other click (Ctrl+click on the selected row) the
// selection changes have already told which row is current.
void TrackClick(ReportListView& view, NMHDR* header, void (ReportListView::*hook)(int))
{
    const int position = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
    if (position < 0 || IsSelected(view.control, position)) view.currentItem = position;
    (view.*hook)(position);
}

// Asks for each row's drawing, and draws a row that is not selected in the colours the wrapper gives its item data; a
// selected row keeps the selection's colours. The answer goes through the parent dialog's message result.
void AnswerCustomDraw(ReportListView& view, NMHDR* header)
{
    NMLVCUSTOMDRAW& draw = *reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    LONG_PTR answer = CDRF_DODEFAULT;
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
        answer = CDRF_NOTIFYITEMDRAW;
    } else if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT
               && !IsSelected(view.control, static_cast<int>(draw.nmcd.dwItemSpec))) {
        const int itemData = static_cast<int>(draw.nmcd.lItemlParam);
        draw.clrText = view.GetTextColor(itemData);
        draw.clrTextBk = view.GetTextBackColor(itemData);
    }
    SetWindowLongPtrA(GetParent(view.control), DWLP_MSGRESULT, answer);
}

// Answers the notice that the list is about to be emptied with TRUE, through the parent dialog's message result, so
// that the control sends no further notice for each row it deletes.
void SkipRowDeletionNotices(HWND control)
{
    SetWindowLongPtrA(GetParent(control), DWLP_MSGRESULT, TRUE);
}
}

ReportListView::ReportListView()
    : control(nullptr), sortAscending(), currentItem(0), textColor(0), textBackColor(0), selectedTextColor(0),
      selectedBackColor(0), backColor(0), altBackColor(0), selectedBackBrush(nullptr), backBrush(nullptr),
      altBackBrush(nullptr), font(nullptr), activeSortColumn(0)
{
}

// Deletes the brushes Attach made; the control and its font belong to others.
ReportListView::~ReportListView()
{
    const HBRUSH brushes[] = {selectedBackBrush, backBrush, altBackBrush};
    for (HBRUSH brush : brushes) {
        if (brush) DeleteObject(brush);
    }
}

const char* ReportListView::GetItemText(LPARAM, int)
{
    return nullptr;
}

// Copies a cell's text into the buffer, always NUL-terminated when the buffer has room.
char* ReportListView::CopyItemText(char* buffer, int size, int position, int column)
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = position;
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = size;
    SendMessageA(control, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    if (size <= 0) return buffer;
    // The control may answer with the address of the text instead of filling the buffer.
    if (item.pszText && item.pszText != buffer) lstrcpynA(buffer, item.pszText, size);
    buffer[size - 1] = '\0';
    return buffer;
}

int ReportListView::CompareItems(LPARAM, LPARAM, int)
{
    return 0;
}

HFONT ReportListView::GetFont(int)
{
    return font;
}

int ReportListView::GetItemImage(LPARAM, int)
{
    return 0;
}

COLORREF ReportListView::GetSelectedTextColor(int)
{
    return selectedTextColor;
}

COLORREF ReportListView::GetSelectedBackColor(int)
{
    return selectedBackColor;
}

COLORREF ReportListView::GetTextColor(int)
{
    return textColor;
}

COLORREF ReportListView::GetTextBackColor(int)
{
    return textBackColor;
}

void ReportListView::OnItemClick(int)
{
}

void ReportListView::OnItemDoubleClick(int)
{
}

void ReportListView::OnItemRightClick(int)
{
}

void ReportListView::OnItemSelected(int)
{
}

void ReportListView::OnColumnClick(int)
{
}

void ReportListView::OnColumnSorted(int)
{
}

void ReportListView::OnKeyDown(int)
{
}

// Binds the control and captures its colours, brushes for three of them, and its font.
void ReportListView::Attach(HWND window)
{
    control = window;
    if (!control) return;
    textColor = HandBackColor(control, LVM_GETTEXTCOLOR, LVM_SETTEXTCOLOR);
    textBackColor = HandBackColor(control, LVM_GETTEXTBKCOLOR, LVM_SETTEXTBKCOLOR);
    selectedTextColor = GetSysColor(COLOR_HIGHLIGHTTEXT);
    selectedBackColor = GetSysColor(COLOR_HIGHLIGHT);
    ReplaceBrush(selectedBackBrush, selectedBackColor);
    backColor = HandBackColor(control, LVM_GETBKCOLOR, LVM_SETBKCOLOR);
    ReplaceBrush(backBrush, backColor);
    altBackColor = backColor ^ kAltBackMask;
    ReplaceBrush(altBackBrush, altBackColor);
    font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
}

// Inserts the table's columns in order, titled from the module's string resources (empty when missing).
void ReportListView::InsertColumns(const ColumnSpec* table, HINSTANCE instance)
{
    for (int k = 0; table[k].id != 0; ++k) {
        char title[1024] = "";
        LoadStringA(instance, table[k].id, title, sizeof title);
        LVCOLUMNA column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = table[k].format;
        column.cx = table[k].width;
        column.pszText = title;
        column.iSubItem = 0;
        SendMessageA(control, LVM_INSERTCOLUMNA, k, reinterpret_cast<LPARAM>(&column));
    }
}

// Answers the column's width in pixels, 0 when the control has no such column.
int ReportListView::GetColumnWidth(int column) const
{
    return static_cast<int>(SendMessageA(control, LVM_GETCOLUMNWIDTH, column, 0));
}

int ReportListView::SetColumnWidth(int column, int width)
{
    return static_cast<int>(SendMessageA(control, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(width, 0)));
}

DWORD ReportListView::SetExtendedStyle(DWORD style)
{
    return static_cast<DWORD>(SendMessageA(control, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style));
}

HIMAGELIST ReportListView::SetSmallImageList(HIMAGELIST imageList)
{
    return reinterpret_cast<HIMAGELIST>(
        SendMessageA(control, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(imageList)));
}

// Inserts a row; a negative position or item data means the end, no text or a negative image a callback.
int ReportListView::InsertItem(const char* text, int position, int image, LPARAM itemData)
{
    const int count = position < 0 || itemData < 0 ? GetItemCount() : 0;
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = position >= 0 ? position : count;
    item.iSubItem = 0;
    item.pszText = text ? const_cast<char*>(text) : LPSTR_TEXTCALLBACKA;
    item.iImage = image >= 0 ? image : I_IMAGECALLBACK;
    item.lParam = itemData >= 0 ? itemData : count;
    return static_cast<int>(SendMessageA(control, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

// Removes every row; with no row selected, none is current.
int ReportListView::DeleteAllItems()
{
    const int answer = static_cast<int>(SendMessageA(control, LVM_DELETEALLITEMS, 0, 0));
    currentItem = -1;
    return answer;
}

int ReportListView::GetItemCount() const
{
    return static_cast<int>(SendMessageA(control, LVM_GETITEMCOUNT, 0, 0));
}

// Answers the row's item data, or -1 when the control has no such row.
LPARAM ReportListView::GetItemParam(int position) const
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = position;
    return SendMessageA(control, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)) ? item.lParam : -1;
}

// Selects or deselects a row: a selected row becomes current and takes the focus, so the arrow keys move from it; a
// deselected current row leaves none current, and a position without a row changes nothing.
int ReportListView::SelectItem(int position, int select)
{
    LVITEMA item = {};
    item.mask = LVIF_STATE;
    item.iItem = position;
    item.iSubItem = 0;
    item.stateMask = select ? LVIS_SELECTED | LVIS_FOCUSED : LVIS_SELECTED;
    item.state = select ? LVIS_SELECTED | LVIS_FOCUSED : 0;
    const int answer = static_cast<int>(SendMessageA(control, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    if (answer && select)
        currentItem = position;
    else if (answer && position == currentItem)
        currentItem = -1;
    return answer;
}

// Selects the first row carrying the item data; the walk ends at the first negative item data.
int ReportListView::SelectItemByParam(LPARAM itemData, int select)
{
    for (int position = 0;; ++position) {
        const LPARAM found = GetItemParam(position);
        if (found < 0) return -1;
        if (found == itemData) {
            SelectItem(position, select);
            return position;
        }
    }
}

int ReportListView::CurrentItem() const
{
    return currentItem;
}

int ReportListView::IsSortAscending(int column) const
{
    return HasSortFlag(column) ? sortAscending[column] : 0;
}

// Stores the column's flag as given and answers the previous one; columns without a flag answer 0.
int ReportListView::SetSortAscending(int column, int value)
{
    if (!HasSortFlag(column)) return 0;
    const int previous = sortAscending[column];
    sortAscending[column] = value;
    return previous;
}

int ReportListView::ToggleSortAscending(int column)
{
    SetSortAscending(column, IsSortAscending(column) == 0 ? 1 : 0);
    return IsSortAscending(column);
}

// Orders the rows through CompareItems on the given column; the current row moves with its row's item data and
// keeps the focus.
LRESULT ReportListView::SortItems(int column)
{
    activeSortColumn = column;
    const bool hasCurrent = currentItem >= 0 && currentItem < GetItemCount();
    const LPARAM currentData = hasCurrent ? GetItemParam(currentItem) : 0;
    const PFNLVCOMPARE compare = SortCallback;
    const LRESULT answer =
        SendMessageA(control, LVM_SORTITEMS, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(compare));
    if (hasCurrent) {
        currentItem = FindItemByParam(currentData);
        if (currentItem >= 0) FocusItem(currentItem);
    }
    return answer;
}

// Gives a row the focus, the row the arrow keys move from; the selection stays as it is. Position -1 would give it to
// every row, so callers pass a row's position.
int ReportListView::FocusItem(int position)
{
    LVITEMA item = {};
    item.stateMask = LVIS_FOCUSED;
    item.state = LVIS_FOCUSED;
    return static_cast<int>(SendMessageA(control, LVM_SETITEMSTATE, position, reinterpret_cast<LPARAM>(&item)));
}

// Scrolls the list just enough to show the whole row.
int ReportListView::EnsureVisible(int position)
{
    return static_cast<int>(SendMessageA(control, LVM_ENSUREVISIBLE, position, FALSE));
}

// Answers the position of the first row carrying the item data, or -1.
int ReportListView::FindItemByParam(LPARAM itemData) const
{
    LVFINDINFOA find = {};
    find.flags = LVFI_PARAM;
    find.lParam = itemData;
    const WPARAM fromTop = static_cast<WPARAM>(-1);
    return static_cast<int>(SendMessageA(control, LVM_FINDITEMA, fromTop, reinterpret_cast<LPARAM>(&find)));
}

// Answers the bounds of a row in the control's client coordinates; 0 when the control has no such row.
int ReportListView::GetItemRect(int position, RECT* rect) const
{
    rect->left = LVIR_BOUNDS;
    return static_cast<int>(SendMessageA(control, LVM_GETITEMRECT, position, reinterpret_cast<LPARAM>(rect)));
}

// Answers the width in pixels of the text in the control's font, without the room a cell leaves around it.
int ReportListView::GetStringWidth(const char* text) const
{
    return static_cast<int>(SendMessageA(control, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text)));
}

// Turns the control's notifications into hook calls; answers 0 for a notification from any other window.
int ReportListView::HandleNotify(WPARAM, NMHDR* header)
{
    if (header->hwndFrom != control) return 0;
    switch (header->code) {
    case LVN_GETDISPINFOA:   SupplyDisplayInfo(*this, header); break;
    case LVN_COLUMNCLICK:    SortByClickedColumn(*this, header); break;
    case LVN_ITEMCHANGED:    TrackSelection(*this, header); break;
    case LVN_DELETEALLITEMS: SkipRowDeletionNotices(control); break;
    case NM_RCLICK:          TrackClick(*this, header, &ReportListView::OnItemRightClick); break;
    case NM_DBLCLK:          TrackClick(*this, header, &ReportListView::OnItemDoubleClick); break;
    case NM_CLICK:           TrackClick(*this, header, &ReportListView::OnItemClick); break;
    case NM_CUSTOMDRAW:      AnswerCustomDraw(*this, header); break;
    case LVN_KEYDOWN:        OnKeyDown(reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey); break;
    }
    return 1;
}

// The control's comparison: the wrapper passed as lParamSort compares on its active sort column.
int CALLBACK ReportListView::SortCallback(LPARAM itemData1, LPARAM itemData2, LPARAM lParamSort)
{
    ReportListView* view = reinterpret_cast<ReportListView*>(lParamSort);
    return view ? view->CompareItems(itemData1, itemData2, view->activeSortColumn) : 0;
}
