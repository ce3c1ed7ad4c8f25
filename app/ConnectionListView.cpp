// ConnectionListView: the main list's cells and ordering from the snapshot's records, and the list's hooks.
#include "app/ConnectionListView.h"
#include "app/AppState.h"
#include "app/MainWindow.h"
#include "res/resource.h"

namespace {
// The columns that widen to fit their addresses.
const int kAddressColumns[] = {2, 4};
// The room the list leaves around a cell's text, which its own automatic sizing adds to the text's width.
const int kCellMargin = 12;

// The text's width as the sum of its characters' widths, each measured once by the list and kept in widths (0 where
// not yet measured); close to the width that the list measures, and cheap for every address of a large table.
int SumOfCharacterWidths(const ReportListView& list, const char* text, int (&widths)[256])
{
    int sum = 0;
    for (; *text; ++text) {
        int& width = widths[static_cast<BYTE>(*text)];
        if (width == 0) {
            const char character[2] = {*text, '\0'};
            width = list.GetStringWidth(character);
        }
        sum += width;
    }
    return sum;
}
}

// The text of one cell of a record index; null for no record or column.
const char* ConnectionListView::GetItemText(LPARAM itemData, int column)
{
    const ConnectionRecord* record = app.connections.At(itemData);
    return record ? ConnectionFormat::CellText(*record, column) : nullptr;
}

const ConnectionRecord* ConnectionListView::RecordAt(int position) const
{
    return position >= 0 ? app.connections.At(GetItemParam(position)) : nullptr;
}

const ConnectionRecord* ConnectionListView::CurrentRecord() const
{
    return RecordAt(CurrentItem());
}

// Orders two records by the column in its current direction; the column becomes the sort column.
int ConnectionListView::CompareItems(LPARAM itemData1, LPARAM itemData2, int column)
{
    app.sortColumn = column;
    const ConnectionRecord* p = app.connections.At(itemData1);
    const ConnectionRecord* q = app.connections.At(itemData2);
    if (!p || !q)
        return 0;
    int order = ConnectionFormat::Compare(*p, *q, column);
    return IsSortAscending(column) ? order : -order;
}

// Rows with an icon of their own carry its image; the control asks only for the others, which show none.
int ConnectionListView::GetItemImage(LPARAM, int)
{
    return I_IMAGENONE;
}

// A header click flips the column's direction, except while a refresh runs.
void ConnectionListView::OnColumnClick(int column)
{
    if (!app.refreshing)
        ToggleSortAscending(column);
}

// A double-click opens the properties once the notification is done.
void ConnectionListView::OnItemDoubleClick(int)
{
    PostMessageA(app.mainWindow, WM_COMMAND, CMD_PROPERTIES, reinterpret_cast<LPARAM>(app.mainWindow));
}

void ConnectionListView::OnItemRightClick(int)
{
    ShowContextMenu();
}

void ConnectionListView::FitAddressColumns()
{
    int characterWidths[256] = {};
    for (int column : kAddressColumns) {
        char widest[ConnectionFormat::kAddressTextSize] = "";
        int widestSum = 0;
        for (int index = 0; index < app.connections.count; ++index) {
            const char* text = ConnectionFormat::CellText(app.connections.records[index], column);
            const int sum = SumOfCharacterWidths(*this, text, characterWidths);
            if (sum > widestSum) {
                widestSum = sum;
                lstrcpynA(widest, text, sizeof(widest));
            }
        }
        const int needed = GetStringWidth(widest) + kCellMargin;
        if (needed > GetColumnWidth(column))
            SetColumnWidth(column, needed);
    }
}
