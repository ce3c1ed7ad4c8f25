// NetTableSource: binding the IP Helper tables, walking them, deleting TCP connections, naming TCP states.
#include "net/NetTableSource.h"
#include "net/ErrorText.h"
#include "proc/EntryPoint.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

static_assert(sizeof(MIB_TCPROW) == 20 && sizeof(MIB_UDPROW) == 8, "plain rows as the system lays them out");
static_assert(sizeof(MIB_TCPROW_OWNER_PID) == 24 && sizeof(MIB_UDPROW_OWNER_PID) == 12,
              "owner rows as the system lays them out");
static_assert(sizeof(MIB_TCP6ROW) == 52 && sizeof(MIB_UDP6ROW) == 24, "plain IPv6 rows as the system lays them out");
static_assert(sizeof(MIB_TCP6ROW_OWNER_PID) == 56 && sizeof(MIB_UDP6ROW_OWNER_PID) == 28,
              "IPv6 owner rows as the system lays them out");

namespace {
const DWORD kNoOwner = 0xFFFFFFFF;

// Binds the named function of the module (or null) to one entry-point field, typed as that field.
template <auto field>
void Bind(NetTableSource* source, HMODULE module, const char* name)
{
    BindEntryPoint(module, name, source->*field);
}

struct EntryPoint {
    const char* name;
    void (*bind)(NetTableSource* source, HMODULE module, const char* name);
};

const EntryPoint kEntryPoints[] = {
    {"GetAdaptersInfo", &Bind<&NetTableSource::getAdaptersInfo>},
    {"GetTcpTable", &Bind<&NetTableSource::getTcpTable>},
    {"GetUdpTable", &Bind<&NetTableSource::getUdpTable>},
    {"SetTcpEntry", &Bind<&NetTableSource::setTcpEntry>},
    {"AllocateAndGetTcpExTableFromStack", &Bind<&NetTableSource::allocateAndGetTcpExTableFromStack>},
    {"AllocateAndGetUdpExTableFromStack", &Bind<&NetTableSource::allocateAndGetUdpExTableFromStack>},
    {"GetExtendedTcpTable", &Bind<&NetTableSource::getExtendedTcpTable>},
    {"GetExtendedUdpTable", &Bind<&NetTableSource::getExtendedUdpTable>},
    {"GetTcp6Table", &Bind<&NetTableSource::getTcp6Table>},
    {"GetUdp6Table", &Bind<&NetTableSource::getUdp6Table>},
};

const char* const kStateNames[] = {
    "",           "Closed",     "Listening", "SYN Sent",  "SYN Rcvd",  "Established", "FIN Wait1",
    "FIN Wait2",  "Close Wait", "Closing",   "Last ACK",  "Time Wait", "Delete TCB",
};

// The port of a table's port field, whose low 16 bits hold it in network order.
DWORD HostPort(DWORD field)
{
    return ntohs(LOWORD(field));
}

// An address of the family from the bytes a table holds: four for IPv4, sixteen for IPv6.
IpAddress AddressOf(int family, const void* bytes)
{
    IpAddress address = {};
    std::memcpy(address.bytes, bytes, family == AF_INET6 ? sizeof(address.bytes) : sizeof(address.ipv4));
    return address;
}

using TableEntry = NetTableSource::TableEntry;

// The entry of a UDP row: no remote end.
TableEntry UdpEntry(int family, const void* local, DWORD localScopeId, DWORD localPort, DWORD owner)
{
    TableEntry entry = {};
    entry.family = family;
    entry.localAddress = AddressOf(family, local);
    entry.localScopeId = localScopeId;
    entry.localPort = HostPort(localPort);
    entry.processId = owner;
    return entry;
}

// The entry of a TCP row; a listener has no remote port, whatever the row's remote-port field holds.
TableEntry TcpEntry(int family, const void* local, DWORD localScopeId, DWORD localPort, const void* remote,
                    DWORD remoteScopeId, DWORD remotePort, DWORD owner, DWORD state)
{
    TableEntry entry = UdpEntry(family, local, localScopeId, localPort, owner);
    entry.remoteAddress = AddressOf(family, remote);
    entry.remoteScopeId = remoteScopeId;
    entry.remotePort = state == MIB_TCP_STATE_LISTEN ? 0 : HostPort(remotePort);
    entry.state = state;
    return entry;
}

// The entry of each row layout; rows of the plain tables name no owner.
TableEntry EntryOf(const MIB_TCPROW& row)
{
    return TcpEntry(AF_INET, &row.dwLocalAddr, 0, row.dwLocalPort, &row.dwRemoteAddr, 0, row.dwRemotePort, kNoOwner,
                    row.dwState);
}

TableEntry EntryOf(const MIB_TCPROW_OWNER_PID& row)
{
    return TcpEntry(AF_INET, &row.dwLocalAddr, 0, row.dwLocalPort, &row.dwRemoteAddr, 0, row.dwRemotePort,
                    row.dwOwningPid, row.dwState);
}

TableEntry EntryOf(const MIB_TCP6ROW& row)
{
    return TcpEntry(AF_INET6, &row.LocalAddr, row.dwLocalScopeId, row.dwLocalPort, &row.RemoteAddr,
                    row.dwRemoteScopeId, row.dwRemotePort, kNoOwner, row.State);
}

TableEntry EntryOf(const MIB_TCP6ROW_OWNER_PID& row)
{
    return TcpEntry(AF_INET6, row.ucLocalAddr, row.dwLocalScopeId, row.dwLocalPort, row.ucRemoteAddr,
                    row.dwRemoteScopeId, row.dwRemotePort, row.dwOwningPid, row.dwState);
}

TableEntry EntryOf(const MIB_UDPROW& row)
{
    return UdpEntry(AF_INET, &row.dwLocalAddr, 0, row.dwLocalPort, kNoOwner);
}

TableEntry EntryOf(const MIB_UDPROW_OWNER_PID& row)
{
    return UdpEntry(AF_INET, &row.dwLocalAddr, 0, row.dwLocalPort, row.dwOwningPid);
}

TableEntry EntryOf(const MIB_UDP6ROW& row)
{
    return UdpEntry(AF_INET6, &row.dwLocalAddr, row.dwLocalScopeId, row.dwLocalPort, kNoOwner);
}

TableEntry EntryOf(const MIB_UDP6ROW_OWNER_PID& row)
{
    return UdpEntry(AF_INET6, row.ucLocalAddr, row.dwLocalScopeId, row.dwLocalPort, row.dwOwningPid);
}

// Hands the size of a table of any layout to OnTableSize and the entry of every row to the protocol's hook.
template <class Table, void (NetTableSource::*hook)(const TableEntry&)>
int WalkRows(NetTableSource* source, const void* rows)
{
    const Table* table = static_cast<const Table*>(rows);
    source->OnTableSize(table->dwNumEntries);
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
        (source->*hook)(EntryOf(table->table[i]));
    return static_cast<int>(table->dwNumEntries);
}

template <class Table>
int WalkTcpRows(NetTableSource* source, const void* rows)
{
    return WalkRows<Table, &NetTableSource::OnTcpEntry>(source, rows);
}

template <class Table>
int WalkUdpRows(NetTableSource* source, const void* rows)
{
    return WalkRows<Table, &NetTableSource::OnUdpEntry>(source, rows);
}

// The buffer size for a table of the given size with room for the connections a busy system opens meanwhile; 0 when
// that exceeds what a size can hold.
DWORD WithSlack(DWORD size)
{
    const ULONGLONG room = size + size / 2ull + NetTableSource::kTableSlackBytes;
    return room <= MAXDWORD ? static_cast<DWORD>(room) : 0;
}

// Reads a table in two calls, a size query and a fetch into a buffer of that size with room to spare, and walks it.
// A table that outgrew even the room answers ERROR_INSUFFICIENT_BUFFER with its new size, and the fetch is repeated
// with that size, a bounded number of times. Tells in read whether the table was read whole, and in error the code
// of a read that failed.
template <class Fetch, class Walk>
int ReadTable(Fetch fetch, Walk walk, NetTableSource::TableRead* read, DWORD* error)
{
    DWORD needed = 0;
    fetch(nullptr, &needed);
    *read = NetTableSource::kReadFailed;
    *error = ERROR_NOT_ENOUGH_MEMORY;
    for (int attempt = 0; attempt < NetTableSource::kTableFetchAttempts; ++attempt) {
        DWORD size = WithSlack(needed);
        BYTE* buffer = size ? new (std::nothrow) BYTE[size] : nullptr;
        if (!buffer)
            return 0;
        DWORD result = fetch(buffer, &size);
        int count = result == NO_ERROR ? walk(buffer) : 0;
        delete[] buffer;
        *error = result;
        if (result == NO_ERROR)
            *read = NetTableSource::kReadWhole;
        if (result != ERROR_INSUFFICIENT_BUFFER)
            return count;
        needed = std::max(needed, size);
    }
    return 0;
}

// Reads a table of the family that the system allocates on the process heap, walks it and frees it. Tells in read
// whether the table was read whole, and in error the code of a read that failed.
template <class Walk>
int ReadAllocatedTable(NetTableSource::AllocateAndGetExTableFn allocate, int family, Walk walk,
                       NetTableSource::TableRead* read, DWORD* error)
{
    HANDLE heap = GetProcessHeap();
    void* table = nullptr;
    *error = allocate(&table, TRUE, heap, 0, family);
    const bool allocated = *error == NO_ERROR && table;
    *read = allocated ? NetTableSource::kReadWhole : NetTableSource::kReadFailed;
    if (!allocated)
        return 0;
    int count = walk(table);
    HeapFree(heap, 0, table);
    return count;
}

// Reads an owner table of the family: the XP form when bound, else (or where the XP form does not support the
// family) the sorted extended table of the given class. Tells in read and error how that went.
template <class ExtendedFn, class TableClass, class Walk>
int ReadOwnerTable(NetTableSource::AllocateAndGetExTableFn allocate, ExtendedFn extended, TableClass tableClass,
                   int family, Walk walk, NetTableSource::TableRead* read, DWORD* error)
{
    if (allocate) {
        const int count = ReadAllocatedTable(allocate, family, walk, read, error);
        if (*error != ERROR_NOT_SUPPORTED || !extended)
            return count;
    }
    if (!extended)
        return 0;
    return ReadTable([extended, tableClass, family](void* table, DWORD* size) {
        return extended(table, size, TRUE, family, tableClass, 0);
    }, walk, read, error);
}

// The flag of EnumTcpTables and the other protocols' tables that an enumeration's outcome sets, if any.
int TablesFlag(NetTableSource::TableRead read)
{
    const int flags[] = {0, NetTableSource::kTablesRead, NetTableSource::kTablesFailed};
    return flags[read];
}

// A sorted plain table of that layout (IPv4 or IPv6, TCP or UDP) as a fetch for ReadTable.
template <class Table, class PlainFn>
auto PlainFetch(PlainFn getTable)
{
    return [getTable](void* table, DWORD* size) { return getTable(static_cast<Table*>(table), size, TRUE); };
}

bool Matches(DWORD value, DWORD criterion)
{
    return criterion == 0 || value == criterion;
}

// Whether a row meets every non-zero field of the criteria row (ports in network order). A port field holds the
// port in its low 16 bits only; the upper half may hold anything.
bool RowMatches(const MIB_TCPROW& row, const MIB_TCPROW& criteria)
{
    return Matches(row.dwLocalAddr, criteria.dwLocalAddr) &&
           Matches(LOWORD(row.dwLocalPort), criteria.dwLocalPort) &&
           Matches(row.dwRemoteAddr, criteria.dwRemoteAddr) &&
           Matches(LOWORD(row.dwRemotePort), criteria.dwRemotePort) &&
           Matches(row.dwState, criteria.dwState);
}

// Asks the system to delete every matching row of the fetched table; answers how many it deleted, and keeps in
// refusal the code of the last deletion it refused.
int DeleteMatchingRows(NetTableSource::SetTcpEntryFn setTcpEntry, void* rows, const MIB_TCPROW& criteria,
                       DWORD* refusal)
{
    MIB_TCPTABLE* table = static_cast<MIB_TCPTABLE*>(rows);
    int deleted = 0;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        MIB_TCPROW& row = table->table[i];
        if (!RowMatches(row, criteria))
            continue;
        row.dwState = MIB_TCP_STATE_DELETE_TCB;
        const DWORD result = setTcpEntry(&row);
        if (result == NO_ERROR)
            ++deleted;
        else
            *refusal = result;
    }
    return deleted;
}
}

