// NetTableSource: binds the IP Helper tables by name, walks them through virtual hooks and deletes TCP connections.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

class NetTableSource {
public:
    typedef DWORD (WINAPI* GetAdaptersInfoFn)(PIP_ADAPTER_INFO adapters, PULONG size);
    typedef DWORD (WINAPI* GetTcpTableFn)(PMIB_TCPTABLE table, PDWORD size, BOOL sorted);
    typedef DWORD (WINAPI* GetUdpTableFn)(PMIB_UDPTABLE table, PDWORD size, BOOL sorted);
    typedef DWORD (WINAPI* SetTcpEntryFn)(PMIB_TCPROW row);
    typedef DWORD (WINAPI* AllocateAndGetExTableFn)(PVOID* table, BOOL sorted, HANDLE heap, DWORD flags,
                                                    DWORD family);
    typedef DWORD (WINAPI* GetExtendedTcpTableFn)(PVOID table, PDWORD size, BOOL sorted, ULONG family,
                                                  TCP_TABLE_CLASS tableClass, ULONG reserved);
    typedef DWORD (WINAPI* GetExtendedUdpTableFn)(PVOID table, PDWORD size, BOOL sorted, ULONG family,
                                                  UDP_TABLE_CLASS tableClass, ULONG reserved);

    // How many times a table read repeats its size query and fetch while the table outgrows the buffer.
    enum { kTableFetchAttempts = 4 };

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
};
