// Tests of columns, row insertion, item data, selection and cell texts on a real list control.
#include "ui/ListWindowFixture.h"
#include <cstring>

namespace {
// Exercises the wrapper's calls for columns, rows, selection, texts, styles and image lists, and
// checks the outcome in the real control. Item data ties the two together: it is the index of a
// record in the fixture table, from which texts and images are fetched by callback unless a row
// was given its own. A typical test fills rows with chosen item data, makes one wrapper call and
// reads the control back through messages or the fixture's helpers. The current row is state of
// the wrapper, apart from the control's selection and focus, so tests check them separately.
class ReportListViewRows : public ListWindowFixture {};

// Item data that needs every bit of an LPARAM on 64-bit Windows and is still positive.
const LPARAM kWideData = static_cast<LPARAM>(~static_cast<ULONG_PTR>(0) / 3);
}

TEST_F(ReportListViewRows, ColumnsStandInTableOrderWithTitlesFromTheStringTable)
{
    struct Column { const char* title; int width; int format; };
    static const Column kExpected[] = {
        {"Name", 120, LVCFMT_LEFT}, {"Rank", 60, LVCFMT_RIGHT}, {"Code", 80, LVCFMT_CENTER},
        {"Tag", 70, LVCFMT_LEFT}, {"", 50, LVCFMT_LEFT},  // the last title is missing from the string table
    };
    const HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    ASSERT_EQ(5, SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
    for (int position = 0; position < 5; ++position) {
        SCOPED_TRACE(position);
        // Seeded with a word so that the empty title expected for the last column shows the
        // control really wrote to the buffer.
        char title[64] = "unread";
        LVCOLUMNA column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        column.pszText = title;
        column.cchTextMax = sizeof title;
        ASSERT_TRUE(SendMessageA(list, LVM_GETCOLUMNA, position, reinterpret_cast<LPARAM>(&column)));
        EXPECT_STREQ(kExpected[position].title, title);
        EXPECT_EQ(kExpected[position].width, column.cx);
        // The format can carry other bits besides the alignment, so only the alignment part is
        // compared.
        EXPECT_EQ(kExpected[position].format, column.fmt & LVCFMT_JUSTIFYMASK);
    }
}

// With five columns, index 5 is the first that does not exist: setting its width answers 0, and
// reading it gives 0 instead of the 90 asked for.
TEST_F(ReportListViewRows, AColumnsWidthIsReadAndSetInPixelsAndAMissingColumnHasNone)
{
    struct WidthCase { const char* name; int column; int width; int expectedAnswer; int expectedWidth; };
    static const WidthCase kCases[] = {
        {"the first column widened", 0, 185, 1, 185},
        {"the last column narrowed", 4, 12, 1, 12},
        {"a column past the last", 5, 90, 0, 0},
    };
    for (const WidthCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expectedAnswer, view.SetColumnWidth(c.column, c.width));
        EXPECT_EQ(c.expectedWidth, view.GetColumnWidth(c.column));
    }
}

// A null text or a -1 stands for an omitted value. With three rows present, omitting everything
// appends at position 3 with item data 3, so the text and image come from record 3: dogwood and
// 13. Omitted item data is the row count even when the position is given, so a row put at 1 still
// carries 3.
TEST_F(ReportListViewRows, InsertedRowsTakeTheGivenValuesOrTheEndAndCallbacks)
{
    struct InsertCase {
        const char* name;
        const char* text;
        int position, image;
        LPARAM itemData;
        int expectedPosition, expectedImage;
        const char* expectedText;
        LPARAM expectedOrder[4];
    };
    // Each case starts from three rows with item data 0, 1 and 2.
    static const InsertCase kCases[] = {
        {"everything omitted appends row 3 by callback", nullptr, -1, -1, -1, 3, 13, "dogwood", {0, 1, 2, 3}},
        {"top row with its own image and data", nullptr, 0, 5, 7, 0, 5, "hazel", {7, 0, 1, 2}},
        {"given text is kept by the control", "fixed", 1, 2, 6, 1, 2, "fixed", {0, 6, 1, 2}},
        {"data given, position at the end", nullptr, -1, 4, 5, 3, 4, "fir", {0, 1, 2, 5}},
        {"position given, data from the row count", nullptr, 1, -1, -1, 1, 13, "dogwood", {0, 3, 1, 2}},
    };
    for (const InsertCase& c : kCases) {
        SCOPED_TRACE(c.name);
        FillRows({0, 1, 2});
        const int position = view.InsertItem(c.text, c.position, c.image, c.itemData);
        // The checks below use the position as an index, so a wrong one ends the test here.
        ASSERT_EQ(c.expectedPosition, position);
        EXPECT_EQ(std::vector<LPARAM>(c.expectedOrder, c.expectedOrder + 4), RowOrder());
        EXPECT_EQ(c.expectedText, CellText(position, 0));
        EXPECT_EQ(c.expectedImage, CellImage(position));
        // A row inserted without text must hold the callback marker and not a copy, so that its
        // text is asked for whenever it is needed.
        EXPECT_EQ(c.text == nullptr, StoresCallbackText(position));
        EXPECT_EQ(4, view.GetItemCount());
    }
}

