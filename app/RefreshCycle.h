// The refresh cycle that rebuilds the snapshot and the list; the path splitting it names owners with is PathParts.
#pragma once
#include <windows.h>
#include "app/PathParts.h"
#include "app/ConnectionRecord.h"

void RefreshConnections();

// The endpoint of the row that was current when a refresh began; found is 0 when no row was current.
struct RememberedRow {
    int found;
    ConnectionRecord endpoint;
};

// The steps of RefreshConnections in their order, each callable alone so that it can be timed on its own.
RememberedRow BeginRefresh();                // remembers the current row's endpoint, empties snapshot, owners, rows,
                                             // images; reads the services
void CollectConnections();                   // the owner tables, else the plain ones, for TCP and UDP of both
                                             // families
void SortConnections();
void ReselectConnection(const RememberedRow& remembered);
void EndRefresh();

// Lists again the rows of the snapshot that the filter selects, without reading the tables; the current row stays
// current where it still matches.
void FilterConnections();
