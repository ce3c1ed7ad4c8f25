// FakeIpHelper: table functions that serve the current fixture's rows the way IP Helper does.
#include "FakeIpHelper.h"
#include <algorithm>
#include <cstring>

namespace {
FakeTables* current = nullptr;

// Writes the count and the rows into a table buffer.
template <class Row>
void FillTable(void* buffer, const std::vector<Row>& rows)
{
    DWORD count = static_cast<DWORD>(rows.size());
    std::memcpy(buffer, &count, sizeof(count));
    if (count)
        std::memcpy(static_cast<BYTE*>(buffer) + sizeof(count), rows.data(), count * sizeof(Row));
}

// After each answer of "too small" a growing table gains growthRows rows of each kind, as long as it has growths left.
void Grow()
{
    if (current->fetch != FakeFetch::kGrows || current->growths == 0)
        return;
    if (current->growths > 0)
        --current->growths;
    for (int row = 0; row < current->growthRows; ++row) {
        current->tcp.push_back(current->tcp.empty() ? MIB_TCPROW_OWNER_PID{} : current->tcp.back());
        current->udp.push_back(current->udp.empty() ? MIB_UDPROW_OWNER_PID{} : current->udp.back());
    }
    if (current->growthDoubles)
        current->growthRows *= 2;
}

// The two-call protocol: too small a buffer (or none) learns the size, a large enough one gets the table.
template <class Row>
DWORD ServeTable(const std::vector<Row>& rows, void* buffer, DWORD* size)
{
    ++(buffer ? current->fetches : current->sizeQueries);
    DWORD needed = static_cast<DWORD>(sizeof(DWORD) + rows.size() * sizeof(Row));
    if (!buffer || *size < needed) {
        *size = needed;
        Grow();
        return ERROR_INSUFFICIENT_BUFFER;
    }
    if (current->fetch == FakeFetch::kFails)
        return ERROR_NOT_SUPPORTED;
    FillTable(buffer, rows);
    return NO_ERROR;
}

// The single call that allocates the table on the caller's heap; it fails as told, or as every table fails.
template <class Row>
DWORD AllocateTable(const std::vector<Row>& rows, bool fails, PVOID* table, BOOL sorted, HANDLE heap, DWORD flags,
                    DWORD family)
{
    ++current->allocateCalls;
    if (!sorted || heap != GetProcessHeap() || flags || family != AF_INET)
        return ERROR_INVALID_PARAMETER;
    if (fails || current->fetch == FakeFetch::kFails)
        return ERROR_NOT_SUPPORTED;
    *table = HeapAlloc(heap, 0, sizeof(DWORD) + rows.size() * sizeof(Row));
    FillTable(*table, rows);
    return NO_ERROR;
}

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

DWORD WINAPI FakeGetTcpTable(PMIB_TCPTABLE table, PDWORD size, BOOL sorted)
{
    ++current->plainCalls;
    return sorted ? ServeTable(PlainTcpRows(), table, size) : ERROR_INVALID_PARAMETER;
}

DWORD WINAPI FakeGetUdpTable(PMIB_UDPTABLE table, PDWORD size, BOOL sorted)
{
    ++current->plainCalls;
    return sorted ? ServeTable(PlainUdpRows(), table, size) : ERROR_INVALID_PARAMETER;
}

DWORD WINAPI FakeGetExtendedTcpTable(PVOID table, PDWORD size, BOOL sorted, ULONG family, TCP_TABLE_CLASS tableClass,
                                     ULONG reserved)
{
    ++current->extendedCalls;
    if (!sorted || family != AF_INET || tableClass != TCP_TABLE_OWNER_PID_ALL || reserved)
        return ERROR_INVALID_PARAMETER;
    return current->tcpOwnersFail ? ERROR_NOT_SUPPORTED : ServeTable(current->tcp, table, size);
}

DWORD WINAPI FakeGetExtendedUdpTable(PVOID table, PDWORD size, BOOL sorted, ULONG family, UDP_TABLE_CLASS tableClass,
                                     ULONG reserved)
{
    ++current->extendedCalls;
    if (!sorted || family != AF_INET || tableClass != UDP_TABLE_OWNER_PID || reserved)
        return ERROR_INVALID_PARAMETER;
    return current->udpOwnersFail ? ERROR_NOT_SUPPORTED : ServeTable(current->udp, table, size);
}

DWORD WINAPI FakeAllocateTcpExTable(PVOID* table, BOOL sorted, HANDLE heap, DWORD flags, DWORD family)
{
    return AllocateTable(current->tcp, current->tcpOwnersFail, table, sorted, heap, flags, family);
}

DWORD WINAPI FakeAllocateUdpExTable(PVOID* table, BOOL sorted, HANDLE heap, DWORD flags, DWORD family)
{
    return AllocateTable(current->udp, current->udpOwnersFail, table, sorted, heap, flags, family);
}

bool SameEndpoint(const MIB_TCPROW& request, const MIB_TCPROW_OWNER_PID& row)
{
    return request.dwLocalAddr == row.dwLocalAddr && request.dwLocalPort == row.dwLocalPort &&
           request.dwRemoteAddr == row.dwRemoteAddr && request.dwRemotePort == row.dwRemotePort;
}

// Deletes the row with the request's endpoint from the table, as the system does for state 12.
DWORD WINAPI FakeSetTcpEntry(PMIB_TCPROW request)
{
    current->deleteRequests.push_back(*request);
    auto row = std::find_if(current->tcp.begin(), current->tcp.end(),
                            [request](const MIB_TCPROW_OWNER_PID& row) { return SameEndpoint(*request, row); });
    if (row == current->tcp.end())
        return ERROR_NOT_FOUND;
    if (request->dwState != MIB_TCP_STATE_DELETE_TCB)
        return ERROR_INVALID_PARAMETER;
    if (current->refused && SameEndpoint(*request, *current->refused))
        return current->refusal;
    current->tcp.erase(row);
    return NO_ERROR;
}
}

void BindFakes(NetTableSource* source, FakeTables* tables, int bindings)
{
    current = tables;
    source->getAdaptersInfo = nullptr;
    source->getTcpTable = bindings & kPlain ? FakeGetTcpTable : nullptr;
    source->getUdpTable = bindings & kPlain ? FakeGetUdpTable : nullptr;
    source->setTcpEntry = bindings & kSetEntry ? FakeSetTcpEntry : nullptr;
    source->allocateAndGetTcpExTableFromStack = bindings & kAllocate ? FakeAllocateTcpExTable : nullptr;
    source->allocateAndGetUdpExTableFromStack = bindings & kAllocate ? FakeAllocateUdpExTable : nullptr;
    source->getExtendedTcpTable = bindings & kExtended ? FakeGetExtendedTcpTable : nullptr;
    source->getExtendedUdpTable = bindings & kExtended ? FakeGetExtendedUdpTable : nullptr;
}

std::array<DWORD, 5> Fields(const MIB_TCPROW& row)
{
    return {row.dwState, row.dwLocalAddr, row.dwLocalPort, row.dwRemoteAddr, row.dwRemotePort};
}

std::array<DWORD, 5> Fields(const MIB_TCPROW_OWNER_PID& row, DWORD state)
{
    return {state, row.dwLocalAddr, row.dwLocalPort, row.dwRemoteAddr, row.dwRemotePort};
}
