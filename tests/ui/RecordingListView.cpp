// RecordingListView: fixture rows for cell texts, images and ordering, and a log of hook calls.
#include "ui/RecordingListView.h"

const FixtureRow kFixtureRows[] = {
    {{"cedar", "2", "x", "n"}, 10},
    {{"alder", "4", "y", "k"}, 11},
    {{"birch", "1", "z", "m"}, 12},
    {{"dogwood", "3", "w", "j"}, 13},
    {{"elm", "5", "v", "i"}, 14},
    {{"fir", "6", "u", "h"}, 15},
    {{"gum", "7", "t", "g"}, 16},
    {{"hazel", "8", "s", "f"}, 17},
};
const int kFixtureRowCount = sizeof kFixtureRows / sizeof kFixtureRows[0];

namespace {
const int kFixtureColumns = sizeof kFixtureRows[0].texts / sizeof kFixtureRows[0].texts[0];

// The fixture row carrying the item data, or none.
const FixtureRow* RowOf(LPARAM itemData)
{
    return itemData >= 0 && itemData < kFixtureRowCount ? &kFixtureRows[itemData] : nullptr;
}

const char* NameOf(Hook hook)
{
    static const char* const names[] = {"Click", "DoubleClick", "RightClick", "Selected",
                                        "ColumnClick", "ColumnSorted", "Compare", "KeyDown"};
    return names[static_cast<int>(hook)];
}
}

bool operator==(const HookCall& p, const HookCall& q)
{
    return p.hook == q.hook && p.argument == q.argument;
}

void PrintTo(const HookCall& call, std::ostream* out)
{
    *out << NameOf(call.hook) << "(" << call.argument << ")";
}

// The fixture text of the cell; none for item data or columns outside the table.
const char* RecordingListView::GetItemText(LPARAM itemData, int column)
{
    const FixtureRow* row = RowOf(itemData);
    return row && column >= 0 && column < kFixtureColumns ? row->texts[column] : nullptr;
}

int RecordingListView::GetItemImage(LPARAM itemData, int)
{
    const FixtureRow* row = RowOf(itemData);
    return row ? row->image : 0;
}

// Orders by the column's text, ascending when the column's flag is set; records the column compared.
int RecordingListView::CompareItems(LPARAM itemData1, LPARAM itemData2, int column)
{
    calls.push_back({Hook::Compare, column});
    const char* text1 = GetItemText(itemData1, column);
    const char* text2 = GetItemText(itemData2, column);
    const int order = lstrcmpA(text1 ? text1 : "", text2 ? text2 : "");
    return IsSortAscending(column) ? order : -order;
}

void RecordingListView::OnItemClick(int position)
{
    calls.push_back({Hook::Click, position});
}

void RecordingListView::OnItemDoubleClick(int position)
{
    calls.push_back({Hook::DoubleClick, position});
}

void RecordingListView::OnItemRightClick(int position)
{
    calls.push_back({Hook::RightClick, position});
}

void RecordingListView::OnItemSelected(int position)
{
    calls.push_back({Hook::Selected, position});
}

void RecordingListView::OnColumnClick(int column)
{
    calls.push_back({Hook::ColumnClick, column});
}

void RecordingListView::OnColumnSorted(int column)
{
    calls.push_back({Hook::ColumnSorted, column});
}

void RecordingListView::OnKeyDown(int key)
{
    calls.push_back({Hook::KeyDown, key});
}
