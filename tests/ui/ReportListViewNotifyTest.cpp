// Tests of how the control's notifications reach the hooks: clicks, keys, header clicks, selection changes and sorting.
#include "ui/ListWindowFixture.h"

namespace {
// Follows notifications from the list control through its parent dialog into the wrapper's
// HandleNotify and on to the hooks, which the recording view logs in calls. Some tests send real
// mouse and key messages, others change row states or build a notice by hand to reach cases that
// are hard to click. Cases refill the rows and set the starting state first, because selecting a
// row already changes the current row and logs a hook call; where that matters, the log is cleared
// just before the action. Sort results are read back as item data in row order.
class ReportListViewNotify : public ListWindowFixture {};

// One press and release of a mouse button; a press of 0 marks no press.
struct ButtonPress {
    UINT press;
    UINT release;
};
const ButtonPress kLeft = {WM_LBUTTONDOWN, WM_LBUTTONUP};
// Windows delivers the second press of a double click as a message of its own in place of another
// button-down, so a double click is kLeft followed by kLeftAgain.
const ButtonPress kLeftAgain = {WM_LBUTTONDBLCLK, WM_LBUTTONUP};
const ButtonPress kRight = {WM_RBUTTONDOWN, WM_RBUTTONUP};
const ButtonPress kNone = {0, 0};

// The dialog's own window procedure, and the per-row deletion notices that reached it while it was counted.
WNDPROC dialogProcedure = nullptr;
int rowDeletionNotices = 0;

// Stands in for the dialog's procedure during one test and passes each message on, so the wrapper
// still receives and answers its notifications. Every WM_NOTIFY structure begins with an NMHDR,
// which makes the code readable before the kind of notice is known.
LRESULT CALLBACK CountRowDeletionNotices(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == LVN_DELETEITEM) ++rowDeletionNotices;
    return CallWindowProcA(dialogProcedure, window, message, wParam, lParam);
}
}

TEST_F(ReportListViewNotify, ClicksMakeTheirRowCurrentAndReachTheirHook)
{
    struct ClickCase {
        const char* name;
        ButtonPress presses[2];
        int row;  // -1 clicks below the last row
        std::vector<HookCall> expectedClicks;
    };
    const ClickCase kCases[] = {
        {"left click on a row", {kLeft, kNone}, 2, {{Hook::Click, 2}}},
        {"left click below the rows", {kLeft, kNone}, -1, {{Hook::Click, -1}}},
        {"double click on a row", {kLeft, kLeftAgain}, 3, {{Hook::Click, 3}, {Hook::DoubleClick, 3}}},
        {"right click on a row", {kRight, kNone}, 0, {{Hook::RightClick, 0}}},
        {"right click below the rows", {kRight, kNone}, -1, {{Hook::RightClick, -1}}},
    };
    for (const ClickCase& c : kCases) {
        SCOPED_TRACE(c.name);
        FillRows({0, 1, 2, 3});
        // Row 1 starts selected and current, so the cases below the rows prove that such a click
        // takes the current row away, and the others that it moves.
        SetRowState(1, LVIS_SELECTED, LVIS_SELECTED);
        view.calls.clear();
        const POINT point = c.row >= 0 ? RowCenter(c.row) : BelowRows();
        for (const ButtonPress& button : c.presses) {
            if (button.press) Press(list, point, button.press, button.release);
        }
        // How often the control reports the clicked row's state is its own affair; it must be that row.
        std::vector<HookCall> clicks;
        int selections = 0;
        for (const HookCall& call : view.calls) {
            // Selection calls are split off because their number may vary; the click hooks must
            // match exactly and in order, so a double click has to log Click 3 and then
            // DoubleClick 3.
            if (call.hook != Hook::Selected) {
                clicks.push_back(call);
                continue;
            }
            EXPECT_EQ(c.row, call.argument);
            ++selections;
        }
        EXPECT_EQ(c.expectedClicks, clicks);
        // A click below the rows must log no selection at all, while a click on a row must log at
        // least one.
        EXPECT_EQ(c.row >= 0, selections > 0);
        EXPECT_EQ(c.row, view.CurrentItem());
    }
}