// Positions past the end and negative ones both answer -1, the same value a row would give if -1
// were its item data.
TEST_F(ReportListViewRows, ItemDataOfAPositionWithoutRowIsMinusOne)
{
    struct ParamCase { int position; LPARAM expected; };
    static const ParamCase kCases[] = {{0, 4}, {1, kWideData}, {2, 6}, {3, -1}, {100, -1}, {-1, -1}};
    FillRows({4, kWideData, 6});
    for (const ParamCase& c : kCases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(c.expected, view.GetItemParam(c.position));
    }
}

// The search runs from the top and stops at the first match, so 6 in {4, 6, 6} is found at 1.
// Negative item data ends it early: in {4, -5, 6} the 6 at position 2 is not reached and the
// answer is -1.
TEST_F(ReportListViewRows, SelectingByItemDataFindsTheFirstRowBeforeAnyNegativeData)
{
    struct FindCase {
        const char* name;
        std::vector<LPARAM> rows;
        int preselected;
        LPARAM sought;
        int select;
        int expectedPosition, expectedCurrent, expectedSelected;
    };
    const int untouched = kUntouchedCurrent;
    const FindCase kCases[] = {
        {"empty list", {}, -1, 0, 1, -1, untouched, -1},
        {"found and selected", {4, 5, 6}, -1, 6, 1, 2, 2, 2},
        {"found and deselected", {4, 5, 6}, 1, 5, 0, 1, untouched, -1},
        {"first of two equal rows", {4, 6, 6}, -1, 6, 1, 1, 1, 1},
        {"absent data", {4, 5, 6}, 0, 9, 1, -1, untouched, 0},
        {"walk ends at negative data", {4, -5, 6}, -1, 6, 1, -1, untouched, -1},
        {"data wider than 32 bits", {4, kWideData, 6}, -1, kWideData, 1, 1, 1, 1},
    };
    for (const FindCase& c : kCases) {
        SCOPED_TRACE(c.name);
        FillRows(c.rows);
        if (c.preselected >= 0) SetRowState(c.preselected, LVIS_SELECTED, LVIS_SELECTED);
        // Set after the preselection, which would otherwise have made its own row current. The
        // value then survives wherever no row gets selected, including the case that deselects row
        // 1.
        view.currentItem = kUntouchedCurrent;
        EXPECT_EQ(c.expectedPosition, view.SelectItemByParam(c.sought, c.select));
        EXPECT_EQ(c.expectedCurrent, view.CurrentItem());
        // Every row is checked, so an extra selection is noticed too; an expected -1 equals no
        // position and means no row may be selected.
        for (int position = 0; position < view.GetItemCount(); ++position) {
            EXPECT_EQ(position == c.expectedSelected, IsSelected(position)) << "row " << position;
        }
    }
}

TEST_F(ReportListViewRows, SelectingMakesTheRowCurrentAndDeselectingTheCurrentRowLeavesNone)
{
    struct SelectCase {
        const char* name;
        int preselected;  // also the current row before the call; -1 for none
        int position, select;
        int expectedAnswer;
        bool expectedSelected;
        std::vector<HookCall> expectedCalls;
        int expectedCurrent;
        int expectedFocused;  // the row the arrow keys move from afterwards
    };
    // Rows are made selected before the call without the focus, which no row has then.
    const SelectCase kCases[] = {
        {"select row 1", -1, 1, 1, 1, true, {{Hook::Selected, 1}}, 1, 1},
        {"select row 1 away from row 0", 0, 1, 1, 1, true, {{Hook::Selected, 1}}, 1, 1},
        {"deselect the current row 2", 2, 2, 0, 1, false, {}, -1, -1},
        {"deselect a row that is not current", 0, 1, 0, 1, false, {}, 0, -1},
        {"select an already selected row", 0, 0, 1, 1, true, {}, 0, 0},
        {"no such row", 0, 9, 1, 0, false, {}, 0, -1},
    };
    for (const SelectCase& c : kCases) {
        SCOPED_TRACE(c.name);
        FillRows({0, 1, 2});
        if (c.preselected >= 0) SetRowState(c.preselected, LVIS_SELECTED, LVIS_SELECTED);
        // Written directly so that the case with no preselection also starts from a known value of
        // -1.
        view.currentItem = c.preselected;
        view.calls.clear();
        // Selecting also moves the focus, even for a row that is selected already, although that
        // case logs no hook call because the selection does not change. Deselecting gives no row
        // the focus, and position 9 is refused with 0 and leaves row 0 current.
        EXPECT_EQ(c.expectedAnswer, view.SelectItem(c.position, c.select));
        EXPECT_EQ(c.expectedCurrent, view.CurrentItem());
        EXPECT_EQ(c.expectedSelected, IsSelected(c.position));
        EXPECT_EQ(c.expectedCalls, view.calls);
        EXPECT_EQ(c.expectedFocused, FocusedRow());
    }
}

