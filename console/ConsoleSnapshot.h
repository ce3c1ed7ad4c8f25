// ConsoleSnapshot: the network table source that reads one snapshot of the tables into records named by their owner,
// with each owner's name whole beside them.
#pragma once
#include "net/NetTableSource.h"
#include "app/ConnectionRecord.h"
#include "proc/ProcessInspector.h"
#include <string>
#include <unordered_map>
#include <vector>

class ConsoleSnapshot : public NetTableSource {
public:
    // The records name their owners in the text code page; the whole names are kept beside them.
    ConsoleSnapshot(ProcessInspector& processes, UINT textCodePage);

    // Takes the snapshot as a refresh does: a new process list, then for each protocol asked for its owner table, or
    // its plain table when that reported no entry, the owners looked up in one batch and named by file name or, with
    // fullPath, by full path. Answers 1 when every table asked for was read; else 0, with unread and unreadError set.
    int Take(int tcp, int udp, int fullPath);
    // Whether a protocol's rows came from its plain table, so that none names its owner.
    int WithoutOwners(int protocol) const { return (outcome[protocol] & kTablesWithoutOwners) != 0; }
    // The name of the process as its records show it, every character of it; empty where it has none.
    const std::wstring& WholeName(DWORD processId) const;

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
    // An owner's name, whole and in the text code page.
    struct Owner {
        std::wstring whole;
        std::string text;
    };

    // The owner, looked up once a snapshot for each process.
    const Owner& LookUpOwner(DWORD processId);

    ProcessInspector& processes;
    UINT textCodePage;
    int fullPath = 0;
    std::unordered_map<DWORD, Owner> owners;
};
