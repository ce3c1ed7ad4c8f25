// ListWindowFixture: a real report-mode list view in a dialog that hands WM_NOTIFY to the wrapper.
#pragma once
#include "ui/RecordingListView.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

class ListWindowFixture : public ::testing::Test {
protected:
    // A current row no operation under test produces, to show that one was left alone.
    static constexpr int kUntouchedCurrent = 42;

    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    void FillRows(const std::vector<LPARAM>& itemData);
    std::vector<LPARAM> RowOrder() const;
    std::string CellText(int position, int column) const;
    int CellImage(int position) const;
    bool StoresCallbackText(int position) const;
    bool IsSelected(int position) const;
    // The first selected row, or -1.
    int SelectedRow() const;
    // The row the arrow keys move from, or -1.
    int FocusedRow() const;
    void SetRowState(int position, UINT state, UINT mask) const;
    POINT RowCenter(int position) const;
    POINT BelowRows() const;
    void ClickHeader(int column) const;
    static void Press(HWND target, POINT point, UINT press, UINT release);

    RecordingListView view;
    HWND dialog = nullptr;
    HWND list = nullptr;
};
