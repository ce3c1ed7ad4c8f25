// SyntheticSystem: a fixed-seed mix of TCP and UDP endpoints and their owners, laid out and served like IP Helper's.
#include "bench/SyntheticSystem.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <tuple>

namespace {
// One kind of endpoint and its share of the table in percent; state 0 stands for a UDP endpoint.
struct EndpointKind {
    int share;
    DWORD state;
    bool ownedByIdle;   // time-wait connections belong to the idle process, as Windows reports them
};
const EndpointKind kEndpointMix[] = {
    {45, MIB_TCP_STATE_ESTAB, false},      {20, MIB_TCP_STATE_TIME_WAIT, true},
    {6, MIB_TCP_STATE_LISTEN, false},      {4, MIB_TCP_STATE_CLOSE_WAIT, false},
    {2, MIB_TCP_STATE_SYN_SENT, false},    {2, MIB_TCP_STATE_FIN_WAIT2, false},
    {1, MIB_TCP_STATE_LAST_ACK, false},    {20, 0, false},
};

// Who owns the endpoints that are not in time-wait, in percent.
enum OwnerGroup { kLiveProcess, kSystemProcess, kGoneProcess };
struct OwnerShare {
    int share;
    OwnerGroup group;
};
const OwnerShare kOwnerMix[] = {{85, kLiveProcess}, {5, kSystemProcess}, {10, kGoneProcess}};

const WORD kRemotePorts[] = {443, 443, 443, 80, 22, 993, 5223, 8080};
const DWORD kFirstGoneProcessId = 0x10000;

SyntheticSystem* served = nullptr;

// Picks a row of a table of shares (out of 100).
template <typename Share, size_t count>
const Share& Pick(const Share (&table)[count], std::mt19937& random)
{
    int roll = static_cast<int>(random() % 100);
    for (const Share& row : table) {
        if (roll < row.share)
            return row;
        roll -= row.share;
    }
    return table[count - 1];
}

DWORD NetworkAddress(BYTE a, BYTE b, BYTE c, BYTE d)
{
    const BYTE octets[4] = {a, b, c, d};
    DWORD address;
    std::memcpy(&address, octets, sizeof(address));
    return address;
}

// An IPv6 address as its sixteen bytes in network order, for a sort key.
typedef std::array<BYTE, 16> Ipv6Bytes;

Ipv6Bytes BytesOf(const UCHAR (&address)[16])
{
    Ipv6Bytes bytes;
    std::memcpy(bytes.data(), address, bytes.size());
    return bytes;
}

// The order of the system's sorted tables: local address and port, then remote address and port, host order.
auto SortKey(const MIB_TCPROW_OWNER_PID& row)
{
    return std::make_tuple(ntohl(row.dwLocalAddr), ntohs(LOWORD(row.dwLocalPort)), ntohl(row.dwRemoteAddr),
                           ntohs(LOWORD(row.dwRemotePort)));
}

auto SortKey(const MIB_UDPROW_OWNER_PID& row)
{
    return std::make_tuple(ntohl(row.dwLocalAddr), ntohs(LOWORD(row.dwLocalPort)));
}

auto SortKey(const MIB_TCP6ROW_OWNER_PID& row)
{
    return std::make_tuple(BytesOf(row.ucLocalAddr), ntohs(LOWORD(row.dwLocalPort)), BytesOf(row.ucRemoteAddr),
                           ntohs(LOWORD(row.dwRemotePort)));
}

auto SortKey(const MIB_UDP6ROW_OWNER_PID& row)
{
    return std::make_tuple(BytesOf(row.ucLocalAddr), ntohs(LOWORD(row.dwLocalPort)));
}

// Sorts the rows as the system does and lays them out behind a 32-bit count.
template <typename Row>
std::vector<BYTE> SortedTable(std::vector<Row> rows)
{
    std::sort(rows.begin(), rows.end(), [](const Row& p, const Row& q) { return SortKey(p) < SortKey(q); });
    std::vector<BYTE> bytes(sizeof(DWORD) + rows.size() * sizeof(Row));
    DWORD count = static_cast<DWORD>(rows.size());
    std::memcpy(bytes.data(), &count, sizeof(count));
    if (!rows.empty())
        std::memcpy(bytes.data() + sizeof(DWORD), rows.data(), rows.size() * sizeof(Row));
    return bytes;
}

// An owner from the group: a live process, System, or a process of the snapshot that is gone.
DWORD PickOwner(OwnerGroup group, const std::vector<DWORD>& live, const std::vector<DWORD>& gone, std::mt19937& random)
{
    switch (group) {
    case kLiveProcess: return live[random() % live.size()];
    case kGoneProcess: return gone[random() % gone.size()];
    case kSystemProcess: break;
    }
    return 4;
}

WORD RemotePort(std::mt19937& random)
{
    return htons(kRemotePorts[random() % (sizeof(kRemotePorts) / sizeof(kRemotePorts[0]))]);
}

MIB_TCPROW_OWNER_PID TcpRow(DWORD state, DWORD owner, std::mt19937& random)
{
    if (state == MIB_TCP_STATE_LISTEN)
        return {state, NetworkAddress(0, 0, 0, 0), htons(static_cast<WORD>(1024 + random() % 8000)), 0, 0, owner};
    DWORD remote = NetworkAddress(static_cast<BYTE>(1 + random() % 223), static_cast<BYTE>(random()),
                                  static_cast<BYTE>(random()), static_cast<BYTE>(1 + random() % 254));
    return {state, NetworkAddress(192, 168, 1, 20), htons(static_cast<WORD>(49152 + random() % 16384)), remote,
            RemotePort(random), owner};
}

MIB_UDPROW_OWNER_PID UdpRow(DWORD owner, std::mt19937& random)
{
    DWORD local = random() % 2 ? NetworkAddress(0, 0, 0, 0) : NetworkAddress(192, 168, 1, 20);
    return {local, htons(static_cast<WORD>(1024 + random() % 64000)), owner};
}

// This machine's global IPv6 address, 2001:db8:1::20 (the documentation prefix), and its link-local one, fe80::20 in
// zone 12.
const UCHAR kGlobalAddress[16] = {0x20, 0x01, 0x0D, 0xB8, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20};
const UCHAR kLinkLocalAddress[16] = {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20};
const DWORD kLinkLocalZone = 12;

// A remote IPv6 peer: 2001:db8 and random groups, most of them full, as global addresses read.
void RandomPeer(UCHAR (&address)[16], std::mt19937& random)
{
    address[0] = 0x20;
    address[1] = 0x01;
    address[2] = 0x0D;
    address[3] = 0xB8;
    for (int at = 4; at < 16; ++at)
        address[at] = static_cast<BYTE>(random());
}

MIB_TCP6ROW_OWNER_PID Tcp6Row(DWORD state, DWORD owner, std::mt19937& random)
{
    MIB_TCP6ROW_OWNER_PID row = {};
    row.dwState = state;
    row.dwOwningPid = owner;
    if (state == MIB_TCP_STATE_LISTEN) {
        row.dwLocalPort = htons(static_cast<WORD>(1024 + random() % 8000));
        return row;
    }
    std::memcpy(row.ucLocalAddr, kGlobalAddress, sizeof(row.ucLocalAddr));
    row.dwLocalPort = htons(static_cast<WORD>(49152 + random() % 16384));
    RandomPeer(row.ucRemoteAddr, random);
    row.dwRemotePort = RemotePort(random);
    return row;
}

// On ::, the global address or, now and then, the link-local one.
MIB_UDP6ROW_OWNER_PID Udp6Row(DWORD owner, std::mt19937& random)
{
    MIB_UDP6ROW_OWNER_PID row = {};
    const unsigned where = random() % 8;
    if (where == 0) {
        std::memcpy(row.ucLocalAddr, kLinkLocalAddress, sizeof(row.ucLocalAddr));
        row.dwLocalScopeId = kLinkLocalZone;
    } else if (where < 4) {
        std::memcpy(row.ucLocalAddr, kGlobalAddress, sizeof(row.ucLocalAddr));
    }
    row.dwLocalPort = htons(static_cast<WORD>(1024 + random() % 64000));
    row.dwOwningPid = owner;
    return row;
}

DWORD ServeTable(const std::vector<BYTE>& bytes, PVOID* table, HANDLE heap, DWORD flags)
{
    *table = HeapAlloc(heap, flags, bytes.size());
    if (!*table)
        return ERROR_NOT_ENOUGH_MEMORY;
    std::memcpy(*table, bytes.data(), bytes.size());
    return NO_ERROR;
}

// The owner-reporting table functions: a copy of the family's table on the caller's heap, as the system allocates it.
DWORD WINAPI ServeTcpTable(PVOID* table, BOOL, HANDLE heap, DWORD flags, DWORD family)
{
    return ServeTable(family == AF_INET6 ? served->tcp6Table : served->tcpTable, table, heap, flags);
}

DWORD WINAPI ServeUdpTable(PVOID* table, BOOL, HANDLE heap, DWORD flags, DWORD family)
{
    return ServeTable(family == AF_INET6 ? served->udp6Table : served->udpTable, table, heap, flags);
}

// Adds the owner IDs of a table laid out as the system lays it out.
template <typename Table>
void AddOwners(const std::vector<BYTE>& bytes, std::set<DWORD>& owners)
{
    const Table* table = reinterpret_cast<const Table*>(bytes.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
        owners.insert(table->table[i].dwOwningPid);
}

// The snapshot, without the processes that start after this read.
BOOL WINAPI ServeProcessIds(DWORD* ids, DWORD bytes, DWORD* bytesReturned)
{
    ++served->listReads;
    std::vector<DWORD> listed;
    for (DWORD processId : served->processIds) {
        const std::vector<DWORD>& later = served->startingLater;
        if (std::find(later.begin(), later.end(), processId) == later.end())
            listed.push_back(processId);
    }
    served->startingLater.clear();
    DWORD count = static_cast<DWORD>(std::min<size_t>(listed.size(), bytes / sizeof(DWORD)));
    std::memcpy(ids, listed.data(), count * sizeof(DWORD));
    *bytesReturned = count * sizeof(DWORD);
    return TRUE;
}
}

void SyntheticSystem::Generate(int endpoints, const std::vector<DWORD>& liveProcesses)
{
    std::mt19937 random(20260101u);
    processIds = liveProcesses;
    processIds.push_back(0);
    processIds.push_back(4);
    std::vector<DWORD> gone;
    for (DWORD i = 0; i < kGoneProcesses; ++i)
        gone.push_back(kFirstGoneProcessId + 4 * i);
    processIds.insert(processIds.end(), gone.begin(), gone.end());
    std::vector<MIB_TCPROW_OWNER_PID> tcp;
    std::vector<MIB_UDPROW_OWNER_PID> udp;
    std::vector<MIB_TCP6ROW_OWNER_PID> tcp6;
    std::vector<MIB_UDP6ROW_OWNER_PID> udp6;
    for (int i = 0; i < endpoints; ++i) {
        const EndpointKind& kind = Pick(kEndpointMix, random);
        DWORD owner = PickOwner(Pick(kOwnerMix, random).group, liveProcesses, gone, random);
        if (kind.ownedByIdle)
            owner = 0;
        const bool ipv6 = i % 2 == 1;
        if (kind.state == 0 && ipv6)
            udp6.push_back(Udp6Row(owner, random));
        else if (kind.state == 0)
            udp.push_back(UdpRow(owner, random));
        else if (ipv6)
            tcp6.push_back(Tcp6Row(kind.state, owner, random));
        else
            tcp.push_back(TcpRow(kind.state, owner, random));
    }
    tcpTable = SortedTable(tcp);
    udpTable = SortedTable(udp);
    tcp6Table = SortedTable(tcp6);
    udp6Table = SortedTable(udp6);
}

void SyntheticSystem::Install(NetTableSource& source)
{
    served = this;
    source.allocateAndGetTcpExTableFromStack = ServeTcpTable;
    source.allocateAndGetUdpExTableFromStack = ServeUdpTable;
    source.getExtendedTcpTable = nullptr;
    source.getExtendedUdpTable = nullptr;
    source.getTcpTable = nullptr;
    source.getUdpTable = nullptr;
    source.getTcp6Table = nullptr;
    source.getUdp6Table = nullptr;
}

void SyntheticSystem::Install(ProcessInspector& processes)
{
    served = this;
    processes.enumProcessesFn = ServeProcessIds;
}

void SyntheticSystem::StartAfterNextList(const std::vector<DWORD>& processes)
{
    startingLater = processes;
}

std::set<DWORD> SyntheticSystem::Owners() const
{
    std::set<DWORD> owners;
    AddOwners<MIB_TCPTABLE_OWNER_PID>(tcpTable, owners);
    AddOwners<MIB_UDPTABLE_OWNER_PID>(udpTable, owners);
    AddOwners<MIB_TCP6TABLE_OWNER_PID>(tcp6Table, owners);
    AddOwners<MIB_UDP6TABLE_OWNER_PID>(udp6Table, owners);
    return owners;
}

namespace {
// Flips a high bit of the local port of every step-th row of an owner table laid out as the system lays it out.
template <typename Table>
void ChangeRows(std::vector<BYTE>& bytes, int step)
{
    if (bytes.size() < sizeof(DWORD))
        return;
    Table* table = reinterpret_cast<Table*>(bytes.data());
    for (DWORD at = 0; at < table->dwNumEntries; at += static_cast<DWORD>(step))
        table->table[at].dwLocalPort ^= htons(0x4000);
}
}

void SyntheticSystem::ChangeEvery(int step)
{
    ChangeRows<MIB_TCPTABLE_OWNER_PID>(tcpTable, step);
    ChangeRows<MIB_UDPTABLE_OWNER_PID>(udpTable, step);
    ChangeRows<MIB_TCP6TABLE_OWNER_PID>(tcp6Table, step);
    ChangeRows<MIB_UDP6TABLE_OWNER_PID>(udp6Table, step);
}
