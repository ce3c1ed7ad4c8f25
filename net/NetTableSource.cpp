// NetTableSource: binding the IP Helper tables, walking them, deleting TCP connections, naming TCP states.
#include "net/NetTableSource.h"
#include "net/ErrorText.h"
#include <algorithm>
#include <cstdio>
#include <new>
#include <type_traits>

static_assert(sizeof(MIB_TCPROW) == 20 && sizeof(MIB_UDPROW) == 8, "plain rows as the system lays them out");
static_assert(sizeof(MIB_TCPROW_OWNER_PID) == 24 && sizeof(MIB_UDPROW_OWNER_PID) == 12,
              "owner rows as the system lays them out");

namespace {
const DWORD kNoOwner = 0xFFFFFFFF;

// Stores the looked-up address (or null) in one entry-point field, typed as that field.
template <auto field>
void BindEntryPoint(NetTableSource* source, FARPROC proc)
{
    using Function = std::remove_reference_t<decltype(source->*field)>;
    source->*field = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc));
}

struct EntryPoint {
    const char* name;
    void (*bind)(NetTableSource* source, FARPROC proc);
};

const EntryPoint kEntryPoints[] = {
    {"GetAdaptersInfo", &BindEntryPoint<&NetTableSource::getAdaptersInfo>},
    {"GetTcpTable", &BindEntryPoint<&NetTableSource::getTcpTable>},
    {"GetUdpTable", &BindEntryPoint<&NetTableSource::getUdpTable>},
    {"SetTcpEntry", &BindEntryPoint<&NetTableSource::setTcpEntry>},
    {"AllocateAndGetTcpExTableFromStack", &BindEntryPoint<&NetTableSource::allocateAndGetTcpExTableFromStack>},
    {"AllocateAndGetUdpExTableFromStack", &BindEntryPoint<&NetTableSource::allocateAndGetUdpExTableFromStack>},
    {"GetExtendedTcpTable", &BindEntryPoint<&NetTableSource::getExtendedTcpTable>},
    {"GetExtendedUdpTable", &BindEntryPoint<&NetTableSource::getExtendedUdpTable>},
};

// Loads a library of the system directory by its full path, so that a file of that name elsewhere (beside the
// program, say) is never taken in its place; null when it does not load.
HMODULE LoadSystemLibrary(const char* fileName)
{
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length + 1 + lstrlenA(fileName) >= MAX_PATH)
        return nullptr;
    path[length] = '\\';
    lstrcpynA(path + length + 1, fileName, MAX_PATH - length - 1);
    return LoadLibraryA(path);
}

const char* const kStateNames[] = {
    "",           "Closed",     "Listening", "SYN Sent",  "SYN Rcvd",  "Established", "FIN Wait1",
    "FIN Wait2",  "Close Wait", "Closing",   "Last ACK",  "Time Wait", "Delete TCB",
};

// The port of a table's port field, whose low 16 bits hold it in network order.
DWORD HostPort(DWORD field)
{
    return ntohs(LOWORD(field));
}

DWORD OwnerOf(const MIB_TCPROW&) { return kNoOwner; }
DWORD OwnerOf(const MIB_TCPROW_OWNER_PID& row) { return row.dwOwningPid; }
DWORD OwnerOf(const MIB_UDPROW&) { return kNoOwner; }
DWORD OwnerOf(const MIB_UDPROW_OWNER_PID& row) { return row.dwOwningPid; }

// Hands the size of a TCP table, plain or with owners, to OnTableSize and every row to OnTcpEntry; listeners have no
// remote port.
template <class Table>
int WalkTcpRows(NetTableSource* source, const void* rows)
{
    const Table* table = static_cast<const Table*>(rows);
    source->OnTableSize(table->dwNumEntries);
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const auto& row = table->table[i];
        DWORD remotePort = row.dwState == MIB_TCP_STATE_LISTEN ? 0 : HostPort(row.dwRemotePort);
        source->OnTcpEntry(row.dwLocalAddr, HostPort(row.dwLocalPort), row.dwRemoteAddr, remotePort, OwnerOf(row),
                           row.dwState);
    }
    return static_cast<int>(table->dwNumEntries);
}

