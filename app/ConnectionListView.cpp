// ConnectionListView: the main list's cells and ordering from the snapshot's records, and the list's hooks.
#include "app/ConnectionListView.h"
#include "app/AppState.h"
#include "app/MainWindow.h"
#include "res/resource.h"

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
