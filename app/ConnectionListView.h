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
    void OnItemRightClick(int position) override;
    void OnColumnClick(int column) override;
};
