// ConnectionCollector: the network table source that turns every table entry into a record and a list row.
#pragma once
#include "net/NetTableSource.h"
#include "app/ConnectionRecord.h"
#include "proc/KeptOwners.h"
#include <shellapi.h>
#include <shlobj.h>
#include <string>
#include <unordered_map>
#include <vector>

class ConnectionCollector : public NetTableSource {
public:
    using ExtractAssociatedIconFn = decltype(&::ExtractAssociatedIconA);
    // The file's own icon at a size; bound by name from shell32, which has it from Windows 2000 on.
    using DefExtractIconFn = decltype(&::SHDefExtractIconA);

    // What was learned about an owner: the path it was looked up by (a fixed or listed name where it has no path,
    // empty where none), the name its rows show, its executable's row image (or -1), whether its path names a file (the
    // idle and system processes, an unnamed process and a bare name of the process list do not) and what tells it
    // from a later process of its ID.
    struct Owner {
        char path[MAX_PATH];
        char name[MAX_PATH];
        int image;
        bool hasFile;
        ProcessInspector::Identity identity;
    };

    ConnectionCollector();
    // Binds the shell's icon function; calls none of it.
    void BindShell();
    void OnTableSize(DWORD entryCount) override;
    void OnTcpEntry(const TableEntry& entry) override;
    void OnUdpEntry(const TableEntry& entry) override;
    // Completes the record with its owner and appends it to the refresh's records, its row image beside it.
    void AddRecord(DWORD processId, ConnectionRecord* record);
    // A refresh begins to read: the records and images of the last one go; its owners stay until EndOwners.
    void BeginOwners();
    // Forgets the owners that this refresh found no row of.
    void EndOwners();
    // Forgets every owner, so that each is named again (the path toggle changes how).
    void ForgetOwners();
    const Owner& LookUpOwner(DWORD processId);
    // Whether the owner of that process ID, as the last refresh knew it, has a file.
    bool HasFile(DWORD processId) const;
    // The path the owner of that process ID was looked up by, as the last refresh knew it; empty where none was found.
    const char* PathOf(DWORD processId) const;
    int ImageOfExecutable(const char* path);
    int PutIcon(HIMAGELIST images, int index, const char* path);
    // Takes every executable's row image of this refresh again into images, at that list's size and at the index its
    // rows carry, as when the window's DPI changes.
    void RedrawImages(HIMAGELIST images);
    HICON ExtractOwnerIcon(const char* path, int size);

    ExtractAssociatedIconFn extractAssociatedIcon;
    DefExtractIconFn defExtractIcon = nullptr;
    KeptOwners<Owner> owners;
    std::unordered_map<std::string, int> executableImages;  // the row image of each executable path
    std::vector<int> images;    // by position in the refresh's records: its row image, or -1
};