TEST_F(ReportListViewNotify, EveryKeyPressedInTheListReachesTheKeyHookOnce)
{
    struct KeyCase { const char* name; WPARAM key; };
    const KeyCase kCases[] = {{"F5", VK_F5}, {"a letter", 'C'}, {"an arrow, which also moves the selection", VK_DOWN}};
    for (const KeyCase& c : kCases) {
        SCOPED_TRACE(c.name);
        FillRows({0, 1, 2, 3});
        // The down arrow moves from the focused row, so row 1 needs the focus as well as the
        // selection.
        SetRowState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        view.calls.clear();
        SendMessageA(list, WM_KEYDOWN, c.key, 1);
        std::vector<HookCall> keys;
        for (const HookCall& call : view.calls) {
            // The arrow key also changes the selection, which logs further calls; only the key
            // calls are compared, and there must be exactly one.
            if (call.hook == Hook::KeyDown) keys.push_back(call);
        }
        EXPECT_EQ((std::vector<HookCall>{{Hook::KeyDown, static_cast<int>(c.key)}}), keys);
    }
}

// The click sorts by the direction already stored for the column. With the flag at 1, column 3
// orders as j, k, m, n, which is item data 3, 1, 2, 0; with 0 the order is reversed.
TEST_F(ReportListViewNotify, HeaderClickAnnouncesSortsByTheColumnThenAnnouncesTheSort)
{
    struct HeaderCase { int ascending; std::vector<LPARAM> expectedOrder; };
    // Column 3 reads n, k, m, j for the rows with item data 0 to 3.
    const HeaderCase kCases[] = {{0, {0, 2, 1, 3}}, {1, {3, 1, 2, 0}}};
    for (const HeaderCase& c : kCases) {
        SCOPED_TRACE(c.ascending);
        FillRows({0, 1, 2, 3});
        view.SetSortAscending(3, c.ascending);
        ClickHeader(3);
        // Stops the test before front and back could be called on an empty log. Three is the least
        // possible: the click, one comparison and the sorted notice. The log is not cleared here,
        // so filling the rows has to leave it empty.
        ASSERT_GE(view.calls.size(), 3u);
        EXPECT_EQ((HookCall{Hook::ColumnClick, 3}), view.calls.front());
        EXPECT_EQ((HookCall{Hook::ColumnSorted, 3}), view.calls.back());
        for (size_t k = 1; k + 1 < view.calls.size(); ++k) EXPECT_EQ((HookCall{Hook::Compare, 3}), view.calls[k]);
        EXPECT_EQ(c.expectedOrder, RowOrder());
        EXPECT_EQ(3, view.activeSortColumn);
    }
}

// The notices are built by hand, so the row's state at the time of the click is fully controlled.
// The hook is called in all nine combinations; only the current row depends on whether the clicked
// row is selected.
TEST_F(ReportListViewNotify, AClickMakesItsRowCurrentOnlyWhenTheRowEndsSelected)
{
    struct ClickNotice { const char* name; UINT code; Hook hook; };
    const ClickNotice kNotices[] = {
        {"click", NM_CLICK, Hook::Click},
        {"double click", NM_DBLCLK, Hook::DoubleClick},
        {"right click", NM_RCLICK, Hook::RightClick},
    };
    // Row 2 is selected and current; a Ctrl+click on it takes its selection away before the click is reported.
    struct RowCase { const char* name; bool deselected; int row; int expectedCurrent; };
    const RowCase kRows[] = {
        {"on the selected row", false, 2, 2},
        {"that deselected its row", true, 2, -1},
        {"on a row that stayed unselected", false, 3, 2},
    };
    for (const ClickNotice& notice : kNotices) {
        for (const RowCase& c : kRows) {
            SCOPED_TRACE(testing::Message() << notice.name << " " << c.name);
            FillRows({0, 1, 2, 3});
            SetRowState(2, LVIS_SELECTED, LVIS_SELECTED);
            ASSERT_EQ(2, view.CurrentItem());
            // Deselecting the current row already sets the current row to -1; the click notice
            // that follows must not bring row 2 back.
            if (c.deselected) SetRowState(2, 0, LVIS_SELECTED);
            view.calls.clear();
            NMITEMACTIVATE click = {};
            // The sender has to be the list, since notices from other windows are answered with 0
            // and dropped.
            click.hdr.hwndFrom = list;
            click.hdr.code = notice.code;
            click.iItem = c.row;
            EXPECT_EQ(1, view.HandleNotify(0, &click.hdr));
            EXPECT_EQ((std::vector<HookCall>{{notice.hook, c.row}}), view.calls);
            EXPECT_EQ(c.expectedCurrent, view.CurrentItem());
        }
    }
}

