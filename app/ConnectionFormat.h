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

    // The text of one cell: it points into the record, a constant, or one shared buffer that the next formatted cell
    // overwrites; null for a column outside 0 to 7.
    static const char* CellText(const ConnectionRecord& record, int column);
    // p against q in the column, ascending: negative when p comes first, 0 when they tie.
    static int Compare(const ConnectionRecord& p, const ConnectionRecord& q, int column);
    // The width that the record's name asks of the name field; 0 for no record.
    static int NameWidth(const ConnectionRecord* record);
    // Lays the record out as one fixed-width line with CR LF, its name padded to the width, into a buffer of
    // kLineSize characters; no record gives empty cells. Answers the line's length.
    static int FormatLine(const ConnectionRecord* record, int width, char* line);
};
