// ConsoleSnapshot: the tables read owner tables first, each entry a record, each owner looked up and named once.
#include "console/ConsoleSnapshot.h"
#include "app/PathParts.h"
#include <algorithm>
#include <iterator>

ConsoleSnapshot::ConsoleSnapshot(ProcessInspector& processes) : processes(processes)
{
}

int ConsoleSnapshot::Take(const int (&asked)[kEndpointTableCount], int pathNames)
{
    records.clear();
    ownerNames.clear();
    fullPath = pathNames;
    processes.RefreshProcessList();
    processes.BeginLookups();
    for (int table = 0; table < kEndpointTableCount; ++table)
        ReadTables(table, asked[table]);
    processes.EndLookups();
    return std::none_of(std::begin(unread), std::end(unread), [](int tableUnread) { return tableUnread != 0; });
}

// Reads one of kEndpointTables where asked for, and notes how that went: unread, and why, or read without owners. A
// table of a family the system lacks, which no function reads, is not unread.
void ConsoleSnapshot::ReadTables(int table, int asked)
{
    outcome[table] = asked ? (this->*kEndpointTables[table].enumerate)() : 0;
    const bool absent = kEndpointTables[table].optional && !(outcome[table] & kTablesFailed);
    unread[table] = asked && !(outcome[table] & kTablesRead) && !absent;
    unreadError[table] = unread[table] ? readError : 0;
}

void ConsoleSnapshot::OnTcpEntry(const TableEntry& entry)
{
    Add(entry.processId, RecordOf(kProtocolTcp, entry));
}

void ConsoleSnapshot::OnUdpEntry(const TableEntry& entry)
{
    Add(entry.processId, RecordOf(kProtocolUdp, entry));
}

// Completes the record with its owner, whose name stays empty where the table names none, and keeps it.
void ConsoleSnapshot::Add(DWORD processId, ConnectionRecord record)
{
    record.processId = processId;
    if (processId != 0xFFFFFFFF)
        lstrcpynA(record.processName, OwnerName(processId).c_str(), MAX_PATH);
    records.push_back(record);
}

const std::string& ConsoleSnapshot::OwnerName(DWORD processId)
{
    auto known = ownerNames.find(processId);
    if (known != ownerNames.end())
        return known->second;
    char path[MAX_PATH];
    processes.GetProcessPath(processId, path, MAX_PATH);
    char name[MAX_PATH];
    NameOwner(path, fullPath, name);
    return ownerNames.emplace(processId, name).first->second;
}