NetTableSource::NetTableSource()
    : winsockStarted(0), hasIpv6(1), lastError(0), ipHlpApi(nullptr), getAdaptersInfo(nullptr), getTcpTable(nullptr),
      getUdpTable(nullptr), setTcpEntry(nullptr), allocateAndGetTcpExTableFromStack(nullptr),
      allocateAndGetUdpExTableFromStack(nullptr), getExtendedTcpTable(nullptr), getExtendedUdpTable(nullptr),
      getTcp6Table(nullptr), getUdp6Table(nullptr), errorText(), lastRead(kReadNothing), readError(0), closeError(0)
{
}

NetTableSource::~NetTableSource()
{
    Stop();
}

void NetTableSource::OnTcpEntry(const TableEntry&)
{
}

void NetTableSource::OnUdpEntry(const TableEntry&)
{
}

void NetTableSource::OnTableSize(DWORD)
{
}

// Loads IP Helper, binds what it offers, starts Winsock and asks it whether the system has IPv6; only Winsock decides
// the result.
int NetTableSource::Start(int major, int minor)
{
    Stop();
    ipHlpApi = LoadSystemLibrary("Iphlpapi.dll");
    for (const EntryPoint& entry : kEntryPoints)
        entry.bind(this, ipHlpApi, entry.name);
    WSADATA data;
    int result = WSAStartup(MAKEWORD(major, minor), &data);
    if (result != 0) {
        // A failed WSAStartup answers its error instead of setting it; make it the last error.
        WSASetLastError(result);
        return RecordStartError("Unable to start network services");
    }
    winsockStarted = 1;
    hasIpv6 = DetectIpv6();
    return 1;
}

