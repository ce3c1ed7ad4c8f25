// ConnectionRecord: one TCP or UDP endpoint of a snapshot, a plain fixed-size record copied bytewise.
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
