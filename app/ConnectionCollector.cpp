// ConnectionCollector: records built from table entries, completed with the owner's name and icon, added as rows.
#include "app/ConnectionCollector.h"
#include "app/AppState.h"
#include "app/RefreshCycle.h"
#include <shellapi.h>
#include <cstring>

void ConnectionCollector::OnTcpEntry(DWORD localAddress, DWORD localPort, DWORD remoteAddress, DWORD remotePort,
                                     DWORD processId, DWORD state)
{
    ConnectionRecord record;
    std::memset(&record, 0, sizeof(record));
    record.localAddress = localAddress;
    record.localPort = LOWORD(localPort);
    record.remoteAddress = remoteAddress;
    record.remotePort = LOWORD(remotePort);
    record.tcpState = LOWORD(state);
    record.protocol = kProtocolTcp;
    AddConnectionRow(processId, &record);
}

void ConnectionCollector::OnUdpEntry(DWORD localAddress, DWORD localPort, DWORD processId)
{
    ConnectionRecord record;
    std::memset(&record, 0, sizeof(record));
    record.localAddress = localAddress;
    record.localPort = LOWORD(localPort);
    record.protocol = kProtocolUdp;
    AddConnectionRow(processId, &record);
}

namespace {
// Names the owner in the record and answers the index of its icon in the row images, or -1.
int DescribeOwner(DWORD processId, ConnectionRecord* record)
{
    char path[MAX_PATH];
    app.processes.GetProcessPath(processId, path, MAX_PATH);
    if (app.showFullPath) {
        lstrcpynA(record->processName, path, MAX_PATH);
    } else {
        char fileName[256];
        char extension[256];
        SplitPath(path, nullptr, nullptr, fileName, extension);
        MakePath(record->processName, nullptr, nullptr, fileName, extension);
    }
    WORD iconIndex = 0;
    HICON icon = ExtractAssociatedIconA(app.instance, path, &iconIndex);
    if (!icon)
        return -1;
    int image = ImageList_ReplaceIcon(app.rowImages, -1, icon);
    DestroyIcon(icon);
    return image;
}
}

// Completes the record with its owner, appends it to the snapshot and inserts its row.
void ConnectionCollector::AddConnectionRow(DWORD processId, ConnectionRecord* record)
{
    int image = -1;
    record->processId = processId;
    record->processName[0] = '\0';
    if (processId != 0xFFFFFFFF)
        image = DescribeOwner(processId, record);
    int index = app.connections.Append(*record);
    app.connectionList.InsertItem(nullptr, -1, image, index);
}
