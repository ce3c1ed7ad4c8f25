// PathParts: paths split into and joined from their parts, and the name that an owner's rows show.
#pragma once
#include <windows.h>

void SplitPath(const char* path, char* drive, char* directory, char* fileName, char* extension);
void MakePath(char* result, const char* drive, const char* directory, const char* fileName, const char* extension);
// Writes into name (MAX_PATH characters) what the rows of the executable at the path show: the full path, or its
// file name and extension only.
void NameOwner(const char* path, int fullPath, char* name);