TEST_F(ReportListViewRows, DeletingAllRowsLeavesNoCurrentRow)
{
    FillRows({0, 1, 2});
    // Makes row 2 current first, so the -1 expected below is the work of the deletion.
    view.SelectItem(2, 1);
    EXPECT_EQ(1, view.DeleteAllItems());
    EXPECT_EQ(0, view.GetItemCount());
    EXPECT_EQ(-1, view.CurrentItem());
}

TEST_F(ReportListViewRows, CellsReadTheWrapperTextsAndImagesThroughTheControl)
{
    struct CellCase { int position, column; const char* expected; };
    static const CellCase kCases[] = {
        {0, 0, "dogwood"}, {0, 3, "j"}, {1, 1, "2"}, {1, 2, "x"},
        {0, 4, ""},  // column without text
        {2, 0, ""},  // item data without record
    };
    static const int kExpectedImages[] = {13, 10, 0};
    // Item data 9 lies outside the eight records, so that row has empty text and image 0. Position
    // 0 shows record 3 and position 1 record 0, which keeps position and item data apart.
    FillRows({3, 0, 9});
    for (const CellCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << "row " << c.position << " column " << c.column);
        EXPECT_EQ(c.expected, CellText(c.position, c.column));
    }
    for (int position = 0; position < 3; ++position) EXPECT_EQ(kExpectedImages[position], CellImage(position));
}

// The size counts the terminator: 4 leaves room for dog, and 1 for the empty string alone. A size
// of 0 must leave the buffer as it was.
TEST_F(ReportListViewRows, CopiedTextIsCutToTheBufferAndTerminated)
{
    struct CopyCase { int position, size; const char* expected; };
    static const CopyCase kCases[] = {
        {0, 64, "dogwood"}, {0, 4, "dog"}, {0, 1, ""},  // texts by callback
        {1, 64, "fixed"}, {1, 3, "fi"},                 // text kept by the control
        {0, 0, "untouched"},
    };
    FillRows({3});
    // Item data 4 would give elm by callback, so reading fixed shows that the control's own copy
    // was used.
    view.InsertItem("fixed", 1, 0, 4);
    for (const CopyCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << "row " << c.position << " size " << c.size);
        char buffer[64] = "untouched";
        // Compares addresses, not characters: the call answers the caller's own buffer, even for
        // size 0.
        EXPECT_EQ(buffer, view.CopyItemText(buffer, c.size, c.position, 0));
        EXPECT_STREQ(c.expected, buffer);
    }
}

// Setting full row select alone has to remove the grid lines set just before, which shows that the
// new value replaces the old one and is not merged into it. The starting style is read from the
// control so that no default is assumed.
TEST_F(ReportListViewRows, ExtendedStyleIsReplacedWholeAndThePreviousAnswered)
{
    const DWORD initial = static_cast<DWORD>(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    EXPECT_EQ(initial, view.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES));
    EXPECT_EQ(static_cast<DWORD>(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES), view.SetExtendedStyle(LVS_EX_FULLROWSELECT));
    EXPECT_EQ(static_cast<LRESULT>(LVS_EX_FULLROWSELECT), SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
}

TEST_F(ReportListViewRows, SmallImageListIsSetAndThePreviousAnswered)
{
    const HIMAGELIST first = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    const HIMAGELIST second = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    EXPECT_EQ(nullptr, view.SetSmallImageList(first));
    EXPECT_EQ(first, view.SetSmallImageList(second));
    EXPECT_EQ(second, reinterpret_cast<HIMAGELIST>(SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0)));
    // Takes the list back out of the control before it is destroyed. The test owns both image
    // lists, and a list view without the shared image list style would destroy the one it still
    // holds along with itself.
    EXPECT_EQ(second, view.SetSmallImageList(nullptr));
    ImageList_Destroy(second);
    ImageList_Destroy(first);
}
