// The refresh cycle that rebuilds the snapshot and the list, and the path splitting it uses for process names.
#pragma once

void RefreshConnections();
void SplitPath(const char* path, char* drive, char* directory, char* fileName, char* extension);
void MakePath(char* result, const char* drive, const char* directory, const char* fileName, const char* extension);
