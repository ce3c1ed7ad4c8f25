// The refresh cycle: the snapshot, the rows and the row images rebuilt from fresh tables, and path splitting.
#include "app/RefreshCycle.h"
#include "app/AppState.h"
#include "app/MainWindow.h"
#include <cstdlib>

namespace {
// Remembers the endpoint of the current row, if a row is current.
RememberedRow CurrentEndpoint()
{
    RememberedRow remembered = {};
    const int position = app.connectionList.CurrentItem();
    const ConnectionRecord* record = position >= 0 ? app.connections.At(app.connectionList.GetItemParam(position))
                                                   : nullptr;
    if (record) {
        remembered.found = 1;
        remembered.endpoint = *record;
    }
    return remembered;
}

// Copies a path part if it is given; an absent part stays absent.
const char* CopyPart(char* target, const char* part, int limit)
{
    if (!part)
        return nullptr;
    lstrcpynA(target, part, limit);
    return target;
}

void CopyOutput(char* output, const char* part, int limit)
{
    if (output)
        lstrcpynA(output, part, limit);
}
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

// Redraws the list with the current row in view, and brings the commands that need a row up to date.
void EndRefresh()
{
    SendMessageA(app.listWindow, WM_SETREDRAW, TRUE, 0);
    const int current = app.connectionList.CurrentItem();
    if (current >= 0)
        app.connectionList.EnsureVisible(current);
    UpdateRowCommandStates();
    app.refreshing = 0;
}

void SplitPath(const char* path, char* drive, char* directory, char* fileName, char* extension)
{
    if (!path)
        return;
    char work[MAX_PATH];
    char parts[4][MAX_PATH];
    lstrcpynA(work, path, MAX_PATH);
    _splitpath(work, parts[0], parts[1], parts[2], parts[3]);
    CopyOutput(drive, parts[0], 3);
    CopyOutput(directory, parts[1], 256);
    CopyOutput(fileName, parts[2], 256);
    CopyOutput(extension, parts[3], 256);
}

void MakePath(char* result, const char* drive, const char* directory, const char* fileName, const char* extension)
{
    if (!result)
        return;
    char parts[4][256];
    char joined[3 + 256 + 256 + 256 + 1];
    _makepath(joined, CopyPart(parts[0], drive, 3), CopyPart(parts[1], directory, 256),
              CopyPart(parts[2], fileName, 256), CopyPart(parts[3], extension, 256));
    lstrcpynA(result, joined, MAX_PATH);
}
