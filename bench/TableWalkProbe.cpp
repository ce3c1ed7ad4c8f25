// TableWalkProbe: the table walk of a refresh with each entry's work replaced by one step, or by none.
#include "bench/TableWalkProbe.h"

TableWalkProbe::TableWalkProbe(Step step) : step(step)
{
}

void TableWalkProbe::OnTcpEntry(DWORD, DWORD, DWORD, DWORD, DWORD processId, DWORD)
{
    if (step)
        step(processId);
}

void TableWalkProbe::OnUdpEntry(DWORD, DWORD, DWORD processId)
{
    if (step)
        step(processId);
}

void TableWalkProbe::Walk()
{
    EnumTcpEx();
    EnumUdpEx();
}
