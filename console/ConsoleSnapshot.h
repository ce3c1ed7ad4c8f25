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

    // Takes the snapshot as a refresh does: a new process list, then for each protocol asked for its owner table, or
    // its plain table when that reported no entry, the owners looked up in one batch and named by file name or, with
    // fullPath, by full path. Answers 1 when every table asked for was read; else 0, with unread and unreadError set.
    int Take(int tcp, int udp, int fullPath);
    // Whether a protocol's rows came from its plain table, so that none names its owner.
    int WithoutOwners(int protocol) const { return (outcome[protocol] & kTablesWithoutOwners) != 0; }

    void OnTableSize(DWORD entryCount) override;
    void OnTcpEntry(DWORD localAddress, DWORD localPort, DWORD remoteAddress, DWORD remotePort, DWORD processId,
                    DWORD state) override;
    void OnUdpEntry(DWORD localAddress, DWORD localPort, DWORD processId) override;

    std::vector<ConnectionRecord> records;   // in the tables' order, TCP first
    int unread[2] = {};                      // by protocol (kProtocolTcp, kProtocolUdp): asked for, not read
    int outcome[2] = {};                     // by protocol: what its enumeration answered, 0 when not asked for
    DWORD unreadError[2] = {};               // by protocol: the system's code for the read that failed, or 0

private:
    void ReadTables(int protocol, int asked, int (NetTableSource::*tables)());
    void Add(DWORD processId, ConnectionRecord record);
    // The owner's name, looked up once a snapshot for each process.
    const std::string& OwnerName(DWORD processId);

    ProcessInspector& processes;
    int fullPath = 0;
    std::unordered_map<DWORD, std::string> ownerNames;
};
