// The refresh cycle: fresh tables compared with the last refresh's, the list updated in place and its changes marked;
// the path splitting it names owners with is PathParts.
#pragma once
#include <windows.h>
#include "app/PathParts.h"
#include "app/ConnectionRecord.h"

void RefreshConnections();
// The next refresh lists afresh what the toggles show, marking nothing, as the first one does.
void RebuildConnections();

// What a refresh keeps of the view: the current row's endpoint and slot, and the slot of the top row.
struct RememberedRow {
    int found;
    ConnectionRecord endpoint;
    LPARAM slot;
    LPARAM topSlot;
    int position;       // where the current row and the top row were
    int topPosition;
};

// The steps of RefreshConnections in their order, each callable alone so that it can be timed on its own.
RememberedRow BeginRefresh();                // remembers the view, reads the process list and the services
void CollectConnections();                   // the owner tables, else the plain ones, for TCP and UDP of both
                                             // families, into the refresh's records
void UpdateConnections(const RememberedRow& remembered);  // the list built or updated in place, its changes marked
void EndRefresh();

// Lists again the rows of the snapshot that the filter selects, without reading the tables, marking nothing; the
// current row stays current where it still matches.
void FilterConnections();
// The rows listed, less those listed only because they vanished.
int ShownRowCount();
