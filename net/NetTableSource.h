// NetTableSource: binds the IP Helper tables by name, walks them through virtual hooks and deletes TCP connections.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

class NetTableSource {
public:
    // Functions bound by name take the headers' own types, so a wrong calling convention or argument cannot compile
    // on either build.
    using GetAdaptersInfoFn = decltype(&::GetAdaptersInfo);
    using GetTcpTableFn = decltype(&::GetTcpTable);
    using GetUdpTableFn = decltype(&::GetUdpTable);
    using SetTcpEntryFn = decltype(&::SetTcpEntry);
    using GetExtendedTcpTableFn = decltype(&::GetExtendedTcpTable);
    using GetExtendedUdpTableFn = decltype(&::GetExtendedUdpTable);
    // AllocateAndGetTcpExTableFromStack and AllocateAndGetUdpExTableFromStack, the owner tables of Windows XP and
    // Server 2003 (gone since Vista), which the headers do not declare for the Windows versions built for.
    typedef DWORD (WINAPI* AllocateAndGetExTableFn)(PVOID* table, BOOL sorted, HANDLE heap, DWORD flags,
                                                    DWORD family);

    // How many times a table read fetches again while the table outgrows the buffer.
    enum { kTableFetchAttempts = 4 };
    // Room a fetch asks beyond the size the system reported: half as much again and this many bytes, enough for a
    // burst of new connections between the size query and the fetch.
    enum { kTableSlackBytes = 16384 };
    // What CloseTcpConnection answers when it could not read the table, so nothing was tried.
    enum { kTableUnread = -1 };
    // How the last enumeration went: no function to read its table, the table read whole, or not read.
    enum TableRead { kReadNothing, kReadWhole, kReadFailed };
    // What EnumTcpTables and EnumUdpTables answer, as flags: a table was read whole; a read failed; rows came from
    // the plain table, so without their owners.
    enum { kTablesRead = 1, kTablesFailed = 2, kTablesWithoutOwners = 4 };

    NetTableSource();
    virtual ~NetTableSource();
    NetTableSource(const NetTableSource&) = delete;
    NetTableSource& operator=(const NetTableSource&) = delete;

    // One endpoint of a table: addresses in network order, ports in host order, processId -1 for no owner.
    virtual void OnTcpEntry(DWORD localAddress, DWORD localPort, DWORD remoteAddress, DWORD remotePort,
                            DWORD processId, DWORD state);
    virtual void OnUdpEntry(DWORD localAddress, DWORD localPort, DWORD processId);
    // The number of entries of the table about to be walked, before its first entry.
    virtual void OnTableSize(DWORD entryCount);

    int Start(int major, int minor);
    void Stop();
    int EnumTcpEx();
    int EnumTcp();
    int EnumUdpEx();
    int EnumUdp();
    // One protocol's owner table, or its plain table when that reports no entry.
    int EnumTcpTables();
    int EnumUdpTables();
    int CloseTcpConnection(DWORD localAddress, DWORD localPort, DWORD remoteAddress, DWORD remotePort,
                           DWORD state);
    static const char* StateName(DWORD state);
    int RecordStartError(const char* context);

    int winsockStarted;
    int lastError;
    HMODULE ipHlpApi;
    GetAdaptersInfoFn getAdaptersInfo;
    GetTcpTableFn getTcpTable;
    GetUdpTableFn getUdpTable;
    SetTcpEntryFn setTcpEntry;
    AllocateAndGetExTableFn allocateAndGetTcpExTableFromStack;
    AllocateAndGetExTableFn allocateAndGetUdpExTableFromStack;
    GetExtendedTcpTableFn getExtendedTcpTable;
    GetExtendedUdpTableFn getExtendedUdpTable;
    char errorText[512];
    TableRead lastRead;    // how the last enumeration went
    DWORD readError;       // the system's code for the table read that failed in it, or 0
    DWORD closeError;      // what SetTcpEntry answered the last deletion it refused in the last close; 0: none refused

private:
    int EnumOwnersElsePlain(int (NetTableSource::*owners)(), int (NetTableSource::*plain)());
    void ForgetLastRead();
};
