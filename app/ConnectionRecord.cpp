// ConnectionRecord: the record of a table entry, the connections the system can close, the tables a snapshot reads.
#include "app/ConnectionRecord.h"
#include <cstring>

const EndpointTable kEndpointTables[kEndpointTableCount] = {
    {kProtocolTcp, AF_INET, "TCP", &NetTableSource::EnumTcpTables, false},
    {kProtocolTcp, AF_INET6, "TCPv6", &NetTableSource::EnumTcp6Tables, true},
    {kProtocolUdp, AF_INET, "UDP", &NetTableSource::EnumUdpTables, false},
    {kProtocolUdp, AF_INET6, "UDPv6", &NetTableSource::EnumUdp6Tables, true},
};

namespace {
// The zone of an address that has one, a link-local IPv6 address (fe80::/10); 0 for any other.
DWORD ZoneOf(int family, const IpAddress& address, DWORD scopeId)
{
    const bool linkLocal = family == AF_INET6 && address.bytes[0] == 0xFE && (address.bytes[1] & 0xC0) == 0x80;
    return linkLocal ? scopeId : 0;
}
}

ConnectionRecord RecordOf(int protocol, const NetTableSource::TableEntry& entry)
{
    ConnectionRecord record;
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
    return 2 * record.protocol + (record.family == AF_INET6 ? 1 : 0);
}
