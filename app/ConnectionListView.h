// ConnectionListView: the main list over the snapshot's records, read and ordered as ConnectionFormat says.
#pragma once
#include "app/ConnectionFormat.h"
#include "ui/ReportListView.h"

class ConnectionListView : public ReportListView {
public:
    const char* GetItemText(LPARAM itemData, int column) override;
    int CompareItems(LPARAM itemData1, LPARAM itemData2, int column) override;
    int GetItemImage(LPARAM itemData, int column) override;
    void OnItemDoubleClick(int position) override;
    void OnColumnClick(int column) override;
    void OnKeyDown(int key) override;
    // The record behind the row at a position; null when the position holds no row or the row no record.
    const ConnectionRecord* RecordAt(int position) const;
    // The record behind the current row; null when no row is current.
    const ConnectionRecord* CurrentRecord() const;
    // Widens each address column to its widest address text where the column is narrower; never narrows one, so a
    // width the user chose stays.
    void FitAddressColumns();
};
