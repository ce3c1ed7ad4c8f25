// RecordingListView: a list wrapper that serves rows from a fixed table and records the hooks it receives.
#pragma once
#include "ui/ReportListView.h"
#include <ostream>
#include <vector>

enum class Hook { Click, DoubleClick, RightClick, Selected, ColumnClick, ColumnSorted, Compare, KeyDown };

// One hook call with its position or column.
struct HookCall {
    Hook hook;
    int argument;
};
bool operator==(const HookCall& p, const HookCall& q);
void PrintTo(const HookCall& call, std::ostream* out);

// One row of the fixture table: the texts of four columns and the row's image.
struct FixtureRow {
    const char* texts[4];
    int image;
};
extern const FixtureRow kFixtureRows[];
extern const int kFixtureRowCount;

class RecordingListView : public ReportListView {
public:
    const char* GetItemText(LPARAM itemData, int column) override;
    int GetItemImage(LPARAM itemData, int column) override;
    int CompareItems(LPARAM itemData1, LPARAM itemData2, int column) override;
    void OnItemClick(int position) override;
    void OnItemDoubleClick(int position) override;
    void OnItemRightClick(int position) override;
    void OnItemSelected(int position) override;
    void OnColumnClick(int column) override;
    void OnColumnSorted(int column) override;
    void OnKeyDown(int key) override;

    std::vector<HookCall> calls;
};
