// ConnectionCollector: the network table source that turns every table entry into a record and a list row.
#pragma once
#include "net/NetTableSource.h"
#include "app/ConnectionRecord.h"
#include <shellapi.h>
#include <string>
#include <unordered_map>

class ConnectionCollector : public NetTableSource {
public:
    using ExtractAssociatedIconFn = decltype(&::ExtractAssociatedIconA);

    // What one refresh learned about an owner: the name its rows show and its executable's row image, or -1.
    struct Owner {
        char name[MAX_PATH];
        int image;
    };

    ConnectionCollector();
    void OnTableSize(DWORD entryCount) override;
    void OnTcpEntry(const TableEntry& entry) override;
    void OnUdpEntry(const TableEntry& entry) override;
    void AddConnectionRow(DWORD processId, ConnectionRecord* record);
    // Forgets the owners and executables of the previous refresh, whose row images are gone.
    void ForgetOwners();
    const Owner& LookUpOwner(DWORD processId);
    int ImageOfExecutable(const char* path);
    HICON ExtractOwnerIcon(const char* path);

    ExtractAssociatedIconFn extractAssociatedIcon;
    std::unordered_map<DWORD, Owner> owners;              // this refresh's owners by process ID
    std::unordered_map<std::string, int> executableImages;  // this refresh's row image of each executable path
};