// The current row is kept as a position, so a sort has to move it along with its row. Selecting
// cedar at 0 and sorting column 0 ascending gives alder, birch, cedar, dogwood, so the position
// becomes 2 while the item data stays 0.
TEST_F(ReportListViewNotify, HeaderSortKeepsTheCurrentRowOnTheRowTheUserSelected)
{
    struct FollowCase {
        const char* name;
        int clickedRow;  // -1 clicks below the rows
        int column, ascending;
        LPARAM expectedData;
        int expectedPosition;
    };
    // Rows 0 to 3 read cedar, alder, birch, dogwood in column 0 and 2, 4, 1, 3 in column 1.
    const FollowCase kCases[] = {
        {"top row moves to the third place", 0, 0, 1, 0, 2},
        {"last row moves to the top", 3, 0, 0, 3, 0},
        {"second row moves to the bottom", 1, 1, 1, 1, 3},
        {"no row current stays so", -1, 0, 1, -1, -1},
    };
    for (const FollowCase& c : kCases) {
        SCOPED_TRACE(c.name);
        FillRows({0, 1, 2, 3});
        view.SetSortAscending(c.column, c.ascending);
        Press(list, c.clickedRow >= 0 ? RowCenter(c.clickedRow) : BelowRows(), WM_LBUTTONDOWN, WM_LBUTTONUP);
        // Confirms the starting point; without it a click that missed its row would look like a
        // sorting failure.
        ASSERT_EQ(c.clickedRow, view.CurrentItem());
        ClickHeader(c.column);
        EXPECT_EQ(c.expectedPosition, view.CurrentItem());
        EXPECT_EQ(c.expectedPosition, SelectedRow());
        if (c.expectedPosition >= 0) {
            EXPECT_EQ(c.expectedData, view.GetItemParam(view.CurrentItem()));
        }
    }
}

TEST_F(ReportListViewNotify, OnlyARowBecomingSelectedReachesTheSelectionHook)
{
    struct ChangeCase {
        const char* name;
        int preselected, current, row;
        UINT state, mask;
        std::vector<HookCall> expectedCalls;
        int expectedCurrent;
    };
    const int untouched = kUntouchedCurrent;
    const ChangeCase kCases[] = {
        {"selecting a row", -1, untouched, 2, LVIS_SELECTED, LVIS_SELECTED, {{Hook::Selected, 2}}, 2},
        {"moving the selection", 0, 0, 3, LVIS_SELECTED, LVIS_SELECTED, {{Hook::Selected, 3}}, 3},
        {"deselecting a selected row that is not current", 1, untouched, 1, 0, LVIS_SELECTED, {}, untouched},
        {"deselecting the current row", 1, 1, 1, 0, LVIS_SELECTED, {}, -1},
        {"focusing a row only", -1, untouched, 2, LVIS_FOCUSED, LVIS_FOCUSED, {}, untouched},
        {"focusing the selected row", 2, untouched, 2, LVIS_FOCUSED, LVIS_FOCUSED, {}, untouched},
    };
    for (const ChangeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        FillRows({0, 1, 2, 3});
        if (c.preselected >= 0) SetRowState(c.preselected, LVIS_SELECTED, LVIS_SELECTED);
        view.calls.clear();
        // Set after the preselection, because selecting a row makes it current. This is how a case
        // can have row 1 selected while the current row is a different one.
        view.currentItem = c.current;
        SetRowState(c.row, c.state, c.mask);
        // Deselecting and focusing must log nothing, even when the row that gains the focus is
        // already selected.
        EXPECT_EQ(c.expectedCalls, view.calls);
        EXPECT_EQ(c.expectedCurrent, view.CurrentItem());
    }
}

// Two rules of HandleNotify: a notice from another window is refused with 0, and one from the list
// that has no handling is still answered with 1. Neither may touch the log, the current row or the
// row order.
TEST_F(ReportListViewNotify, ForeignNotificationsAnswerZeroAndUnhandledOnesFromTheListOne)
{
    struct NoticeCase { const char* name; bool fromList; UINT code; int expectedAnswer; };
    static const NoticeCase kCases[] = {
        {"click from another window", false, NM_CLICK, 0},
        {"header click from another window", false, LVN_COLUMNCLICK, 0},
        {"selection from another window", false, LVN_ITEMCHANGED, 0},
        {"hot tracking from the list", true, LVN_HOTTRACK, 1},
        {"focus from the list", true, NM_SETFOCUS, 1},
        {"drag start from the list", true, LVN_BEGINDRAG, 1},
    };
    FillRows({0, 1, 2, 3});
    for (const NoticeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        view.calls.clear();
        view.currentItem = kUntouchedCurrent;
        NMITEMACTIVATE notice = {};
        notice.hdr.hwndFrom = c.fromList ? list : dialog;
        notice.hdr.code = c.code;
        // The remaining fields describe a believable event, row 2 becoming selected or column 1
        // being clicked. A handler that skipped the sender check would therefore act on them and
        // be caught. NMITEMACTIVATE begins with the same fields as NMLISTVIEW, so one structure
        // serves all the codes.
        notice.iItem = 2;
        notice.iSubItem = 1;
        notice.uChanged = LVIF_STATE;
        notice.uNewState = LVIS_SELECTED;
        EXPECT_EQ(c.expectedAnswer, view.HandleNotify(0, &notice.hdr));
        EXPECT_TRUE(view.calls.empty());
        EXPECT_EQ(kUntouchedCurrent, view.CurrentItem());
        EXPECT_EQ((std::vector<LPARAM>{0, 1, 2, 3}), RowOrder());
    }
}