// Hands the size of a UDP table, plain or with owners, to OnTableSize and every row to OnUdpEntry.
template <class Table>
int WalkUdpRows(NetTableSource* source, const void* rows)
{
    const Table* table = static_cast<const Table*>(rows);
    source->OnTableSize(table->dwNumEntries);
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
        source->OnUdpEntry(table->table[i].dwLocalAddr, HostPort(table->table[i].dwLocalPort), OwnerOf(table->table[i]));
    return static_cast<int>(table->dwNumEntries);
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

// Reads a table that the system allocates on the process heap, walks it and frees it. Tells in read whether the
// table was read whole, and in error the code of a read that failed.
template <class Walk>
int ReadAllocatedTable(NetTableSource::AllocateAndGetExTableFn allocate, Walk walk, NetTableSource::TableRead* read,
                       DWORD* error)
{
    HANDLE heap = GetProcessHeap();
    void* table = nullptr;
    *error = allocate(&table, TRUE, heap, 0, AF_INET);
    const bool allocated = *error == NO_ERROR && table;
    *read = allocated ? NetTableSource::kReadWhole : NetTableSource::kReadFailed;
    if (!allocated)
        return 0;
    int count = walk(table);
    HeapFree(heap, 0, table);
    return count;
}

// Reads an owner table: the XP form when bound, else the sorted extended IPv4 table of the given class. Tells in
// read and error how that went.
template <class ExtendedFn, class TableClass, class Walk>
int ReadOwnerTable(NetTableSource::AllocateAndGetExTableFn allocate, ExtendedFn extended, TableClass tableClass,
                   Walk walk, NetTableSource::TableRead* read, DWORD* error)
{
    if (allocate)
        return ReadAllocatedTable(allocate, walk, read, error);
    if (!extended)
        return 0;
    return ReadTable([extended, tableClass](void* table, DWORD* size) {
        return extended(table, size, TRUE, AF_INET, tableClass, 0);
    }, walk, read, error);
}

// The flag of EnumTcpTables and EnumUdpTables that an enumeration's outcome sets, if any.
int TablesFlag(NetTableSource::TableRead read)
{
    const int flags[] = {0, NetTableSource::kTablesRead, NetTableSource::kTablesFailed};
    return flags[read];
}

// The sorted plain TCP table as a fetch for ReadTable.
auto PlainTcpFetch(NetTableSource::GetTcpTableFn getTcpTable)
{
    return [getTcpTable](void* table, DWORD* size) {
        return getTcpTable(static_cast<PMIB_TCPTABLE>(table), size, TRUE);
    };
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
    : winsockStarted(0), lastError(0), ipHlpApi(nullptr), getAdaptersInfo(nullptr), getTcpTable(nullptr),
      getUdpTable(nullptr), setTcpEntry(nullptr), allocateAndGetTcpExTableFromStack(nullptr),
      allocateAndGetUdpExTableFromStack(nullptr), getExtendedTcpTable(nullptr), getExtendedUdpTable(nullptr),
      errorText(), lastRead(kReadNothing), readError(0), closeError(0)
{
}

NetTableSource::~NetTableSource()
{
    Stop();
}

void NetTableSource::OnTcpEntry(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD)
{
}

void NetTableSource::OnUdpEntry(DWORD, DWORD, DWORD)
{
}

void NetTableSource::OnTableSize(DWORD)
{
}

// Loads IP Helper, binds what it offers and starts Winsock; only Winsock decides the result.
int NetTableSource::Start(int major, int minor)
{
    Stop();
    ipHlpApi = LoadSystemLibrary("Iphlpapi.dll");
    for (const EntryPoint& entry : kEntryPoints)
        entry.bind(this, ipHlpApi ? GetProcAddress(ipHlpApi, entry.name) : nullptr);
    WSADATA data;
    int result = WSAStartup(MAKEWORD(major, minor), &data);
    if (result != 0) {
        // A failed WSAStartup answers its error instead of setting it; make it the last error.
        WSASetLastError(result);
        return RecordStartError("Unable to start network services");
    }
    winsockStarted = 1;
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
        entry.bind(this, nullptr);
    if (winsockStarted) {
        WSACleanup();
        winsockStarted = 0;
    }
}

// TCP endpoints with owners: the XP table when bound, else the extended table.
int NetTableSource::EnumTcpEx()
{
    ForgetLastRead();
    if (!ipHlpApi)
        return 0;
    return ReadOwnerTable(allocateAndGetTcpExTableFromStack, getExtendedTcpTable, TCP_TABLE_OWNER_PID_ALL,
                          [this](void* table) { return WalkTcpRows<MIB_TCPTABLE_OWNER_PID>(this, table); },
                          &lastRead, &readError);
}

// TCP endpoints without owners.
int NetTableSource::EnumTcp()
{
    ForgetLastRead();
    if (!ipHlpApi || !getTcpTable)
        return 0;
    return ReadTable(PlainTcpFetch(getTcpTable),
                     [this](void* table) { return WalkTcpRows<MIB_TCPTABLE>(this, table); }, &lastRead, &readError);
}

// UDP endpoints with owners: the XP table when bound, else the extended table.
int NetTableSource::EnumUdpEx()
{
    ForgetLastRead();
    if (!ipHlpApi)
        return 0;
    return ReadOwnerTable(allocateAndGetUdpExTableFromStack, getExtendedUdpTable, UDP_TABLE_OWNER_PID,
                          [this](void* table) { return WalkUdpRows<MIB_UDPTABLE_OWNER_PID>(this, table); },
                          &lastRead, &readError);
}

// UDP endpoints without owners.
int NetTableSource::EnumUdp()
{
    ForgetLastRead();
    if (!ipHlpApi || !getUdpTable)
        return 0;
    return ReadTable([this](void* table, DWORD* size) {
        return getUdpTable(static_cast<PMIB_UDPTABLE>(table), size, TRUE);
    }, [this](void* table) { return WalkUdpRows<MIB_UDPTABLE>(this, table); }, &lastRead, &readError);
}

int NetTableSource::EnumTcpTables()
{
    return EnumOwnersElsePlain(&NetTableSource::EnumTcpEx, &NetTableSource::EnumTcp);
}

int NetTableSource::EnumUdpTables()
{
    return EnumOwnersElsePlain(&NetTableSource::EnumUdpEx, &NetTableSource::EnumUdp);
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
    int deleted = ReadTable(PlainTcpFetch(getTcpTable), deleteMatches, &read, &error);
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
