// NetTableSource: binds the IP Helper tables by name, walks them through virtual hooks and deletes TCP connections.
#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

// An address of either family in network order, as the tables hold it: an IPv4 address is the first four bytes (the
// DWORD of the IPv4 tables) and the other twelve are zero; an IPv6 address fills all sixteen.
union IpAddress {
    DWORD ipv4;
    BYTE bytes[16];
};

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
    // The plain IPv6 tables, since Vista.
    using GetTcp6TableFn = decltype(&::GetTcp6Table);
    using GetUdp6TableFn = decltype(&::GetUdp6Table);
    // AllocateAndGetTcpExTableFromStack and AllocateAndGetUdpExTableFromStack, the owner tables of Windows XP and
    // Server 2003 (gone since Vista), which the headers do not declare for the Windows versions built for. Their rows
    // are laid out as the extended tables' owner rows, for IPv4 and for IPv6.
    typedef DWORD (WINAPI* AllocateAndGetExTableFn)(PVOID* table, BOOL sorted, HANDLE heap, DWORD flags,
                                                    DWORD family);
    using SocketFn = decltype(&::socket);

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

    // One entry of a table, whatever its family: addresses in network order with their scope IDs (0 for IPv4), ports
    // in host order, the owner or -1 where the table names none, the TCP state number. A UDP entry has no remote end:
    // its remote address, scope, port and state are 0; a listener has no remote port.
    struct TableEntry {
        int family;    // AF_INET or AF_INET6
        IpAddress localAddress;
        DWORD localScopeId;
        DWORD localPort;
        IpAddress remoteAddress;
        DWORD remoteScopeId;
        DWORD remotePort;
        DWORD processId;
        DWORD state;
    };
    // Walks a table of the system's layout through the hooks; answers the number of entries.
    typedef int (*TableWalk)(NetTableSource* source, const void* table);

    NetTableSource();
    virtual ~NetTableSource();
    NetTableSource(const NetTableSource&) = delete;
    NetTableSource& operator=(const NetTableSource&) = delete;

    // One endpoint of a TCP or UDP table of either family.
    virtual void OnTcpEntry(const TableEntry& entry);
    virtual void OnUdpEntry(const TableEntry& entry);
    // The number of entries of the table about to be walked, before its first entry.
    virtual void OnTableSize(DWORD entryCount);

    int Start(int major, int minor);
    void Stop();
    // The IPv4 tables, with owners (Ex) or plain.
    int EnumTcpEx();
    int EnumTcp();
    int EnumUdpEx();
    int EnumUdp();
    // The IPv6 tables. A system without IPv6 has none: nothing is read, as where no function reads them, and no read
    // failed.
    int EnumTcp6Ex();
    int EnumTcp6();
    int EnumUdp6Ex();
    int EnumUdp6();
    // One protocol's owner table of a family, or its plain table when that reports no entry.
    int EnumTcpTables();
    int EnumUdpTables();
    int EnumTcp6Tables();
    int EnumUdp6Tables();
    int CloseTcpConnection(DWORD localAddress, DWORD localPort, DWORD remoteAddress, DWORD remotePort,
                           DWORD state);
    static const char* StateName(DWORD state);
    int RecordStartError(const char* context);

    int winsockStarted;
    // Whether the system has IPv6, decided once by Start: Winsock refuses a socket of the family with WSAEAFNOSUPPORT
    // where IPv6 is not installed (Windows XP where it never was). Taken as present until then.
    int hasIpv6;
    // The Winsock call that decides it, in a field that tests replace.
    SocketFn socketFn = ::socket;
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
    GetTcp6TableFn getTcp6Table;
    GetUdp6TableFn getUdp6Table;
    char errorText[512];
    TableRead lastRead;    // how the last enumeration went
    DWORD readError;       // the system's code for the table read that failed in it, or 0
    DWORD closeError;      // what SetTcpEntry answered the last deletion it refused in the last close; 0: none refused

private:
    template <class ExtendedFn, class TableClass>
    int EnumOwners(AllocateAndGetExTableFn allocate, ExtendedFn extended, TableClass tableClass, int family,
                   TableWalk walk);
    template <class Table, class PlainFn>
    int EnumPlain(PlainFn getTable, TableWalk walk);
    int EnumOwnersElsePlain(int (NetTableSource::*owners)(), int (NetTableSource::*plain)());
    int DetectIpv6();
    int NoTable();
    void ForgetLastRead();
};
