// The refresh cycle that rebuilds the snapshot and the list, and the path splitting it uses for process names.
#pragma once
#include <windows.h>

void RefreshConnections();

// The steps of RefreshConnections in their order, each callable alone so that it can be timed on its own.
LPARAM BeginRefresh();                       // remembers the current record index, empties snapshot, owners, rows,
                                             // images
void CollectConnections();                   // the owner tables, else the plain ones, for TCP and UDP
void SortConnections();
void ReselectConnection(LPARAM remembered);
void EndRefresh();
void SplitPath(const char* path, char* drive, char* directory, char* fileName, char* extension);
void MakePath(char* result, const char* drive, const char* directory, const char* fileName, const char* extension);
