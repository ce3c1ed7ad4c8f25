// ConnectionFormat: how a connection record reads and orders, shared by the list, the clipboard and the console.
#pragma once
#include "app/ConnectionRecord.h"
#include "ui/ReportListView.h"

// The eight columns of a row, their titles as string resources; the table ends with id 0.
extern const ColumnSpec connectionColumns[];

// Writes a network-order IPv4 address as a dotted quad into a buffer of at least 16 bytes.
char* FormatIPv4(DWORD address, char* buffer);

class ConnectionFormat {
public:
    enum { kColumnCount = 8, kLineSize = 1024 };

    // The widths of the fields that grow to their longest text over the lines of one copy: the name, and the process
    // ID, which is at least 5 characters wide.
    struct Widths {
        int name = 0;
        int processId = 5;
    };

    // The text of one cell: it points into the record, a constant, or one shared buffer that the next formatted cell
    // overwrites; null for a column outside 0 to 7.
    static const char* CellText(const ConnectionRecord& record, int column);
    // p against q in the column, ascending: negative when p comes first, 0 when they tie.
    static int Compare(const ConnectionRecord& p, const ConnectionRecord& q, int column);
    // Widens the fields to the record's texts where those are longer; no record widens nothing.
    static void Widen(Widths& widths, const ConnectionRecord* record);
    // Lays the record out as one fixed-width line with CR LF, its name and ID padded to the widths, into a buffer of
    // kLineSize characters; no record gives empty cells. Answers the line's length.
    static int FormatLine(const ConnectionRecord* record, const Widths& widths, char* line);
};
