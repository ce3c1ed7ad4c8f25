// ConnectionRecord: one TCP or UDP endpoint of a snapshot, a plain fixed-size record copied bytewise; its builder.
#pragma once
#include "net/NetTableSource.h"

enum { kProtocolTcp = 0, kProtocolUdp = 1 };

// Every byte that no field value covers is zero, so records compare bytewise.
struct ConnectionRecord {
    IpAddress localAddress;     // network byte order
    DWORD localScopeId;         // the zone of a link-local IPv6 address, else 0
    WORD localPort;             // host byte order
    IpAddress remoteAddress;
    DWORD remoteScopeId;
    WORD remotePort;
    DWORD processId;            // 0xFFFFFFFF when the table named no owner
    WORD tcpState;              // MIB_TCP_STATE number, 0 for UDP
    WORD protocol;              // kProtocolTcp or kProtocolUdp
    WORD family;                // AF_INET or AF_INET6
    char processName[MAX_PATH];
};

// A record of one table entry of the protocol, zero-filled apart from its endpoint fields (ports and state in their
// low 16 bits, the scope of a link-local address alone); the owner's fields are the caller's to fill.
ConnectionRecord RecordOf(int protocol, const NetTableSource::TableEntry& entry);

// Whether two records are of one endpoint: the same protocol, family, addresses with their zones, ports and owner;
// their states and names may differ.
bool SameEndpoint(const ConnectionRecord& p, const ConnectionRecord& q);
// A hash of what SameEndpoint compares.
size_t EndpointHash(const ConnectionRecord& record);

// Whether the system can delete the record's connection: an established IPv4 TCP connection (SetTcpEntry takes no
// IPv6 row).
bool IsClosable(const ConnectionRecord& record);

// The system's endpoint tables, in the order a snapshot reads them: each protocol's IPv4 table, then its IPv6 table.
// The order is also the Type column's.
struct EndpointTable {
    int protocol;
    int family;
    const char* name;                      // the Type column's text of its rows
    int (NetTableSource::*enumerate)();    // its owner table, else its plain one
    bool optional;                         // a system may lack the family: where no function reads the table, it has
                                           // none, and no table is missing
};
enum { kEndpointTableCount = 4 };
extern const EndpointTable kEndpointTables[kEndpointTableCount];
// The position in kEndpointTables of the table the record came from.
int TableOf(const ConnectionRecord& record);
