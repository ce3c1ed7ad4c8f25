// The refresh cycle that rebuilds the snapshot and the list; the path splitting it names owners with is PathParts.
#pragma once
#include <windows.h>
#include "app/PathParts.h"

void RefreshConnections();

// The steps of RefreshConnections in their order, each callable alone so that it can be timed on its own.
LPARAM BeginRefresh();                       // remembers the current record index, empties snapshot, owners, rows,
                                             // images
void CollectConnections();                   // the owner tables, else the plain ones, for TCP and UDP
void SortConnections();
void ReselectConnection(LPARAM remembered);
void EndRefresh();
