// PathParts: _splitpath and _makepath within the fixed part limits, and an owner's name made of its path.
#include "app/PathParts.h"
#include <cstdlib>

namespace {
// Copies a path part if it is given; an absent part stays absent.
const char* CopyPart(char* target, const char* part, int limit)
{
    if (!part)
        return nullptr;
    lstrcpynA(target, part, limit);
    return target;
}

// A null output is skipped, so callers can ask for some parts only; a longer part is cut to limit
// - 1 characters.
void CopyOutput(char* output, const char* part, int limit)
{
    if (output)
        lstrcpynA(output, part, limit);
}
}

void SplitPath(const char* path, char* drive, char* directory, char* fileName, char* extension)
{
    if (!path)
        return;
    char work[MAX_PATH];
    char parts[4][MAX_PATH];
    // Cutting the path to 259 characters first means no part can overrun its MAX_PATH buffer in
    // _splitpath.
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
    // _makepath may add a backslash and a dot: at most 2 + 255 + 1 + 255 + 1 + 255 characters plus
    // the null, 770 of these 772.
    char joined[3 + 256 + 256 + 256 + 1];
    _makepath(joined, CopyPart(parts[0], drive, 3), CopyPart(parts[1], directory, 256),
              CopyPart(parts[2], fileName, 256), CopyPart(parts[3], extension, 256));
    lstrcpynA(result, joined, MAX_PATH);
}

void NameOwner(const char* path, int fullPath, char* name)
{
    if (fullPath) {
        lstrcpynA(name, path, MAX_PATH);
        return;
    }
    char fileName[256];
    char extension[256];
    // For C:\Tools\app.exe this yields "app" and ".exe", which MakePath joins without drive or
    // directory into app.exe.
    SplitPath(path, nullptr, nullptr, fileName, extension);
    MakePath(name, nullptr, nullptr, fileName, extension);
}
