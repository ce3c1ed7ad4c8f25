// ConnectionListView: the main list over the snapshot's records, read and ordered as ConnectionFormat says.
#pragma once
#include "app/ConnectionFormat.h"
#include "ui/ReportListView.h"
#include <vector>

// How a refresh marks a row: an endpoint that appeared, one whose state changed, one that vanished (its last texts
// listed until the next refresh).
enum RowMark : BYTE { kUnmarked, kAppeared, kRestated, kVanished };

class ConnectionListView : public ReportListView {
public:
    const char* GetItemText(LPARAM itemData, int column) override;
    int CompareItems(LPARAM itemData1, LPARAM itemData2, int column) override;
    int GetItemImage(LPARAM itemData, int column) override;
    // A marked row's colours; the system's where high contrast is on.
    COLORREF GetTextColor(int itemData) override;
    COLORREF GetTextBackColor(int itemData) override;
    void OnItemDoubleClick(int position) override;
    void OnColumnClick(int column) override;
    void OnKeyDown(int key) override;
    // The record behind the row at a position; null when the position holds no row or the row no record.
    const ConnectionRecord* RecordAt(int position) const;
    // The record behind the current row; null when no row is current.
    const ConnectionRecord* CurrentRecord() const;
    // Whether the row at a position shows an endpoint that has vanished.
    bool IsVanished(int position) const;
    // Widens each address column to the widest address text of the records where the column is narrower; never
    // narrows one, so a width the user chose stays.
    void FitAddressColumns(const std::vector<const ConnectionRecord*>& records);
};
