// ConnectionCollector: the network table source that turns every table entry into a record and a list row.
#pragma once
#include "net/NetTableSource.h"
#include "app/ConnectionRecord.h"
#include <shellapi.h>
#include <shlobj.h>
#include <string>
#include <unordered_map>

class ConnectionCollector : public NetTableSource {
public:
    using ExtractAssociatedIconFn = decltype(&::ExtractAssociatedIconA);
    // The file's own icon at a size; bound by name from shell32, which has it from Windows 2000 on.
    using DefExtractIconFn = decltype(&::SHDefExtractIconA);

    // What one refresh learned about an owner: the path it was looked up by (a fixed or listed name where it has no
    // path, empty where none), the name its rows show, its executable's row image, or -1, and whether its path names a
    // file (the idle and system processes, an unnamed process and a bare name of the process list do not).
    struct Owner {
        char path[MAX_PATH];
        char name[MAX_PATH];
        int image;
        bool hasFile;
    };

    ConnectionCollector();
    // Binds the shell's icon function; calls none of it.
    void BindShell();
    void OnTableSize(DWORD entryCount) override;
    void OnTcpEntry(const TableEntry& entry) override;
    void OnUdpEntry(const TableEntry& entry) override;
    void AddConnectionRow(DWORD processId, ConnectionRecord* record);
    // Inserts the row of the snapshot's record at the index, with its owner's image, where the filter shows it.
    void ListRow(int index);
    // Forgets the owners and executables of the previous refresh, whose row images are gone.
    void ForgetOwners();
    const Owner& LookUpOwner(DWORD processId);
    // Whether this refresh found a file for the owner of that process ID.
    bool HasFile(DWORD processId) const;
    // The path this refresh looked the owner of that process ID up by; empty where it found none.
    const char* PathOf(DWORD processId) const;
    int ImageOfExecutable(const char* path);
    int PutIcon(HIMAGELIST images, int index, const char* path);
    // Takes every executable's row image of this refresh again into images, at that list's size and at the index its
    // rows carry, as when the window's DPI changes.
    void RedrawImages(HIMAGELIST images);
    HICON ExtractOwnerIcon(const char* path, int size);

    ExtractAssociatedIconFn extractAssociatedIcon;
    DefExtractIconFn defExtractIcon = nullptr;
    std::unordered_map<DWORD, Owner> owners;              // this refresh's owners by process ID
    std::unordered_map<std::string, int> executableImages;  // this refresh's row image of each executable path
};
