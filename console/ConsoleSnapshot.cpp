// ConsoleSnapshot: the tables read owner tables first, each entry a record, each owner looked up and named once.
#include "console/ConsoleSnapshot.h"
#include "app/PathParts.h"

ConsoleSnapshot::ConsoleSnapshot(ProcessInspector& processes) : processes(processes)
{
}

int ConsoleSnapshot::Take(int tcp, int udp, int pathNames)
{
    records.clear();
    ownerNames.clear();
    fullPath = pathNames;
    processes.RefreshProcessList();
    processes.BeginLookups();
    outcome[kProtocolTcp] = tcp ? EnumTcpTables() : 0;
    outcome[kProtocolUdp] = udp ? EnumUdpTables() : 0;
    processes.EndLookups();
    unread[kProtocolTcp] = tcp && !(outcome[kProtocolTcp] & kTablesRead);
    unread[kProtocolUdp] = udp && !(outcome[kProtocolUdp] & kTablesRead);
    return !unread[kProtocolTcp] && !unread[kProtocolUdp];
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