// Frees the library, forgets every entry point and cleans up Winsock; a second call releases nothing.
void NetTableSource::Stop()
{
    if (ipHlpApi) {
        FreeLibrary(ipHlpApi);
        ipHlpApi = nullptr;
    }
    for (const EntryPoint& entry : kEntryPoints)
        entry.bind(this, nullptr, entry.name);
    if (winsockStarted) {
        WSACleanup();
        winsockStarted = 0;
    }
}

// Endpoints of the family with owners: the XP table when bound, else the extended table of the given class.
template <class ExtendedFn, class TableClass>
int NetTableSource::EnumOwners(AllocateAndGetExTableFn allocate, ExtendedFn extended, TableClass tableClass, int family,
                               TableWalk walk)
{
    ForgetLastRead();
    if (!ipHlpApi)
        return 0;
    return ReadOwnerTable(allocate, extended, tableClass, family, [this, walk](void* table) { return walk(this, table); },
                          &lastRead, &readError);
}

// Endpoints without owners from a plain table, when its function is bound.
template <class Table, class PlainFn>
int NetTableSource::EnumPlain(PlainFn getTable, TableWalk walk)
{
    ForgetLastRead();
    if (!ipHlpApi || !getTable)
        return 0;
    return ReadTable(PlainFetch<Table>(getTable), [this, walk](void* table) { return walk(this, table); }, &lastRead,
                     &readError);
}

