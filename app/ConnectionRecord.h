// ConnectionRecord: one TCP or UDP endpoint of a snapshot, a plain fixed-size record copied bytewise; its builders.
#pragma once
#include <windows.h>

enum { kProtocolTcp = 0, kProtocolUdp = 1 };

struct ConnectionRecord {
    DWORD localAddress;     // network byte order
    WORD localPort;         // host byte order
    DWORD remoteAddress;
    WORD remotePort;
    DWORD processId;        // 0xFFFFFFFF when the table named no owner
    WORD tcpState;          // MIB_TCP_STATE number, 0 for UDP
    WORD protocol;          // kProtocolTcp or kProtocolUdp
    char processName[MAX_PATH];
};

// A record of one table entry, zero-filled apart from its endpoint fields (ports in host order, low 16 bits kept);
// the owner's fields are the caller's to fill.
ConnectionRecord TcpRecord(DWORD localAddress, DWORD localPort, DWORD remoteAddress, DWORD remotePort, DWORD state);
ConnectionRecord UdpRecord(DWORD localAddress, DWORD localPort);
