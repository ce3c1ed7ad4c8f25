// ConsoleSnapshot: the network table source that reads one snapshot of the tables into records named by their owner,
// with each owner's name whole beside them.
#pragma once
#include "net/NetTableSource.h"
#include "app/ConnectionRecord.h"
#include "proc/KeptOwners.h"
#include "proc/ServiceNames.h"
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

class ConsoleSnapshot : public NetTableSource {
public:
    // The records name their owners in the text code page; the whole names are kept beside them.
    ConsoleSnapshot(ProcessInspector& processes, UINT textCodePage);

    // Takes the snapshot as a refresh does: a new process list and the services of each process, then for each of kEndpointTables asked for its owner
    // table, or its plain table when that reported no entry, the owners looked up in one batch and named by file name
    // or, with fullPath, by full path. Answers 1 when every table asked for was read, or lacked as the system lacks its
    // family; else 0, with unread and unreadError set.
    int Take(const int (&asked)[kEndpointTableCount], int fullPath);
    // Whether some table asked for was read whole, so that its rows are there.
    bool ReadAny() const
    {
        return std::any_of(std::begin(outcome), std::end(outcome), [](int read) { return (read & kTablesRead) != 0; });
    }
    // Whether a table's rows came from its plain table, so that none names its owner.
    int WithoutOwners(int table) const { return (outcome[table] & kTablesWithoutOwners) != 0; }

    // The name of the process as its records show it, every character of it; empty where it has none.
    const std::wstring& WholeName(DWORD processId) const;

    void OnTableSize(DWORD entryCount) override;
    void OnTcpEntry(const TableEntry& entry) override;
    void OnUdpEntry(const TableEntry& entry) override;

    std::vector<ConnectionRecord> records;           // in the tables' order
    int unread[kEndpointTableCount] = {};            // by table of kEndpointTables: asked for, not read
    int outcome[kEndpointTableCount] = {};           // by table: what its enumeration answered, 0 when not asked for
    DWORD unreadError[kEndpointTableCount] = {};     // by table: the system's code for the read that failed, or 0
    ServiceNames services;                           // by process: the services it hosts, which the rows format

private:
    void ReadTables(int table, int asked);
    void Add(DWORD processId, ConnectionRecord record);
    // An owner's name, whole and in the text code page.
    struct Owner {
        std::wstring whole;
        std::string text;
    };

    // The owner, looked up once for each process while it runs.
    const Owner& LookUpOwner(DWORD processId);

    ProcessInspector& processes;
    UINT textCodePage;
    int fullPath = 0;
    KeptOwners<Owner> owners;
};
