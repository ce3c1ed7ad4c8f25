// ConnectionCollector: records from table entries with their owner's name and icon, looked up once a refresh, as rows.
#include "app/ConnectionCollector.h"
#include "app/AppState.h"
#include "app/PathParts.h"
#include "app/ShellPath.h"
#include "proc/EntryPoint.h"
#include <shellapi.h>
#include <climits>

namespace {
// The side of an image list's pictures; the design's small icon where there is no list.
int PictureSize(HIMAGELIST images)
{
    int width = 16;
    int height = 16;
    if (images)
        ImageList_GetIconSize(images, &width, &height);
    return width;
}
}

ConnectionCollector::ConnectionCollector() : extractAssociatedIcon(ExtractAssociatedIconA)
{
}

void ConnectionCollector::BindShell()
{
    BindEntryPoint(GetModuleHandleA("shell32"), "SHDefExtractIconA", defExtractIcon);
}

// Sizes the snapshot once for the table about to be walked, so that its entries append without growing it, and tells
// the process inspector that a table has been read since its list.
void ConnectionCollector::OnTableSize(DWORD entryCount)
{
    if (entryCount <= static_cast<DWORD>(INT_MAX - app.incoming.count))
        app.incoming.Reserve(app.incoming.count + static_cast<int>(entryCount));
    app.processes.NoteTableRead();
}

void ConnectionCollector::OnTcpEntry(const TableEntry& entry)
{
    ConnectionRecord record = RecordOf(kProtocolTcp, entry);
    AddRecord(entry.processId, &record);
}

void ConnectionCollector::OnUdpEntry(const TableEntry& entry)
{
    ConnectionRecord record = RecordOf(kProtocolUdp, entry);
    AddRecord(entry.processId, &record);
}

// Completes the record with its owner and appends it to the refresh's records, its row image beside it.
void ConnectionCollector::AddRecord(DWORD processId, ConnectionRecord* record)
{
    int image = -1;
    record->processId = processId;
    record->processName[0] = '\0';
    if (processId != 0xFFFFFFFF) {
        const Owner& owner = LookUpOwner(processId);
        lstrcpynA(record->processName, owner.name, MAX_PATH);
        image = owner.image;
    }
    app.incoming.Append(*record);
    images.push_back(image);
}

void ConnectionCollector::BeginOwners()
{
    app.incoming.count = 0;
    images.clear();
    owners.Begin();
}

void ConnectionCollector::EndOwners()
{
    owners.End();
}

void ConnectionCollector::ForgetOwners()
{
    owners.Clear();
}

// The owner as this refresh knows it. The first row of a process in a refresh finds it known from an earlier refresh
// while it runs, and hands the process inspector back what tells it apart; else it looks up its path, names it and
// finds its image.
const ConnectionCollector::Owner& ConnectionCollector::LookUpOwner(DWORD processId)
{
    if (const Owner* known = owners.Find(processId, app.processes)) {
        app.processes.identities.try_emplace(processId, known->identity);
        return *known;
    }
    Owner owner = {};
    char file[MAX_PATH];
    int found = app.processes.GetProcessPath(processId, owner.path, MAX_PATH, file);
    NameOwner(owner.path, app.showFullPath, owner.name);
    // A process that was not found, the idle and system processes and a bare name of the process list have no file
    // to take an icon from; the icon comes from the path that names the file, which may be its short path.
    owner.hasFile = found && ShellPath::IsFile(file);
    owner.image = owner.hasFile ? ImageOfExecutable(file) : -1;
    const auto identity = app.processes.identities.find(processId);
    owner.identity = identity != app.processes.identities.end() ? identity->second : ProcessInspector::Identity();
    return owners.Keep(processId, owner.identity.created, owner);
}

bool ConnectionCollector::HasFile(DWORD processId) const
{
    const Owner* known = owners.Known(processId);
    return known && known->hasFile;
}

const char* ConnectionCollector::PathOf(DWORD processId) const
{
    const Owner* known = owners.Known(processId);
    return known ? known->path : "";
}

// Puts the icon of the executable at the path into images at the index, or appends it for -1; answers the image's
// index, -1 when the executable has no icon or the list refused it.
int ConnectionCollector::PutIcon(HIMAGELIST images, int index, const char* path)
{
    HICON icon = ExtractOwnerIcon(path, PictureSize(images));
    if (!icon)
        return -1;
    const int image = ImageList_ReplaceIcon(images, index, icon);
    DestroyIcon(icon);
    return image;
}

// The row image of the executable, added the first time a row of it arrives; -1 when it has no icon.
int ConnectionCollector::ImageOfExecutable(const char* path)
{
    auto known = executableImages.find(path);
    if (known != executableImages.end())
        return known->second;
    const int image = PutIcon(app.rowImages, -1, path);
    executableImages.emplace(path, image);
    return image;
}

void ConnectionCollector::RedrawImages(HIMAGELIST images)
{
    for (const auto& executable : executableImages) {
        if (executable.second >= 0)
            PutIcon(images, executable.second, executable.first.c_str());
    }
}

// The icon of the executable at the path, size pixels square: the file's own image of that size, or the nearest it
// has, where the shell can take it so; otherwise the shell's icon for the file (for a file without an icon, that of
// its type), which the image list fits to its size. Null when there is none.
HICON ConnectionCollector::ExtractOwnerIcon(const char* path, int size)
{
    char iconPath[MAX_PATH];   // the shell may write into it
    ShellPath::Map(path, iconPath, MAX_PATH);
    HICON icon = nullptr;
    if (defExtractIcon && defExtractIcon(iconPath, 0, 0, nullptr, &icon, MAKELONG(size, size)) == S_OK && icon)
        return icon;
    WORD iconIndex = 0;
    return extractAssociatedIcon(app.instance, iconPath, &iconIndex);
}
