// TableWalkProbe: the table walk of a refresh with each entry's work replaced by one step, or by none.
#include "bench/TableWalkProbe.h"

TableWalkProbe::TableWalkProbe(Step step) : step(step)
{
}

void TableWalkProbe::OnTcpEntry(const TableEntry& entry)
{
    if (step)
        step(entry.processId);
}

void TableWalkProbe::OnUdpEntry(const TableEntry& entry)
{
    if (step)
        step(entry.processId);
}

void TableWalkProbe::Walk()
{
    EnumTcpEx();
    EnumTcp6Ex();
    EnumUdpEx();
    EnumUdp6Ex();
}
