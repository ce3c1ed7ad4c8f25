// ConnectionRecord: the record of a table entry, the connections the system can close, the tables a snapshot reads.
#include "app/ConnectionRecord.h"
#include <cstring>

// Turns raw table entries into records and decides which records stand for the same endpoint.
// RecordOf zero-fills a record and copies in the endpoint, and SameEndpoint and EndpointHash then
// read the same fields of it, so the two have to change together. The order of this table is fixed
// by TableOf, which computes a row's index from protocol and family instead of searching.
const EndpointTable kEndpointTables[kEndpointTableCount] = {
    {kProtocolTcp, AF_INET, "TCP", &NetTableSource::EnumTcpTables, false},
    {kProtocolTcp, AF_INET6, "TCPv6", &NetTableSource::EnumTcp6Tables, true},
    {kProtocolUdp, AF_INET, "UDP", &NetTableSource::EnumUdpTables, false},
    {kProtocolUdp, AF_INET6, "UDPv6", &NetTableSource::EnumUdp6Tables, true},
};

namespace {
// Compares the whole byte array whatever the family, so two equal IPv4 addresses match only if the
// bytes they leave unused agree too.
bool SameAddress(const IpAddress& p, const IpAddress& q)
{
    return std::memcmp(p.bytes, q.bytes, sizeof(p.bytes)) == 0;
}

// The zone of an address that has one, a link-local IPv6 address (fe80::/10); 0 for any other.
DWORD ZoneOf(int family, const IpAddress& address, DWORD scopeId)
{
    // The mask keeps the top two bits of the second byte, as the prefix is ten bits long: FE BF
    // passes (BF & C0 = 80), FE C0 does not.
    const bool linkLocal = family == AF_INET6 && address.bytes[0] == 0xFE && (address.bytes[1] & 0xC0) == 0x80;
    return linkLocal ? scopeId : 0;
}
}

ConnectionRecord RecordOf(int protocol, const NetTableSource::TableEntry& entry)
{
    ConnectionRecord record;
    // Has to come before the assignments; it also clears padding and the tail of the name, which
    // ConnectionTable::Equals compares with memcmp.
    std::memset(&record, 0, sizeof(record));
    record.family = static_cast<WORD>(entry.family);
    record.localAddress = entry.localAddress;
    record.localScopeId = ZoneOf(entry.family, entry.localAddress, entry.localScopeId);
    record.localPort = LOWORD(entry.localPort);
    record.remoteAddress = entry.remoteAddress;
    record.remoteScopeId = ZoneOf(entry.family, entry.remoteAddress, entry.remoteScopeId);
    record.remotePort = LOWORD(entry.remotePort);
    record.tcpState = LOWORD(entry.state);
    record.protocol = static_cast<WORD>(protocol);
    return record;
}

bool IsClosable(const ConnectionRecord& record)
{
    return record.protocol == kProtocolTcp && record.family == AF_INET && record.tcpState == MIB_TCP_STATE_ESTAB;
}

// Each protocol's two tables lie side by side, IPv4 first.
int TableOf(const ConnectionRecord& record)
{
    // A UDP record over IPv6 gives 2 * 1 + 1 = 3, the UDPv6 row.
    return 2 * record.protocol + (record.family == AF_INET6 ? 1 : 0);
}

bool SameEndpoint(const ConnectionRecord& p, const ConnectionRecord& q)
{
    // The owner counts, so the same addresses and ports under another process ID are a different
    // endpoint.
    return p.protocol == q.protocol && p.family == q.family && SameAddress(p.localAddress, q.localAddress)
        && p.localScopeId == q.localScopeId && p.localPort == q.localPort
        && SameAddress(p.remoteAddress, q.remoteAddress) && p.remoteScopeId == q.remoteScopeId
        && p.remotePort == q.remotePort && p.processId == q.processId;
}

// FNV-1a over the fields SameEndpoint compares, so that equal endpoints hash alike whatever their state and name.
size_t EndpointHash(const ConnectionRecord& record)
{
    // Listing fields one by one keeps padding out of the hash. A field added here but not to
    // SameEndpoint would let equal endpoints hash apart.
    const struct {
        const void* bytes;
        size_t size;
    } fields[] = {
        {&record.protocol, sizeof(record.protocol)},     {&record.family, sizeof(record.family)},
        {record.localAddress.bytes, sizeof(record.localAddress.bytes)},
        {&record.localScopeId, sizeof(record.localScopeId)}, {&record.localPort, sizeof(record.localPort)},
        {record.remoteAddress.bytes, sizeof(record.remoteAddress.bytes)},
        {&record.remoteScopeId, sizeof(record.remoteScopeId)}, {&record.remotePort, sizeof(record.remotePort)},
        {&record.processId, sizeof(record.processId)},
    };
    unsigned long long hash = 14695981039346656037ull;
    for (const auto& field : fields) {
        const BYTE* byte = static_cast<const BYTE*>(field.bytes);
        for (size_t at = 0; at < field.size; ++at)
            hash = (hash ^ byte[at]) * 1099511628211ull;
    }
    // Where size_t has 32 bits, this keeps the low half of the hash.
    return static_cast<size_t>(hash);
}