// Whether Winsock makes a socket of IPv6: only WSAEAFNOSUPPORT says that the family is not installed; any other
// refusal (no buffers, say) leaves it to the tables' reads to say whether they failed.
int NetTableSource::DetectIpv6()
{
    SOCKET probe = socketFn(AF_INET6, SOCK_DGRAM, IPPROTO_UDP);
    if (probe == INVALID_SOCKET)
        return WSAGetLastError() != WSAEAFNOSUPPORT;
    closesocket(probe);
    return 1;
}

// An IPv6 table of a system without IPv6: nothing read, nothing failed.
int NetTableSource::NoTable()
{
    ForgetLastRead();
    return 0;
}

int NetTableSource::EnumTcpEx()
{
    return EnumOwners(allocateAndGetTcpExTableFromStack, getExtendedTcpTable, TCP_TABLE_OWNER_PID_ALL, AF_INET,
                      WalkTcpRows<MIB_TCPTABLE_OWNER_PID>);
}

int NetTableSource::EnumTcp()
{
    return EnumPlain<MIB_TCPTABLE>(getTcpTable, WalkTcpRows<MIB_TCPTABLE>);
}

int NetTableSource::EnumUdpEx()
{
    return EnumOwners(allocateAndGetUdpExTableFromStack, getExtendedUdpTable, UDP_TABLE_OWNER_PID, AF_INET,
                      WalkUdpRows<MIB_UDPTABLE_OWNER_PID>);
}

int NetTableSource::EnumUdp()
{
    return EnumPlain<MIB_UDPTABLE>(getUdpTable, WalkUdpRows<MIB_UDPTABLE>);
}

int NetTableSource::EnumTcp6Ex()
{
    return hasIpv6 ? EnumOwners(allocateAndGetTcpExTableFromStack, getExtendedTcpTable, TCP_TABLE_OWNER_PID_ALL,
                                AF_INET6, WalkTcpRows<MIB_TCP6TABLE_OWNER_PID>)
                   : NoTable();
}

