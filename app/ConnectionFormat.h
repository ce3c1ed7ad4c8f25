// ConnectionFormat: how a connection record reads and orders, shared by the list, the clipboard and the console.
#pragma once
#include "app/ConnectionRecord.h"
#include "proc/ServiceNames.h"
#include "ui/ReportListView.h"

// The nine columns of a row, their titles as string resources; the table ends with id 0.
extern const ColumnSpec connectionColumns[];

// Writes a network-order IPv4 address as a dotted quad into a buffer of at least 16 bytes.
char* FormatIPv4(DWORD address, char* buffer);

class ConnectionFormat {
public:
    // Room for the longest address text and its NUL: eight groups of four digits, a zone of ten.
    enum { kColumnCount = 9, kLineSize = 2048, kAddressTextSize = 64 };

    // The widths of the fields that grow to their longest text over the lines of one copy: the name; the type and
    // the addresses, at least as wide as IPv4 rows need (4 and 15); the process ID, at least 5 characters wide; the
    // state and the services, which a line pads and writes only where some row of the copy hosts a service.
    struct Widths {
        int name = 0;
        int type = 4;
        int localAddress = 15;
        int remoteAddress = 15;
        int processId = 5;
        int state = 0;
        int services = 0;
    };

    // Writes an address of either family into a buffer of kAddressTextSize bytes: IPv4 as a dotted quad, IPv6 in
    // RFC 5952's canonical text (lowercase, no leading zeros, the first longest run of two or more zero groups as ::,
    // an IPv4-mapped address as ::ffff:192.0.2.1) with the zone of a non-zero scope ID (fe80::1%12).
    static char* FormatAddress(int family, const IpAddress& address, DWORD scopeId, char* buffer);
    // Whether an IPv6 address is IPv4-mapped (::ffff:0:0/96), the form a dual-stack socket gives an IPv4 peer.
    static bool IsIpv4Mapped(const IpAddress& address);
    // Orders two addresses: IPv4 before IPv6, each by its bytes as a number (dotted-quad order for IPv4), then by
    // zone. Answers -1, 0 or +1.
    static int CompareAddresses(int pFamily, const IpAddress& p, DWORD pScopeId, int qFamily, const IpAddress& q,
                                DWORD qScopeId);

    // The text of one cell: it points into the record, a constant, the services read, or one shared buffer that the
    // next formatted cell overwrites; null for a column outside 0 to 8.
    static const char* CellText(const ConnectionRecord& record, int column);
    // p against q in the column, ascending: negative when p comes first, 0 when they tie.
    static int Compare(const ConnectionRecord& p, const ConnectionRecord& q, int column);
    // Widens the fields to the record's texts where those are longer; no record widens nothing.
    static void Widen(Widths& widths, const ConnectionRecord* record);
    // Lays the record out as one fixed-width line with CR LF, its name, type, addresses and ID padded to the widths,
    // into a buffer of kLineSize characters; no record gives empty cells. Where some row of the copy hosts a service
    // (widths.services is not 0), the state is padded too and the services follow it. Answers the line's length.
    static int FormatLine(const ConnectionRecord* record, const Widths& widths, char* line);

    // The services of the snapshot whose records are formatted, set by whoever takes it; null reads as none.
    static const ServiceNames* services;
};
