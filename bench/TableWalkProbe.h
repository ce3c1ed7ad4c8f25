// TableWalkProbe: a table source whose hooks run one given step per entry, or nothing, to time parts of a refresh.
#pragma once
#include "net/NetTableSource.h"

class TableWalkProbe : public NetTableSource {
public:
    typedef void (*Step)(DWORD processId);

    explicit TableWalkProbe(Step step);
    void OnTcpEntry(const TableEntry& entry) override;
    void OnUdpEntry(const TableEntry& entry) override;
    // Walks the owner-reporting TCP tables, IPv4 then IPv6, then the UDP ones, as a refresh does.
    void Walk();

    Step step;
};
