// ConsoleSnapshot: the network table source that reads one snapshot of the tables into records named by their owner.
#pragma once
#include "net/NetTableSource.h"
#include "app/ConnectionRecord.h"
#include "proc/ProcessInspector.h"
#include <string>
#include <unordered_map>
#include <vector>

class ConsoleSnapshot : public NetTableSource {
public:
    explicit ConsoleSnapshot(ProcessInspector& processes);

    // Takes the snapshot as a refresh does: a new process list, then for each of kEndpointTables asked for its owner
    // table, or its plain table when that reported no entry, the owners looked up in one batch and named by file name
    // or, with fullPath, by full path. Answers 1 when every table asked for was read, or lacked as the system lacks its
    // family; else 0, with unread and unreadError set.
    int Take(const int (&asked)[kEndpointTableCount], int fullPath);
    // Whether a table's rows came from its plain table, so that none names its owner.
    int WithoutOwners(int table) const { return (outcome[table] & kTablesWithoutOwners) != 0; }

    void OnTcpEntry(const TableEntry& entry) override;
    void OnUdpEntry(const TableEntry& entry) override;

    std::vector<ConnectionRecord> records;           // in the tables' order
    int unread[kEndpointTableCount] = {};            // by table of kEndpointTables: asked for, not read
    int outcome[kEndpointTableCount] = {};           // by table: what its enumeration answered, 0 when not asked for
    DWORD unreadError[kEndpointTableCount] = {};     // by table: the system's code for the read that failed, or 0

private:
    void ReadTables(int table, int asked);
    void Add(DWORD processId, ConnectionRecord record);
    // The owner's name, looked up once a snapshot for each process.
    const std::string& OwnerName(DWORD processId);

    ProcessInspector& processes;
    int fullPath = 0;
    std::unordered_map<DWORD, std::string> ownerNames;
};
