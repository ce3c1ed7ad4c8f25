// Tests of the wrapper's own state: a new wrapper, the per-column sort directions and the sort callback.
#include "ui/RecordingListView.h"
#include <gtest/gtest.h>
#include <climits>

namespace {
enum class FlagOp { Is, Set, Toggle };

// One step of a script over the direction flags, with the answer it must give.
struct FlagStep {
    FlagOp op;
    int column;
    int value;
    int expected;
};

int Apply(ReportListView& view, const FlagStep& step)
{
    switch (step.op) {
    case FlagOp::Is:     return view.IsSortAscending(step.column);
    case FlagOp::Set:    return view.SetSortAscending(step.column, step.value);
    case FlagOp::Toggle: return view.ToggleSortAscending(step.column);
    }
    return -1;
}
}

TEST(ReportListViewState, NewWrapperIsUnattachedWithRowZeroCurrentAndEveryFlagClear)
{
    ReportListView view;
    EXPECT_EQ(0, view.CurrentItem());
    for (int column = 0; column < ReportListView::kSortColumns; ++column) EXPECT_EQ(0, view.IsSortAscending(column));
    EXPECT_EQ(nullptr, view.control);
    EXPECT_EQ(0, view.activeSortColumn);
    EXPECT_EQ(nullptr, view.selectedBackBrush);
    EXPECT_EQ(nullptr, view.backBrush);
    EXPECT_EQ(nullptr, view.altBackBrush);
}

TEST(ReportListViewState, AttachingNoWindowCapturesNothing)
{
    ReportListView view;
    view.Attach(nullptr);
    EXPECT_EQ(nullptr, view.control);
    EXPECT_EQ(0u, view.selectedBackColor | view.selectedTextColor | view.backColor | view.altBackColor);
    EXPECT_EQ(nullptr, view.selectedBackBrush);
    EXPECT_EQ(nullptr, view.backBrush);
    EXPECT_EQ(nullptr, view.altBackBrush);
}

TEST(ReportListViewState, FlagsKeepTheStoredValueAndToggleBetweenOneAndZero)
{
    static const FlagStep kScript[] = {
        {FlagOp::Toggle, 3, 0, 1},   // a clear flag toggles to 1
        {FlagOp::Toggle, 3, 0, 0},   // and back to 0
        {FlagOp::Set, 5, 7, 0},      // answers the previous value
        {FlagOp::Is, 5, 0, 7},       // keeps the value as given
        {FlagOp::Set, 5, 2, 7},
        {FlagOp::Toggle, 5, 0, 0},   // any set flag toggles to 0
        {FlagOp::Toggle, 5, 0, 1},
        {FlagOp::Set, 0, 1, 0},      // first column
        {FlagOp::Set, 15, 1, 0},     // last column
        {FlagOp::Is, 15, 0, 1},
        {FlagOp::Is, 3, 0, 0},       // columns keep their own flags
        {FlagOp::Is, 4, 0, 0},
        {FlagOp::Is, 0, 0, 1},
    };
    ReportListView view;
    for (const FlagStep& step : kScript) {
        SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(step.op) << " column " << step.column);
        EXPECT_EQ(step.expected, Apply(view, step));
    }
}

TEST(ReportListViewState, ColumnsOutsideTheSixteenHaveNoFlagAndChangeNothing)
{
    static const int kColumns[] = {-1, 16, 17, INT_MIN, INT_MAX};
    ReportListView view;
    for (int column = 0; column < ReportListView::kSortColumns; ++column) view.SetSortAscending(column, 1);
    view.currentItem = 5;
    for (int column : kColumns) {
        SCOPED_TRACE(column);
        EXPECT_EQ(0, view.IsSortAscending(column));
        EXPECT_EQ(0, view.SetSortAscending(column, 9));
        EXPECT_EQ(0, view.ToggleSortAscending(column));
        EXPECT_EQ(0, view.IsSortAscending(column));
    }
    for (int column = 0; column < ReportListView::kSortColumns; ++column) EXPECT_EQ(1, view.IsSortAscending(column));
    EXPECT_EQ(nullptr, view.control);
    EXPECT_EQ(5, view.currentItem);
}

TEST(ReportListViewState, SortCallbackComparesOnTheActiveColumnOfTheWrapperItIsGiven)
{
    RecordingListView view;
    view.SetSortAscending(1, 1);
    view.activeSortColumn = 1;
    const LPARAM wrapper = reinterpret_cast<LPARAM>(&view);
    // Rows 0 and 1 read "cedar" and "alder" in column 0 but "2" and "4" in column 1.
    EXPECT_LT(ReportListView::SortCallback(0, 1, wrapper), 0);
    EXPECT_GT(ReportListView::SortCallback(1, 0, wrapper), 0);
    EXPECT_EQ(0, ReportListView::SortCallback(0, 1, 0));
    EXPECT_EQ((std::vector<HookCall>{{Hook::Compare, 1}, {Hook::Compare, 1}}), view.calls);
}
