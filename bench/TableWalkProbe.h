// TableWalkProbe: a table source whose hooks run one given step per entry, or nothing, to time parts of a refresh.
#pragma once
#include "net/NetTableSource.h"

class TableWalkProbe : public NetTableSource {
public:
    typedef void (*Step)(DWORD processId);

    explicit TableWalkProbe(Step step);
    void OnTcpEntry(DWORD localAddress, DWORD localPort, DWORD remoteAddress, DWORD remotePort, DWORD processId,
                    DWORD state) override;
    void OnUdpEntry(DWORD localAddress, DWORD localPort, DWORD processId) override;
    // Walks the owner-reporting TCP table, then the UDP one, as a refresh does.
    void Walk();

    Step step;
};
