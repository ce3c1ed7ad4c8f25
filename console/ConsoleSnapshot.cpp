// ConsoleSnapshot: the tables read owner tables first, each entry a record, each owner looked up and named once.
#include "console/ConsoleSnapshot.h"
#include "console/ConsoleText.h"
#include "app/ConnectionFormat.h"

ConsoleSnapshot::ConsoleSnapshot(ProcessInspector& processes, UINT textCodePage)
    : processes(processes), textCodePage(textCodePage)
{
}

int ConsoleSnapshot::Take(const int (&asked)[kEndpointTableCount], int pathNames)
{
    records.clear();
    if (pathNames != fullPath)
        owners.Clear();
    owners.Begin();
    fullPath = pathNames;
    processes.RefreshProcessList();
    services.Read();
    ConnectionFormat::services = &services;
    processes.BeginLookups();
    for (int table = 0; table < kEndpointTableCount; ++table)
        ReadTables(table, asked[table]);
    processes.EndLookups();
    owners.End();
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

// A table has been read since the process list: a process that it names may have started after the list.
void ConsoleSnapshot::OnTableSize(DWORD)
{
    processes.NoteTableRead();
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
        lstrcpynA(record.processName, LookUpOwner(processId).text.c_str(), MAX_PATH);
    records.push_back(record);
}

const std::wstring& ConsoleSnapshot::WholeName(DWORD processId) const
{
    static const std::wstring kNone;
    const Owner* known = owners.Known(processId);
    return known ? known->whole : kNone;
}

// Names the owner by the wide lookup, which reads every character, and by its conversion into the text code page, as
// the ANSI functions convert.
const ConsoleSnapshot::Owner& ConsoleSnapshot::LookUpOwner(DWORD processId)
{
    if (const Owner* known = owners.Find(processId, processes))
        return *known;
    wchar_t path[MAX_PATH];
    processes.GetProcessPathW(processId, path, MAX_PATH);
    const std::wstring whole = fullPath ? path : ConsoleText::FileName(path);
    const auto identity = processes.identities.find(processId);
    const ULONGLONG created = identity != processes.identities.end() ? identity->second.created : 0;
    return owners.Keep(processId, created, Owner{whole, ConsoleText::Narrow(whole, textCodePage)});
}
