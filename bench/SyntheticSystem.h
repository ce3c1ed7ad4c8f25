// SyntheticSystem: made-up endpoint tables and process snapshot of a busy machine, served as the system serves them.
#pragma once
#include "net/NetTableSource.h"
#include "proc/ProcessInspector.h"
#include <set>
#include <vector>

class SyntheticSystem {
public:
    enum { kGoneProcesses = 290 };

    // Makes up the endpoints, half of them IPv6, owned mostly by the live processes and otherwise by System and by
    // processes gone.
    void Generate(int endpoints, const std::vector<DWORD>& liveProcesses);
    // Points the source's owner-table functions at these tables; the plain tables are left unbound.
    void Install(NetTableSource& source);
    // Points the inspector's process enumeration at this snapshot.
    void Install(ProcessInspector& processes);
    // Leaves the processes out of the next read of the snapshot, as processes started just after it; the reads after
    // it list them again.
    void StartAfterNextList(const std::vector<DWORD>& processes);
    // Moves the local port of every step-th row of each table to another port, or back: as many endpoints vanish and
    // as many appear.
    void ChangeEvery(int step);
    // The owner IDs of both tables, each once.
    std::set<DWORD> Owners() const;

    std::vector<BYTE> tcpTable;        // MIB_TCPTABLE_OWNER_PID as the system lays it out
    std::vector<BYTE> udpTable;        // MIB_UDPTABLE_OWNER_PID
    std::vector<BYTE> tcp6Table;       // MIB_TCP6TABLE_OWNER_PID
    std::vector<BYTE> udp6Table;       // MIB_UDP6TABLE_OWNER_PID
    std::vector<DWORD> processIds;     // the snapshot: live processes, 0, 4 and processes gone
    std::vector<DWORD> startingLater;  // missing from the next read of the snapshot
    int listReads = 0;                 // reads of the snapshot served
};
