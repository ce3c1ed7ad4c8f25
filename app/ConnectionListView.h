// ConnectionListView: how connection records read and order in the main list, and the list's hooks.
#pragma once
#include "ui/ReportListView.h"

extern const ColumnSpec connectionColumns[];

// Writes a network-order IPv4 address as a dotted quad into a buffer of at least 16 bytes.
char* FormatIPv4(DWORD address, char* buffer);

class ConnectionListView : public ReportListView {
public:
    const char* GetItemText(LPARAM itemData, int column) override;
    int CompareItems(LPARAM itemData1, LPARAM itemData2, int column) override;
    int GetItemImage(LPARAM itemData, int column) override;
    void OnItemDoubleClick(int position) override;
    void OnItemRightClick(int position) override;
    void OnItemSelected(int position) override;
    void OnColumnClick(int column) override;
};
