// A test fixture that runs the real main dialog modelessly over fake network tables and a fake process list.
#pragma once
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "app/AppState.h"

struct FakeTcpRow {
    DWORD state;
    DWORD localAddress;     // network byte order
    WORD localPort;         // host byte order
    DWORD remoteAddress;
    WORD remotePort;
    DWORD processId;
};

struct FakeUdpRow {
    DWORD localAddress;
    WORD localPort;
    DWORD processId;
};

// IPv6 rows, their addresses as texts with a zone after % where they have one.
struct FakeTcp6Row {
    DWORD state;
    const char* localAddress;
    WORD localPort;
    const char* remoteAddress;
    WORD remotePort;
    DWORD processId;
};

struct FakeUdp6Row {
    const char* localAddress;
    WORD localPort;
    DWORD processId;
};

// What the faked system reports; tests change it between refreshes.
struct FakeSystem {
    std::vector<FakeTcpRow> ownerTcp;        // served by the owner-reporting TCP function
    std::vector<FakeTcpRow> plainTcp;        // served by the plain TCP table (owners ignored)
    std::vector<FakeUdpRow> ownerUdp;
    std::vector<FakeUdpRow> plainUdp;
    std::vector<FakeTcp6Row> ownerTcp6;      // the IPv6 tables, alike
    std::vector<FakeTcp6Row> plainTcp6;
    std::vector<FakeUdp6Row> ownerUdp6;
    std::vector<FakeUdp6Row> plainUdp6;
    std::vector<DWORD> processIds;           // the process snapshot
    std::vector<DWORD> startedLater;         // processes that the process list holds from its second read on
    int processListReads = 0;
    std::vector<std::pair<DWORD, std::string>> processNames;  // the system's process list: ID and image file name,
                                                              // in UTF-8
    std::vector<MIB_TCPROW> deletedRows;     // rows handed to SetTcpEntry
    DWORD setTcpEntryResult = NO_ERROR;      // what SetTcpEntry answers; on NO_ERROR the connection leaves the tables
    // What each table's fetch answers; anything but NO_ERROR, ERROR_INSUFFICIENT_BUFFER among them (a table still
    // growing), and the table cannot be read.
    DWORD ownerTcpResult = NO_ERROR;
    DWORD plainTcpResult = NO_ERROR;
    DWORD ownerUdpResult = NO_ERROR;
    DWORD plainUdpResult = NO_ERROR;
    DWORD ownerTcp6Result = NO_ERROR;
    DWORD plainTcp6Result = NO_ERROR;
    DWORD ownerUdp6Result = NO_ERROR;
    DWORD plainUdp6Result = NO_ERROR;
};

extern FakeSystem fakeSystem;

// Builds a network-order address from its dotted-quad octets.
DWORD Address(BYTE a, BYTE b, BYTE c, BYTE d);

// The number of shown top-level windows of the test process.
int ShownWindowCount();

// What the drawing function draws on a white bitmap of the size, compatible with the screen: its pixels row by row.
std::vector<COLORREF> DrawingOnWhite(int width, int height, const std::function<void(HDC)>& draw);

// An image of the list, drawn at the list's size on white: its pixels row by row.
std::vector<COLORREF> ImageDrawing(HIMAGELIST images, int image);

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Creates the main dialog and lets it run its first refresh.
    void OpenWindow();
    // Dispatches everything queued for the thread, the dialog's keyboard handling included.
    void Pump();
    // Sends a command as the toolbar or the menu would, then lets posted work run.
    void Command(UINT identifier);
    // Lists the tables afresh, as a toggle does: sorted by the sort column, nothing marked.
    void RefreshAfresh();
    // Refreshes twice: the first refresh marks the endpoints that vanished, the second lets their rows go.
    void RefreshPastVanished();
    // Removes the owner-reporting functions, as on a system that lacks them.
    void UnbindOwnerFunctions();
    // A left click on the list's empty space below its last row, which leaves no row current.
    void ClickBelowRows();
    // A left click on the middle of a row, as the mouse gives it.
    void ClickRow(int row);
    // A left click on the row, or for -1 below the rows.
    void ClickRowOrBelow(int row);
    // Sends the list a double-click on the middle of a row; what the window posts in answer stays queued.
    void DoubleClickRow(int row);
    // Focuses the list and presses a key there with the modifier keys held (VK_CONTROL, VK_SHIFT), as the user would,
    // then lets the dialog handle it; a system key (F10) arrives as WM_SYSKEYDOWN.
    void PressKey(WORD key, const std::vector<BYTE>& held = {}, UINT down = WM_KEYDOWN);
    // Focuses a control and presses a key there as PressKey does.
    void PressKeyIn(HWND control, WORD key, const std::vector<BYTE>& held = {}, UINT down = WM_KEYDOWN);
    // The same where the keyboard is now.
    void TypeKey(WORD key, const std::vector<BYTE>& held = {}, UINT down = WM_KEYDOWN);
    // Clicks a column's header with the left mouse button, then lets posted work run.
    void ClickColumnHeader(int column);

    int RowCount() const;
    // The first row whose local port is this, or -1.
    int RowOfLocalPort(WORD port) const;
    std::string CellText(int row, int column) const;
    std::vector<std::string> ColumnTexts(int column) const;
    // The texts of the rows of endpoints that the last refresh read, without the rows of those that vanished, which
    // stay listed until the next refresh.
    std::vector<std::string> ReadTexts(int column) const;
    int ReadRowCount() const;
    int SelectedRow() const;
    // The middle of a row, in the list's client coordinates.
    POINT RowCenter(int row) const;
    LPARAM RowParam(int row) const;
    // The position of the row that shows the record, or -1.
    int RowOfRecord(LPARAM index) const;
    // A control's window rectangle in the main window's client coordinates.
    RECT ControlRect(HWND control) const;
    void SelectRow(int row);
    int ToolbarButtonState(UINT command) const;
    // The picture a row shows, drawn from the row images on white, row by row.
    std::vector<COLORREF> RowDrawing(int row) const;
    UINT MenuItemState(UINT command) const;

    HWND window = nullptr;
};
