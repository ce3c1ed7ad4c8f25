// The refresh cycle: the snapshot, the rows and the row images rebuilt from fresh tables.
#include "app/RefreshCycle.h"
#include "app/AppState.h"
#include "app/MainWindow.h"

namespace {
// Remembers the endpoint of the current row, if a row is current.
RememberedRow CurrentEndpoint()
{
    RememberedRow remembered = {};
    const ConnectionRecord* record = app.connectionList.CurrentRecord();
    if (record) {
        remembered.found = 1;
        remembered.endpoint = *record;
    }
    return remembered;
}

// The flag that shows a protocol's tables, of both families, by protocol.
int AppState::* const kShown[] = {&AppState::showTcp, &AppState::showUdp};
}

void RefreshConnections()
{
    const RememberedRow remembered = BeginRefresh();
    CollectConnections();
    SortConnections();
    ReselectConnection(remembered);
    EndRefresh();
}

// Marks the refresh, turns redrawing off and drops the snapshot, the owners looked up, the rows and the row images.
RememberedRow BeginRefresh()
{
    app.refreshing = 1;
    const RememberedRow remembered = CurrentEndpoint();
    SendMessageA(app.listWindow, WM_SETREDRAW, FALSE, 0);
    app.connections.Clear();
    app.collector.ForgetOwners();
    app.connectionList.DeleteAllItems();
    app.processes.RefreshProcessList();
    app.services.Read();
    ConnectionFormat::services = &app.services;
    if (app.rowImages)
        ImageList_Remove(app.rowImages, -1);
    return remembered;
}

// Reads the tables of each shown protocol, IPv4 and IPv6, the plain one whenever the owner table reported no entry,
// and notes for each table how that went: whether rows may be missing or came without their owners. The owners'
// lookups run as one batch.
void CollectConnections()
{
    app.processes.BeginLookups();
    for (int table = 0; table < kEndpointTableCount; ++table) {
        const EndpointTable& read = kEndpointTables[table];
        app.tablesRead[table] = app.*kShown[read.protocol] ? (app.collector.*read.enumerate)() : 0;
    }
    app.processes.EndLookups();
}

void FilterConnections()
{
    app.refreshing = 1;
    const RememberedRow remembered = CurrentEndpoint();
    SendMessageA(app.listWindow, WM_SETREDRAW, FALSE, 0);
    app.connectionList.DeleteAllItems();
    for (int index = 0; index < app.connections.count; ++index)
        app.collector.ListRow(index);
    SortConnections();
    ReselectConnection(remembered);
    EndRefresh();
}

void SortConnections()
{
    app.connectionList.SortItems(app.sortColumn);
}

// Selects the row of the remembered endpoint, or row 0 when no row was current; when the endpoint is gone, no row is
// current.
void ReselectConnection(const RememberedRow& remembered)
{
    if (!remembered.found) {
        app.connectionList.SelectItem(0, 1);
        return;
    }
    const LPARAM index = app.connections.FindEndpoint(remembered.endpoint);
    const int position = index >= 0 ? app.connectionList.FindItemByParam(index) : -1;
    if (position >= 0)
        app.connectionList.SelectItem(position, 1);
}

// Widens the address columns to the new rows' addresses, redraws the list with the current row in view, brings the
// commands that need a row up to date and says in the caption which tables were incomplete or without owners.
void EndRefresh()
{
    app.connectionList.FitAddressColumns();
    SendMessageA(app.listWindow, WM_SETREDRAW, TRUE, 0);
    const int current = app.connectionList.CurrentItem();
    if (current >= 0)
        app.connectionList.EnsureVisible(current);
    UpdateRowCommandStates();
    UpdateCaption();
    app.refreshing = 0;
}