int NetTableSource::EnumTcp6()
{
    return hasIpv6 ? EnumPlain<MIB_TCP6TABLE>(getTcp6Table, WalkTcpRows<MIB_TCP6TABLE>) : NoTable();
}

int NetTableSource::EnumUdp6Ex()
{
    return hasIpv6 ? EnumOwners(allocateAndGetUdpExTableFromStack, getExtendedUdpTable, UDP_TABLE_OWNER_PID,
                                AF_INET6, WalkUdpRows<MIB_UDP6TABLE_OWNER_PID>)
                   : NoTable();
}

int NetTableSource::EnumUdp6()
{
    return hasIpv6 ? EnumPlain<MIB_UDP6TABLE>(getUdp6Table, WalkUdpRows<MIB_UDP6TABLE>) : NoTable();
}

int NetTableSource::EnumTcpTables()
{
    return EnumOwnersElsePlain(&NetTableSource::EnumTcpEx, &NetTableSource::EnumTcp);
}

int NetTableSource::EnumUdpTables()
{
    return EnumOwnersElsePlain(&NetTableSource::EnumUdpEx, &NetTableSource::EnumUdp);
}

int NetTableSource::EnumTcp6Tables()
{
    return EnumOwnersElsePlain(&NetTableSource::EnumTcp6Ex, &NetTableSource::EnumTcp6);
}

int NetTableSource::EnumUdp6Tables()
{
    return EnumOwnersElsePlain(&NetTableSource::EnumUdp6Ex, &NetTableSource::EnumUdp6);
}

// The owner table, else the plain one whenever the owner table reported no entry (missing, failed or empty); answers
// kTablesRead when either was read whole, kTablesFailed when either could not be read and kTablesWithoutOwners when
// the plain table gave rows. readError keeps the code of the later read that failed.
int NetTableSource::EnumOwnersElsePlain(int (NetTableSource::*owners)(), int (NetTableSource::*plain)())
{
    if ((this->*owners)() > 0)
        return kTablesRead;
    const int ownersFlag = TablesFlag(lastRead);
    const DWORD ownersError = readError;
    const int plainRows = (this->*plain)();
    if (lastRead != kReadFailed)
        readError = ownersError;
    return ownersFlag | TablesFlag(lastRead) | (plainRows > 0 ? kTablesWithoutOwners : 0);
}

// Before an enumeration: no table read yet.
void NetTableSource::ForgetLastRead()
{
    lastRead = kReadNothing;
    readError = 0;
}

// Deletes the TCP connections matching the criteria (0 matches anything); answers how many the system deleted, or
// kTableUnread when the table could not be read, so that nothing was tried. closeError keeps the code of the last
// deletion the system refused, 0 when it refused none.
int NetTableSource::CloseTcpConnection(DWORD localAddress, DWORD localPort, DWORD remoteAddress, DWORD remotePort,
                                       DWORD state)
{
    closeError = 0;
    if (!ipHlpApi || !getTcpTable || !setTcpEntry)
        return kTableUnread;
    MIB_TCPROW criteria;
    criteria.dwState = state;
    criteria.dwLocalAddr = localAddress;
    criteria.dwLocalPort = htons(LOWORD(localPort));
    criteria.dwRemoteAddr = remoteAddress;
    criteria.dwRemotePort = htons(LOWORD(remotePort));
    auto deleteMatches = [this, &criteria](void* table) {
        return DeleteMatchingRows(setTcpEntry, table, criteria, &closeError);
    };
    TableRead read = kReadNothing;
    DWORD error = 0;
    int deleted = ReadTable(PlainFetch<MIB_TCPTABLE>(getTcpTable), deleteMatches, &read, &error);
    return read == kReadWhole ? deleted : kTableUnread;
}

// The display text of a TCP state number; empty outside 1 to 12.
const char* NetTableSource::StateName(DWORD state)
{
    return state < sizeof(kStateNames) / sizeof(kStateNames[0]) ? kStateNames[state] : "";
}

// Keeps the Winsock error and its words, releases everything and answers 0.
int NetTableSource::RecordStartError(const char* context)
{
    lastError = WSAGetLastError();
    Stop();
    _snprintf(errorText, sizeof(errorText), "%s\r\n\r\nError %d\r\n%s", context, lastError,
              ErrorText(lastError).c_str());
    errorText[sizeof(errorText) - 1] = '\0';
    return 0;
}
