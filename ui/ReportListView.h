// ReportListView: a report-mode list-view wrapper with on-demand texts, sorting through a virtual comparison and hooks.
#pragma once
#include <windows.h>
#include <commctrl.h>

// One column of a column table; a table ends with a row whose id is 0.
struct ColumnSpec {
    int id;
    int width;
    int format;
};

class ReportListView {
public:
    enum { kSortColumns = 16 };

    ReportListView();
    virtual ~ReportListView();
    ReportListView(const ReportListView&) = delete;
    ReportListView& operator=(const ReportListView&) = delete;

    // The virtual operations, in slot order.
    virtual const char* GetItemText(LPARAM itemData, int column);
    virtual char* CopyItemText(char* buffer, int size, int position, int column);
    virtual int CompareItems(LPARAM itemData1, LPARAM itemData2, int column);
    virtual HFONT GetFont(int unused);
    virtual int GetItemImage(LPARAM itemData, int column);
    virtual COLORREF GetSelectedTextColor(int unused);
    virtual COLORREF GetSelectedBackColor(int unused);
    // A row's text and background colours, by its item data; the control's own by default.
    virtual COLORREF GetTextColor(int itemData);
    virtual COLORREF GetTextBackColor(int itemData);
    virtual void OnItemClick(int position);
    virtual void OnItemDoubleClick(int position);
    virtual void OnItemRightClick(int position);
    virtual void OnItemSelected(int position);
    virtual void OnColumnClick(int column);
    virtual void OnColumnSorted(int column);
    // A key pressed while the list has the keyboard, by its virtual-key code.
    virtual void OnKeyDown(int key);

    void Attach(HWND window);
    void InsertColumns(const ColumnSpec* table, HINSTANCE instance);
    int GetColumnWidth(int column) const;
    int SetColumnWidth(int column, int width);
    DWORD SetExtendedStyle(DWORD style);
    HIMAGELIST SetSmallImageList(HIMAGELIST imageList);
    int InsertItem(const char* text, int position, int image, LPARAM itemData);
    int DeleteAllItems();
    int GetItemCount() const;
    LPARAM GetItemParam(int position) const;
    int SelectItem(int position, int select);
    int SelectItemByParam(LPARAM itemData, int select);
    int FindItemByParam(LPARAM itemData) const;
    int FocusItem(int position);
    int EnsureVisible(int position);
    int GetItemRect(int position, RECT* rect) const;
    int GetStringWidth(const char* text) const;
    int CurrentItem() const;
    int IsSortAscending(int column) const;
    int SetSortAscending(int column, int value);
    int ToggleSortAscending(int column);
    LRESULT SortItems(int column);
    // Called by the procedure of the dialog holding the control; an answer to the control is its message result.
    int HandleNotify(WPARAM wParam, NMHDR* header);
    static int CALLBACK SortCallback(LPARAM itemData1, LPARAM itemData2, LPARAM lParamSort);

    HWND control;
    int sortAscending[kSortColumns];
    int currentItem;
    COLORREF textColor;
    COLORREF textBackColor;
    COLORREF selectedTextColor;
    COLORREF selectedBackColor;
    COLORREF backColor;
    COLORREF altBackColor;
    HBRUSH selectedBackBrush;
    HBRUSH backBrush;
    HBRUSH altBackBrush;
    HFONT font;
    int activeSortColumn;
};
