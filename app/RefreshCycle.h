// The refresh cycle that rebuilds the snapshot and the list, and the path splitting it uses for process names.
#pragma once
#include <windows.h>
#include "app/ConnectionRecord.h"

void RefreshConnections();

// The endpoint of the row that was current when a refresh began; found is 0 when no row was current.
struct RememberedRow {
    int found;
    ConnectionRecord endpoint;
};

// The steps of RefreshConnections in their order, each callable alone so that it can be timed on its own.
RememberedRow BeginRefresh();                // remembers the current row's endpoint, empties snapshot, owners, rows,
                                             // images
void CollectConnections();                   // the owner tables, else the plain ones, for TCP and UDP
void SortConnections();
void ReselectConnection(const RememberedRow& remembered);
void EndRefresh();
void SplitPath(const char* path, char* drive, char* directory, char* fileName, char* extension);
void MakePath(char* result, const char* drive, const char* directory, const char* fileName, const char* extension);