// After a sort the arrow keys should go on from the current row. With alder current at 1 and the
// focus on dogwood at 3, the ascending sort moves alder to 0 and the focus has to follow it there.
TEST_F(ReportListViewNotify, SortingGivesTheCurrentRowTheFocusWhereverItMoves)
{
    struct FocusCase {
        const char* name;
        int selected;  // made selected and current without the focus; -1 for none
        int focused;   // the row that has the focus before the sort; -1 for none
        int expectedFocused;
    };
    // Sorted by column 0 ascending, rows 0 to 3 (cedar, alder, birch, dogwood) move to 2, 0, 1, 3.
    static const FocusCase kCases[] = {
        {"no row focused", 0, -1, 2},
        {"another row focused", 1, 3, 0},
        {"no row current leaves the focus alone", -1, 3, 3},
    };
    for (const FocusCase& c : kCases) {
        SCOPED_TRACE(c.name);
        FillRows({0, 1, 2, 3});
        // Clears the current row for the case that selects nothing; in the other cases the
        // selection below sets it again.
        view.currentItem = -1;
        if (c.focused >= 0) SetRowState(c.focused, LVIS_FOCUSED, LVIS_FOCUSED);
        if (c.selected >= 0) SetRowState(c.selected, LVIS_SELECTED, LVIS_SELECTED);
        view.SetSortAscending(0, 1);
        view.SortItems(0);
        EXPECT_EQ(c.expectedFocused, FocusedRow());
        // The current row and the focus must agree after the sort, except where no row was current
        // and the focus stays with dogwood at 3.
        EXPECT_EQ(c.selected >= 0 ? c.expectedFocused : -1, view.CurrentItem());
        EXPECT_EQ(view.CurrentItem(), SelectedRow());
    }
}

// Calls SortItems directly, so the log holds comparisons and no header announcements. Column 1
// descending reads 4, 3, 2, 1, which is item data 1, 3, 0, 2.
TEST_F(ReportListViewNotify, SortingOrdersRowsThroughTheComparisonOnTheGivenColumn)
{
    struct SortCase { int column, ascending; std::vector<LPARAM> expectedOrder; };
    // Rows 0 to 3 read cedar, alder, birch, dogwood in column 0; 2, 4, 1, 3 in column 1; n, k, m, j in column 3.
    const SortCase kCases[] = {
        {0, 1, {1, 2, 0, 3}}, {0, 0, {3, 0, 2, 1}},
        {1, 1, {2, 0, 3, 1}}, {1, 0, {1, 3, 0, 2}},
        {3, 1, {3, 1, 2, 0}},
    };
    for (const SortCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " ascending " << c.ascending);
        FillRows({0, 1, 2, 3});
        view.SetSortAscending(c.column, c.ascending);
        EXPECT_NE(0, view.SortItems(c.column));
        EXPECT_EQ(c.expectedOrder, RowOrder());
        EXPECT_EQ(c.column, view.activeSortColumn);
        // The loop below would pass on an empty log, so at least one comparison is required first.
        ASSERT_FALSE(view.calls.empty());
        for (const HookCall& call : view.calls) EXPECT_EQ((HookCall{Hook::Compare, c.column}), call);
    }
}

// A list view sends its parent one deletion notice per row unless the parent answers the notice
// for deleting all rows with TRUE. The count has to stay 0 for four rows, and the list must still
// end up empty.
TEST_F(ReportListViewNotify, EmptyingTheListSendsNoNoticePerRow)
{
    FillRows({0, 1, 2, 3});
    rowDeletionNotices = 0;
    dialogProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountRowDeletionNotices)));
    EXPECT_EQ(1, view.DeleteAllItems());
    // The dialog gets its own procedure back before the results are checked, so the later teardown
    // does not run through the counter.
    SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(dialogProcedure));
    EXPECT_EQ(0, rowDeletionNotices);
    EXPECT_TRUE(RowOrder().empty());
}
