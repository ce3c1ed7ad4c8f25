// The refresh cycle: the snapshot, the rows and the row images rebuilt from fresh tables.
#include "app/RefreshCycle.h"
#include "app/AppState.h"

namespace {
// Remembers the record index of the current row, or -1.
LPARAM CurrentRecordIndex()
{
    int position = app.connectionList.CurrentItem();
    return position >= 0 ? app.connectionList.GetItemParam(position) : -1;
}
}

void RefreshConnections()
{
    LPARAM remembered = BeginRefresh();
    CollectConnections();
    SortConnections();
    ReselectConnection(remembered);
    EndRefresh();
}

// Marks the refresh, turns redrawing off and drops the snapshot, the owners looked up, the rows and the row images.
LPARAM BeginRefresh()
{
    app.refreshing = 1;
    LPARAM remembered = CurrentRecordIndex();
    SendMessageA(app.listWindow, WM_SETREDRAW, FALSE, 0);
    app.connections.Clear();
    app.collector.ForgetOwners();
    app.connectionList.DeleteAllItems();
    app.processes.RefreshProcessList();
    if (app.rowImages)
        ImageList_Remove(app.rowImages, -1);
    return remembered;
}

// Falls back to a plain table whenever the owner table reported no entry. The owners' lookups run as one batch.
void CollectConnections()
{
    app.processes.BeginLookups();
    if (app.showTcp && app.collector.EnumTcpEx() == 0)
        app.collector.EnumTcp();
    if (app.showUdp && app.collector.EnumUdpEx() == 0)
        app.collector.EnumUdp();
    app.processes.EndLookups();
}

void SortConnections()
{
    app.connectionList.SortItems(app.sortColumn);
}

// Selects the row of the remembered record index, or row 0 when none was remembered.
void ReselectConnection(LPARAM remembered)
{
    if (remembered < 0)
        app.connectionList.SelectItem(0, 1);
    else
        app.connectionList.SelectItemByParam(remembered, 1);
}

void EndRefresh()
{
    SendMessageA(app.listWindow, WM_SETREDRAW, TRUE, 0);
    app.refreshing = 0;
}
