// ConsoleSnapshot: the tables read owner tables first, each entry a record, each owner looked up and named once.
#include "console/ConsoleSnapshot.h"
#include "console/ConsoleText.h"

ConsoleSnapshot::ConsoleSnapshot(ProcessInspector& processes, UINT textCodePage)
    : processes(processes), textCodePage(textCodePage)
{
}

int ConsoleSnapshot::Take(int tcp, int udp, int pathNames)
{
    records.clear();
    owners.clear();
    fullPath = pathNames;
    processes.RefreshProcessList();
    processes.BeginLookups();
    ReadTables(kProtocolTcp, tcp, &NetTableSource::EnumTcpTables);
    ReadTables(kProtocolUdp, udp, &NetTableSource::EnumUdpTables);
    processes.EndLookups();
    return !unread[kProtocolTcp] && !unread[kProtocolUdp];
}

// Reads one protocol's tables where asked for, and notes how that went: unread, and why, or read without owners.
void ConsoleSnapshot::ReadTables(int protocol, int asked, int (NetTableSource::*tables)())
{
    outcome[protocol] = asked ? (this->*tables)() : 0;
    unread[protocol] = asked && !(outcome[protocol] & kTablesRead);
    unreadError[protocol] = unread[protocol] ? readError : 0;
}

// A table has been read since the process list: a process that it names may have started after the list.
void ConsoleSnapshot::OnTableSize(DWORD)
{
    processes.NoteTableRead();
}

void ConsoleSnapshot::OnTcpEntry(DWORD localAddress, DWORD localPort, DWORD remoteAddress, DWORD remotePort,
                                 DWORD processId, DWORD state)
{
    Add(processId, TcpRecord(localAddress, localPort, remoteAddress, remotePort, state));
}

void ConsoleSnapshot::OnUdpEntry(DWORD localAddress, DWORD localPort, DWORD processId)
{
    Add(processId, UdpRecord(localAddress, localPort));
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
    auto known = owners.find(processId);
    return known != owners.end() ? known->second.whole : kNone;
}

// Names the owner by the wide lookup, which reads every character, and by its conversion into the text code page, as
// the ANSI functions convert.
const ConsoleSnapshot::Owner& ConsoleSnapshot::LookUpOwner(DWORD processId)
{
    auto known = owners.find(processId);
    if (known != owners.end())
        return known->second;
    wchar_t path[MAX_PATH];
    processes.GetProcessPathW(processId, path, MAX_PATH);
    const std::wstring whole = fullPath ? path : ConsoleText::FileName(path);
    return owners.emplace(processId, Owner{whole, ConsoleText::Narrow(whole, textCodePage)}).first->second;
}
