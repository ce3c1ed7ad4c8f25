// The refresh cycle: the records read into a table of their own, compared with the last refresh's, and the rows that
// changed inserted, marked, moved or deleted; every other row stays as it is.
#include "app/RefreshCycle.h"
#include "app/AppState.h"
#include "app/ConnectionFormat.h"
#include "app/MainWindow.h"
#include "app/SnapshotChanges.h"
#include <algorithm>
#include <cstring>
#include <utility>

namespace {
// The flag that shows a protocol's tables, of both families, by protocol.
int AppState::* const kShown[] = {&AppState::showTcp, &AppState::showUdp};

// The column of the services, which are read anew each refresh and not kept in the records.
const int kServicesColumn = 8;

// The rows of kept endpoints whose place in the sorted list a refresh changes: rows whose sorted text changed, and
// rows the filter now selects. All are placed once the rest of the list is sorted, since the search for a row's place
// needs a sorted list.
struct Placing {
    std::vector<LPARAM> moving;
    std::vector<std::pair<LPARAM, int>> entering;   // slot and picture
};

ConnectionListView& List()
{
    return app.connectionList;
}

void HoldDrawing(BOOL hold)
{
    SendMessageA(app.listWindow, WM_SETREDRAW, !hold, 0);
}

// Remembers the current row, if a row is current, and the top row, or where that leaves with this refresh the first
// row below it that stays.
RememberedRow RememberView()
{
    RememberedRow remembered = {};
    remembered.slot = -1;
    remembered.topSlot = -1;
    const ConnectionRecord* record = List().CurrentRecord();
    if (record) {
        remembered.found = 1;
        remembered.endpoint = *record;
        remembered.position = List().CurrentItem();
        remembered.slot = List().GetItemParam(remembered.position);
    }
    const int count = List().GetItemCount();
    for (int top = static_cast<int>(SendMessageA(app.listWindow, LVM_GETTOPINDEX, 0, 0)); top >= 0 && top < count;
         ++top) {
        const LPARAM slot = List().GetItemParam(top);
        if (slot >= 0 && app.marks[slot] != kVanished) {
            remembered.topSlot = slot;
            remembered.topPosition = top;
            break;
        }
    }
    return remembered;
}

// A slot no row carries for the record, made where none is free.
LPARAM TakeSlot(const ConnectionRecord& record)
{
    if (app.freeSlots.empty()) {
        app.marks.push_back(kUnmarked);
        app.listed.push_back(0);
        return app.connections.Append(record);
    }
    const LPARAM slot = app.freeSlots.back();
    app.freeSlots.pop_back();
    *app.connections.At(slot) = record;
    return slot;
}

void Mark(LPARAM slot, RowMark mark)
{
    app.marks[slot] = static_cast<BYTE>(mark);
    app.markedSlots.push_back(static_cast<int>(slot));
}

// Where a row of the slot goes in the sorted list: after every row that sorts before it or ties with it.
int SortedPosition(LPARAM slot)
{
    int low = 0;
    int high = List().GetItemCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (List().CompareItems(slot, List().GetItemParam(middle), app.sortColumn) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// Whether the filter field's words select the record's row.
bool Selects(const ConnectionRecord& record)
{
    return app.filter.Selects(record, app.services.Of(record.processId));
}

// Lists a row of the slot at its sorted place.
void ListSlot(LPARAM slot, int image)
{
    List().InsertItem(nullptr, SortedPosition(slot), image, slot);
    app.listed[slot] = 1;
}

// Clears the marks of the last refresh; its vanished rows leave the list, their slots noted in gone.
void ClearLastMarks(std::vector<int>& gone)
{
    bool vanished = false;
    for (int slot : app.markedSlots) {
        vanished = vanished || app.marks[slot] == kVanished;
        if (app.marks[slot] != kVanished)
            app.marks[slot] = kUnmarked;
    }
    app.markedSlots.clear();
    for (int position = vanished ? List().GetItemCount() - 1 : -1; position >= 0; --position) {
        const LPARAM slot = List().GetItemParam(position);
        if (app.marks[slot] == kVanished) {
            SendMessageA(app.listWindow, LVM_DELETEITEM, position, 0);
            app.marks[slot] = kUnmarked;
            app.listed[slot] = 0;
            gone.push_back(static_cast<int>(slot));
        }
    }
}

// Gives the row of the slot another picture.
void SetRowImage(LPARAM slot, int image)
{
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = List().FindItemByParam(slot);
    item.iImage = image >= 0 ? image : I_IMAGECALLBACK;
    SendMessageA(app.listWindow, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

// Whether the text the list is sorted by differs in the fresh record of a kept row: its state or its owner's name, or
// the services of its process, which the last refresh read.
bool SortedTextChanged(const ConnectionRecord& shown, const ConnectionRecord& fresh)
{
    if (app.sortColumn == kServicesColumn)
        return lstrcmpA(app.shownServices.Text(fresh.processId), app.services.Text(fresh.processId)) != 0;
    return ConnectionFormat::Compare(shown, fresh, app.sortColumn) != 0;
}

// Takes the fresh record of a listed row where its texts changed: its state (marked), or its owner, whose picture
// changes with it. A row whose sorted text changed is to be moved.
void Renew(LPARAM slot, const ConnectionRecord& fresh, int image, bool restated, Placing& placing)
{
    ConnectionRecord& shown = *app.connections.At(slot);
    if (SortedTextChanged(shown, fresh))
        placing.moving.push_back(slot);
    if (lstrcmpA(shown.processName, fresh.processName) != 0)
        SetRowImage(slot, image);
    if (std::memcmp(&shown, &fresh, sizeof(fresh)) != 0)
        shown = fresh;
    if (restated)
        Mark(slot, kRestated);
}

// Takes the fresh record of a kept endpoint. Its row comes or goes where the filter now judges it otherwise, as when a
// service starts or stops in its process.
void Keep(LPARAM slot, const ConnectionRecord& fresh, int image, bool restated, Placing& placing)
{
    const bool selected = Selects(fresh);
    if (app.listed[slot] && selected) {
        Renew(slot, fresh, image, restated, placing);
        return;
    }
    *app.connections.At(slot) = fresh;
    if (selected) {
        placing.entering.emplace_back(slot, image);
    } else if (app.listed[slot]) {
        SendMessageA(app.listWindow, LVM_DELETEITEM, List().FindItemByParam(slot), 0);
        app.listed[slot] = 0;
    }
}

// Takes the moving rows out, then lists them, in the order they stood, and the entering rows at their sorted places,
// each after its ties; a moved row keeps its picture, selection and focus.
void PlaceRows(const Placing& placing)
{
    struct Moved { int position; LPARAM slot; int image; UINT state; };
    std::vector<Moved> moved;
    for (LPARAM slot : placing.moving) {
        LVITEMA item = {};
        item.mask = LVIF_IMAGE | LVIF_STATE;
        item.iItem = List().FindItemByParam(slot);
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(app.listWindow, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        moved.push_back({item.iItem, slot, item.iImage, item.state & item.stateMask});
    }
    std::sort(moved.begin(), moved.end(), [](const Moved& p, const Moved& q) { return p.position > q.position; });
    for (const Moved& row : moved)
        SendMessageA(app.listWindow, LVM_DELETEITEM, row.position, 0);
    for (auto row = moved.rbegin(); row != moved.rend(); ++row) {
        LVITEMA restored = {};
        restored.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        restored.state = row->state;
        const int position = List().InsertItem(nullptr, SortedPosition(row->slot), row->image, row->slot);
        SendMessageA(app.listWindow, LVM_SETITEMSTATE, position, reinterpret_cast<LPARAM>(&restored));
    }
    for (const auto& row : placing.entering)
        ListSlot(row.first, row.second);
}

// The position of the row of the slot: where it was when nothing moved it, else found by a walk of the list.
int PositionOf(LPARAM slot, int was)
{
    return List().GetItemParam(was) == slot ? was : List().FindItemByParam(slot);
}

// Scrolls the remembered top row back to the top, and makes the remembered current row current again where it stays.
void RestoreView(const RememberedRow& remembered)
{
    List().currentItem = remembered.found ? PositionOf(remembered.slot, remembered.position) : -1;
    const int top = remembered.topSlot >= 0 ? PositionOf(remembered.topSlot, remembered.topPosition) : -1;
    const int shownTop = static_cast<int>(SendMessageA(app.listWindow, LVM_GETTOPINDEX, 0, 0));
    RECT row = {};
    if (top < 0 || top == shownTop || !List().GetItemRect(0, &row))
        return;
    SendMessageA(app.listWindow, LVM_SCROLL, 0, (top - shownTop) * (row.bottom - row.top));
}

// Lists the refresh's records that the filter selects afresh, sorted, their ties in the tables' order, with nothing
// marked; selects the row of the remembered endpoint, or row 0 when no row was current.
void BuildRows(const RememberedRow& remembered)
{
    HoldDrawing(TRUE);
    List().DeleteAllItems();
    app.connections.Assign(app.incoming);
    app.marks.assign(app.incoming.count, kUnmarked);
    app.listed.assign(app.incoming.count, 0);
    app.markedSlots.clear();
    app.freeSlots.clear();
    app.previousSlots.resize(app.incoming.count);
    for (int at = 0; at < app.incoming.count; ++at) {
        app.previousSlots[at] = at;
        if (!Selects(app.incoming.records[at]))
            continue;
        List().InsertItem(nullptr, -1, app.collector.images[at], at);
        app.listed[at] = 1;
    }
    List().SortItems(app.sortColumn);
    int position = 0;
    if (remembered.found) {
        const LPARAM found = app.connections.FindEndpoint(remembered.endpoint);
        position = found >= 0 ? List().FindItemByParam(found) : -1;
    }
    if (position >= 0)
        List().SelectItem(position, 1);
    std::vector<const ConnectionRecord*> records;
    for (int slot = 0; slot < app.connections.count; ++slot)
        records.push_back(app.connections.At(slot));
    List().FitAddressColumns(records);
    HoldDrawing(FALSE);
    const int current = List().CurrentItem();
    if (current >= 0)
        List().EnsureVisible(current);
    app.rowsBuilt = 1;
}

// Updates the list in place from the changes against the last refresh: the rows vanished then leave, the rows of
// endpoints that appeared go in at their sorted places, and the marks name what changed; the list's drawing is held
// only while rows come and go.
void UpdateRows(const RememberedRow& remembered)
{
    const SnapshotChanges changes = Compare(app.previous, app.incoming);
    std::vector<int> slots(app.incoming.count, -1);
    std::vector<bool> restated(app.incoming.count, false);
    for (size_t at : changes.restated)
        restated[at] = true;
    const bool marksShown = !app.markedSlots.empty();
    const bool rowsChange = !changes.appeared.empty() || !changes.vanished.empty() || !changes.restated.empty()
        || marksShown;
    if (rowsChange)
        HoldDrawing(TRUE);
    std::vector<int> gone;
    ClearLastMarks(gone);
    Placing placing;
    for (size_t before = 0; before < changes.matchOf.size(); ++before) {
        const size_t after = changes.matchOf[before];
        if (after == SnapshotChanges::kNoMatch)
            continue;
        slots[after] = app.previousSlots[before];
        Keep(slots[after], app.incoming.records[after], app.collector.images[after], restated[after], placing);
    }
    PlaceRows(placing);
    // A vanished endpoint that the filter hid has no row to draw red: its slot is free at once.
    for (size_t before : changes.vanished) {
        const int slot = app.previousSlots[before];
        if (app.listed[slot])
            Mark(slot, kVanished);
        else
            gone.push_back(slot);
    }
    for (size_t after : changes.appeared) {
        const LPARAM slot = TakeSlot(app.incoming.records[after]);
        slots[after] = static_cast<int>(slot);
        if (!Selects(app.incoming.records[after]))
            continue;
        Mark(slot, kAppeared);
        ListSlot(slot, app.collector.images[after]);
    }
    // Taken once every slot is made: making one may move the records.
    std::vector<const ConnectionRecord*> appeared;
    for (size_t after : changes.appeared)
        appeared.push_back(app.connections.At(slots[after]));
    app.freeSlots.insert(app.freeSlots.end(), gone.begin(), gone.end());
    app.previousSlots.swap(slots);
    RestoreView(remembered);
    List().FitAddressColumns(appeared);
    if (rowsChange)
        HoldDrawing(FALSE);
    if (rowsChange)
        InvalidateRect(app.listWindow, nullptr, FALSE);
}
}

void RefreshConnections()
{
    app.live.RefreshStarted();
    const RememberedRow remembered = BeginRefresh();
    CollectConnections();
    UpdateConnections(remembered);
    EndRefresh();
    app.live.RefreshEnded();
}

void RebuildConnections()
{
    app.rowsBuilt = 0;
    RefreshConnections();
}

// Marks the refresh, remembers the view and reads the process list; the rows stay as they are until the tables are
// read.
RememberedRow BeginRefresh()
{
    app.refreshing = 1;
    const RememberedRow remembered = RememberView();
    app.processes.RefreshProcessList();
    app.shownServices = app.services;
    app.services.Read();
    ConnectionFormat::services = &app.services;
    return remembered;
}

// Reads the tables of each shown protocol, IPv4 and IPv6, the plain one whenever the owner table reported no entry,
// and notes for each table how that went: whether rows may be missing or came without their owners. The owners'
// lookups run as one batch; an owner known from an earlier refresh that still runs is not looked up again.
void CollectConnections()
{
    app.collector.BeginOwners();
    app.processes.BeginLookups();
    for (int table = 0; table < kEndpointTableCount; ++table) {
        const EndpointTable& read = kEndpointTables[table];
        app.tablesRead[table] = app.*kShown[read.protocol] ? (app.collector.*read.enumerate)() : 0;
    }
    app.processes.EndLookups();
    app.collector.EndOwners();
}

void FilterConnections()
{
    app.refreshing = 1;
    if (app.rowsBuilt) {
        app.incoming.Assign(app.previous);
        BuildRows(RememberView());
        app.previous.Swap(app.incoming);
    }
    EndRefresh();
}

int ShownRowCount()
{
    int vanished = 0;
    for (int slot : app.markedSlots)
        vanished += app.marks[slot] == kVanished;
    return List().GetItemCount() - vanished;
}

void UpdateConnections(const RememberedRow& remembered)
{
    if (app.rowsBuilt)
        UpdateRows(remembered);
    else
        BuildRows(remembered);
    app.previous.Swap(app.incoming);
}

// Brings the commands that need a row up to date and says in the caption which tables were incomplete or without
// owners.
void EndRefresh()
{
    UpdateRowCommandStates();
    UpdateCaption();
    app.refreshing = 0;
}
