// ConnectionListView: column table, cell texts and ordering of connection records, and the main list's hooks.
#include "app/ConnectionListView.h"
#include "app/AppState.h"
#include "app/MainWindow.h"
#include "res/resource.h"
#include <cstdio>

const ColumnSpec connectionColumns[] = {
    {IDS_COL_PROCESS, 200, LVCFMT_LEFT},
    {IDS_COL_TYPE, 50, LVCFMT_LEFT},
    {IDS_COL_LOCAL_IP, 100, LVCFMT_LEFT},
    {IDS_COL_LOCAL_PORT, 80, LVCFMT_LEFT},
    {IDS_COL_REMOTE_IP, 100, LVCFMT_LEFT},
    {IDS_COL_REMOTE_PORT, 88, LVCFMT_LEFT},
    {IDS_COL_PID, 60, LVCFMT_LEFT},
    {IDS_COL_STATE, 90, LVCFMT_LEFT},
    {0, 0, 0},
};

namespace {
// Shared by every formatted cell text; valid until the next one is formatted.
char cellText[512];

const char* FormatNumber(unsigned value)
{
    wsprintfA(cellText, "%u", value);
    return cellText;
}

// +1, 0 or -1 for two unsigned values.
int CompareUnsigned(DWORD p, DWORD q)
{
    return p > q ? 1 : (p < q ? -1 : 0);
}

int CompareColumn(const ConnectionRecord& p, const ConnectionRecord& q, int column)
{
    switch (column) {
    case 0: return lstrcmpiA(p.processName, q.processName);
    case 1: return p.protocol - q.protocol;
    case 2: return CompareUnsigned(p.localAddress, q.localAddress);
    case 3: return CompareUnsigned(p.localPort, q.localPort);
    case 4: return CompareUnsigned(p.remoteAddress, q.remoteAddress);
    case 5: return CompareUnsigned(p.remotePort, q.remotePort);
    case 6: return CompareUnsigned(p.processId, q.processId);
    case 7: return p.tcpState - q.tcpState;
    }
    return 0;
}
}

char* FormatIPv4(DWORD address, char* buffer)
{
    const BYTE* octets = reinterpret_cast<const BYTE*>(&address);
    wsprintfA(buffer, "%d.%d.%d.%d", octets[0], octets[1], octets[2], octets[3]);
    return buffer;
}

// The text of one cell, pointing into the record, a constant or cellText; null for no record or column.
const char* ConnectionListView::GetItemText(LPARAM itemData, int column)
{
    const ConnectionRecord* record = app.connections.At(itemData);
    if (!record)
        return nullptr;
    switch (column) {
    case 0: return record->processName;
    case 1: return record->protocol == kProtocolTcp ? "TCP" : "UDP";
    case 2: return FormatIPv4(record->localAddress, cellText);
    case 3: return FormatNumber(record->localPort);
    case 4: return FormatIPv4(record->remoteAddress, cellText);
    case 5: return FormatNumber(record->remotePort);
    case 6: return record->processId == 0xFFFFFFFF ? "-" : FormatNumber(record->processId);
    case 7: return app.collector.StateName(record->tcpState);
    }
    return nullptr;
}

// Orders two records by the column in its current direction; the column becomes the sort column.
int ConnectionListView::CompareItems(LPARAM itemData1, LPARAM itemData2, int column)
{
    app.sortColumn = column;
    const ConnectionRecord* p = app.connections.At(itemData1);
    const ConnectionRecord* q = app.connections.At(itemData2);
    if (!p || !q)
        return 0;
    int order = CompareColumn(*p, *q, column);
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

void ConnectionListView::OnItemSelected(int)
{
    UpdateCloseCommandState();
}
