// FakeIpHelper: table functions that serve the current fixture's rows of both families the way IP Helper does.
#include "FakeIpHelper.h"
#include <algorithm>
#include <cstring>

namespace {
// The fakes take only IP Helper's own parameters, so their fixture reaches them through this
// pointer. It is not owned: the tables must outlive every call through the bound entry points, and
// a later BindFakes redirects all sources bound earlier.
FakeTables* current = nullptr;

// Writes the count and the rows into a table buffer.
template <class Row>
void FillTable(void* buffer, const std::vector<Row>& rows)
{
    DWORD count = static_cast<DWORD>(rows.size());
    std::memcpy(buffer, &count, sizeof(count));
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (count)
        std::memcpy(static_cast<BYTE*>(buffer) + sizeof(count), rows.data(), count * sizeof(Row));
}

// Repeats the last row, so a sorted table stays sorted; an empty one gets a zeroed row.
template <class Row>
void GrowByOne(std::vector<Row>& rows)
{
    rows.push_back(rows.empty() ? Row{} : rows.back());
}

// After each answer of "too small" a growing table gains growthRows rows of each kind, as long as it has growths left.
void Grow()
{
    if (current->fetch != FakeFetch::kGrows || current->growths == 0)
        return;
    // A negative count is left as it is and so never runs out.
    if (current->growths > 0)
        --current->growths;
    for (int row = 0; row < current->growthRows; ++row) {
        GrowByOne(current->tcp);
        GrowByOne(current->udp);
        GrowByOne(current->tcp6);
        GrowByOne(current->udp6);
    }
    // This changes the fixture itself: starting from 1, successive growths add 1, 2, then 4 rows.
    if (current->growthDoubles)
        current->growthRows *= 2;
}

bool KnownFamily(DWORD family)
{
    return family == AF_INET || family == AF_INET6;
}

// What a fetch of a table of the family answers in place of the table, NO_ERROR where it serves it.
DWORD FetchFailure(DWORD family)
{
    // Tested first, so IPv6 calls answer with this code even where fetch is kFails.
    if (family == AF_INET6 && current->ipv6 != NO_ERROR)
        return current->ipv6;
    return current->fetch == FakeFetch::kFails ? ERROR_NOT_SUPPORTED : NO_ERROR;
}

// The two-call protocol: too small a buffer (or none) learns the size, a large enough one gets the table.
template <class Row>
DWORD ServeTable(const std::vector<Row>& rows, void* buffer, DWORD* size, DWORD family)
{
    ++(buffer ? current->fetches : current->sizeQueries);
    // Taken before Grow runs, so a growing table reports a size that is already too small. With
    // three 8-byte MIB_UDPROW rows it reports 4 + 24 = 28 bytes and then grows to four rows, so a
    // retry with 28 bytes is refused again and told 36.
    DWORD needed = static_cast<DWORD>(sizeof(DWORD) + rows.size() * sizeof(Row));
    // The size check comes before FetchFailure, so a failing table still answers a size query
    // normally and fails only once the buffer is large enough. Without a buffer the incoming size
    // is not read.
    if (!buffer || *size < needed) {
        *size = needed;
        Grow();
        return ERROR_INSUFFICIENT_BUFFER;
    }
    if (const DWORD failure = FetchFailure(family))
        return failure;
    FillTable(buffer, rows);
    return NO_ERROR;
}

// The single call that allocates the table on the caller's heap; it fails as told, or as every table fails.
template <class Row>
DWORD AllocateTable(const std::vector<Row>& rows, bool fails, PVOID* table, BOOL sorted, HANDLE heap, DWORD flags,
                    DWORD family)
{
    ++current->allocateCalls;
    // Argument checks precede every configured failure, so a wrong call gets
    // ERROR_INVALID_PARAMETER whatever the fixture says. The caller has to free the table from the
    // process heap.
    if (!sorted || heap != GetProcessHeap() || flags || !KnownFamily(family))
        return ERROR_INVALID_PARAMETER;
    if (fails)
        return current->ownersFailure;
    if (family == AF_INET6 && current->xpWithoutIpv6)
        return ERROR_NOT_SUPPORTED;
    // There is no size to negotiate here, so kGrows behaves like kServes and the table does not
    // grow.
    if (const DWORD failure = FetchFailure(family))
        return failure;
    *table = HeapAlloc(heap, 0, sizeof(DWORD) + rows.size() * sizeof(Row));
    FillTable(*table, rows);
    return NO_ERROR;
}

// Built anew from the owner rows on each call, leaving out the process ID, so rows deleted or
// added since the last call show up in the plain tables too.
std::vector<MIB_TCPROW> PlainTcpRows()
{
    std::vector<MIB_TCPROW> rows;
    for (const MIB_TCPROW_OWNER_PID& row : current->tcp)
        rows.push_back({row.dwState, row.dwLocalAddr, row.dwLocalPort, row.dwRemoteAddr, row.dwRemotePort});
    return rows;
}

std::vector<MIB_UDPROW> PlainUdpRows()
{
    std::vector<MIB_UDPROW> rows;
    for (const MIB_UDPROW_OWNER_PID& row : current->udp)
        rows.push_back({row.dwLocalAddr, row.dwLocalPort});
    return rows;
}

std::vector<MIB_TCP6ROW> PlainTcp6Rows()
{
    std::vector<MIB_TCP6ROW> rows;
    for (const MIB_TCP6ROW_OWNER_PID& row : current->tcp6)
        rows.push_back(PlainTcp6Row(row));
    return rows;
}

std::vector<MIB_UDP6ROW> PlainUdp6Rows()
{
    std::vector<MIB_UDP6ROW> rows;
    for (const MIB_UDP6ROW_OWNER_PID& row : current->udp6)
        rows.push_back(PlainUdp6Row(row));
    return rows;
}

// The plain tables, one function for each family and protocol.
template <class Table, class Row, std::vector<Row> (*rows)(), DWORD family>
DWORD WINAPI FakePlainTable(Table* table, PDWORD size, BOOL sorted)
{
    // Counted before the check, so refused calls count as well. The owner-failure flags are not
    // consulted, which lets plain tables serve while owner tables fail.
    ++current->plainCalls;
    return sorted ? ServeTable(rows(), table, size, family) : ERROR_INVALID_PARAMETER;
}

// Serves the owner rows of the family: IPv4 or IPv6.
template <class Row, class Row6>
DWORD ServeOwnerTable(const std::vector<Row>& rows, const std::vector<Row6>& rows6, bool fails, PVOID table,
                      PDWORD size, ULONG family)
{
    // Unlike FetchFailure, this also fails the size query, and neither sizeQueries nor fetches is
    // raised.
    if (fails)
        return current->ownersFailure;
    return family == AF_INET6 ? ServeTable(rows6, table, size, family) : ServeTable(rows, table, size, family);
}

DWORD WINAPI FakeGetExtendedTcpTable(PVOID table, PDWORD size, BOOL sorted, ULONG family, TCP_TABLE_CLASS tableClass,
                                     ULONG reserved)
{
    ++current->extendedCalls;
    if (!sorted || !KnownFamily(family) || tableClass != TCP_TABLE_OWNER_PID_ALL || reserved)
        return ERROR_INVALID_PARAMETER;
    return ServeOwnerTable(current->tcp, current->tcp6, current->tcpOwnersFail, table, size, family);
}

DWORD WINAPI FakeGetExtendedUdpTable(PVOID table, PDWORD size, BOOL sorted, ULONG family, UDP_TABLE_CLASS tableClass,
                                     ULONG reserved)
{
    ++current->extendedCalls;
    if (!sorted || !KnownFamily(family) || tableClass != UDP_TABLE_OWNER_PID || reserved)
        return ERROR_INVALID_PARAMETER;
    return ServeOwnerTable(current->udp, current->udp6, current->udpOwnersFail, table, size, family);
}

DWORD WINAPI FakeAllocateTcpExTable(PVOID* table, BOOL sorted, HANDLE heap, DWORD flags, DWORD family)
{
    // An unknown family takes the IPv4 branch, where AllocateTable refuses it.
    return family == AF_INET6
               ? AllocateTable(current->tcp6, current->tcpOwnersFail, table, sorted, heap, flags, family)
               : AllocateTable(current->tcp, current->tcpOwnersFail, table, sorted, heap, flags, family);
}

DWORD WINAPI FakeAllocateUdpExTable(PVOID* table, BOOL sorted, HANDLE heap, DWORD flags, DWORD family)
{
    return family == AF_INET6
               ? AllocateTable(current->udp6, current->udpOwnersFail, table, sorted, heap, flags, family)
               : AllocateTable(current->udp, current->udpOwnersFail, table, sorted, heap, flags, family);
}

// Compares whole port fields, stale upper bytes included, so a request matches only if it carries
// the fields exactly as the table gave them. The state is left out because a delete request
// replaces it.
bool SameEndpoint(const MIB_TCPROW& request, const MIB_TCPROW_OWNER_PID& row)
{
    return request.dwLocalAddr == row.dwLocalAddr && request.dwLocalPort == row.dwLocalPort &&
           request.dwRemoteAddr == row.dwRemoteAddr && request.dwRemotePort == row.dwRemotePort;
}

// Deletes the row with the request's endpoint from the table, as the system does for state 12.
DWORD WINAPI FakeSetTcpEntry(PMIB_TCPROW request)
{
    // Recorded before any check, so requests that are refused or find no row are listed too.
    current->deleteRequests.push_back(*request);
    auto row = std::find_if(current->tcp.begin(), current->tcp.end(),
                            [request](const MIB_TCPROW_OWNER_PID& row) { return SameEndpoint(*request, row); });
    if (row == current->tcp.end())
        return ERROR_NOT_FOUND;
    if (request->dwState != MIB_TCP_STATE_DELETE_TCB)
        return ERROR_INVALID_PARAMETER;
    // Matched by endpoint rather than by address, since refused need not point into the served
    // vector, whose rows shift on erase.
    if (current->refused && SameEndpoint(*request, *current->refused))
        return current->refusal;
    // Later fetches no longer show the row, and a second request for it gets ERROR_NOT_FOUND
    // unless another row has the same endpoint.
    current->tcp.erase(row);
    return NO_ERROR;
}
}

