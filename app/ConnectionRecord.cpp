// ConnectionRecord builders: a zero-filled record with the endpoint fields of one TCP or UDP table entry.
#include "app/ConnectionRecord.h"
#include <cstring>

ConnectionRecord TcpRecord(DWORD localAddress, DWORD localPort, DWORD remoteAddress, DWORD remotePort, DWORD state)
{
    ConnectionRecord record;
    std::memset(&record, 0, sizeof(record));
    record.localAddress = localAddress;
    record.localPort = LOWORD(localPort);
    record.remoteAddress = remoteAddress;
    record.remotePort = LOWORD(remotePort);
    record.tcpState = LOWORD(state);
    record.protocol = kProtocolTcp;
    return record;
}

ConnectionRecord UdpRecord(DWORD localAddress, DWORD localPort)
{
    ConnectionRecord record;
    std::memset(&record, 0, sizeof(record));
    record.localAddress = localAddress;
    record.localPort = LOWORD(localPort);
    record.protocol = kProtocolUdp;
    return record;
}
