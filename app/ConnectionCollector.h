// ConnectionCollector: the network table source that turns every table entry into a record and a list row.
#pragma once
#include "net/NetTableSource.h"
#include "app/ConnectionRecord.h"

class ConnectionCollector : public NetTableSource {
public:
    void OnTcpEntry(DWORD localAddress, DWORD localPort, DWORD remoteAddress, DWORD remotePort,
                    DWORD processId, DWORD state) override;
    void OnUdpEntry(DWORD localAddress, DWORD localPort, DWORD processId) override;
    void AddConnectionRow(DWORD processId, ConnectionRecord* record);
};