// Sets every entry point listed here, to a fake or to null, so a second call fully replaces the
// first. For example, kPlain | kSetEntry is 9 and leaves the four owner-table entries null.
void BindFakes(NetTableSource* source, FakeTables* tables, int bindings)
{
    current = tables;
    source->getAdaptersInfo = nullptr;
    const bool plain = (bindings & kPlain) != 0;
    source->getTcpTable = plain ? FakePlainTable<MIB_TCPTABLE, MIB_TCPROW, PlainTcpRows, AF_INET> : nullptr;
    source->getUdpTable = plain ? FakePlainTable<MIB_UDPTABLE, MIB_UDPROW, PlainUdpRows, AF_INET> : nullptr;
    source->getTcp6Table = plain ? FakePlainTable<MIB_TCP6TABLE, MIB_TCP6ROW, PlainTcp6Rows, AF_INET6> : nullptr;
    source->getUdp6Table = plain ? FakePlainTable<MIB_UDP6TABLE, MIB_UDP6ROW, PlainUdp6Rows, AF_INET6> : nullptr;
    source->setTcpEntry = bindings & kSetEntry ? FakeSetTcpEntry : nullptr;
    source->allocateAndGetTcpExTableFromStack = bindings & kAllocate ? FakeAllocateTcpExTable : nullptr;
    source->allocateAndGetUdpExTableFromStack = bindings & kAllocate ? FakeAllocateUdpExTable : nullptr;
    source->getExtendedTcpTable = bindings & kExtended ? FakeGetExtendedTcpTable : nullptr;
    source->getExtendedUdpTable = bindings & kExtended ? FakeGetExtendedUdpTable : nullptr;
}

SOCKET WSAAPI SocketWithoutIpv6(int family, int type, int protocol)
{
    if (family != AF_INET6)
        return socket(family, type, protocol);
    // Callers read the reason from WSAGetLastError, so it must be set along with the invalid
    // socket.
    WSASetLastError(WSAEAFNOSUPPORT);
    return INVALID_SOCKET;
}

std::array<DWORD, 5> Fields(const MIB_TCPROW& row)
{
    return {row.dwState, row.dwLocalAddr, row.dwLocalPort, row.dwRemoteAddr, row.dwRemotePort};
}

// Takes the state from the argument instead of the row, so a table row can be compared with the
// delete request made from it.
std::array<DWORD, 5> Fields(const MIB_TCPROW_OWNER_PID& row, DWORD state)
{
    return {state, row.dwLocalAddr, row.dwLocalPort, row.dwRemoteAddr, row.dwRemotePort};
}
