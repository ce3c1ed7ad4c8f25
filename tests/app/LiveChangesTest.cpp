// What changed between refreshes in the real window over fake tables: the marks, the view an in-place refresh keeps,
// and Live's timer with the moments it waits out.
#include "MainWindowFixture.h"
#include "FakeServiceManager.h"
#include "MessageBoxWatcher.h"
#include "app/MainWindow.h"
#include "res/resource.h"
#include <algorithm>

namespace {
const COLORREF kGreen = RGB(200, 245, 200);
const COLORREF kYellow = RGB(250, 240, 170);
const COLORREF kRed = RGB(250, 200, 200);

FakeTcpRow Tcp(WORD localPort, DWORD state, DWORD processId = 4)
{
    return {state, Address(127, 0, 0, 1), localPort, Address(127, 0, 0, 1), 80, processId};
}

FakeUdpRow Udp(WORD localPort, DWORD processId = 4)
{
    return {Address(0, 0, 0, 0), localPort, processId};
}

std::string Caption(HWND window)
{
    char caption[512] = "";
    GetWindowTextA(window, caption, sizeof(caption));
    return caption;
}

// A clock that a refresh finds this many milliseconds later each time it reads it.
DWORD tickStep = 0;
DWORD tickNow = 0;
DWORD WINAPI SteppingTicks()
{
    return tickNow += tickStep;
}
}

class LiveChangesTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        app.live.tickCount = GetTickCount;
        MainWindowTest::TearDown();
    }

    // The background the list gives the row of the port: its mark's, or the list's own where it has none.
    COLORREF BackOf(WORD port)
    {
        const int row = RowOfLocalPort(port);
        return row >= 0 ? app.connectionList.GetTextBackColor(static_cast<int>(RowParam(row))) : CLR_NONE;
    }

    // The colour the screen shows near the right end of the row, past its texts.
    COLORREF PaintedBackOf(int row)
    {
        RedrawWindow(app.listWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
        RECT bounds = {};
        app.connectionList.GetItemRect(row, &bounds);
        HDC dc = GetDC(app.listWindow);
        const COLORREF colour = GetPixel(dc, bounds.right - 4, (bounds.top + bounds.bottom) / 2);
        ReleaseDC(app.listWindow, dc);
        return colour;
    }

    // Pumps until a refresh has read the process list since the count given, up to a bound; whether one did.
    bool RefreshedSince(int reads)
    {
        for (DWORD start = GetTickCount(); GetTickCount() - start < 20000;) {
            Pump();
            if (fakeSystem.processListReads > reads)
                return true;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
        return false;
    }
};

TEST_F(LiveChangesTest, ARefreshMarksWhatAppearedChangedStateOrVanishedAndAVanishedRowGoesAfterOneRefresh)
{
    fakeSystem.ownerTcp = {Tcp(1001, MIB_TCP_STATE_ESTAB), Tcp(1002, MIB_TCP_STATE_ESTAB),
                           Tcp(1003, MIB_TCP_STATE_LISTEN)};
    fakeSystem.ownerUdp = {Udp(2001)};
    OpenWindow();
    for (WORD port : {1001, 1002, 1003, 2001})
        EXPECT_EQ(app.connectionList.textBackColor, BackOf(port)) << "the first refresh marks nothing, port " << port;
    fakeSystem.ownerTcp = {Tcp(1001, MIB_TCP_STATE_CLOSE_WAIT), Tcp(1003, MIB_TCP_STATE_LISTEN),
                           Tcp(1004, MIB_TCP_STATE_ESTAB)};
    SelectRow(RowOfLocalPort(1002));
    Command(CMD_REFRESH);
    EXPECT_EQ(kYellow, BackOf(1001)) << "Established to Close Wait";
    EXPECT_EQ(kRed, BackOf(1002)) << "vanished, listed with its last texts";
    EXPECT_EQ("Established", CellText(RowOfLocalPort(1002), 7));
    EXPECT_EQ(app.connectionList.textBackColor, BackOf(1003));
    EXPECT_EQ(kGreen, BackOf(1004));
    EXPECT_EQ(app.connectionList.textBackColor, BackOf(2001));
    EXPECT_EQ(RowOfLocalPort(1002), SelectedRow()) << "the vanished row stays selected";
    EXPECT_EQ(MF_GRAYED, MenuItemState(CMD_CLOSE_CONNECTION) & MF_GRAYED) << "its connection is gone";
    EXPECT_EQ(0u, MenuItemState(CMD_KILL_PROCESS) & MF_GRAYED);
    EXPECT_NE(kRed, PaintedBackOf(SelectedRow())) << "a selected row keeps the selection's colours";
    EXPECT_EQ(kGreen, PaintedBackOf(RowOfLocalPort(1004)));
    Command(CMD_REFRESH);
    EXPECT_EQ(-1, RowOfLocalPort(1002)) << "gone after its red refresh";
    EXPECT_EQ(-1, SelectedRow());
    for (WORD port : {1001, 1003, 1004, 2001})
        EXPECT_EQ(app.connectionList.textBackColor, BackOf(port)) << "plain again, port " << port;
    fakeSystem.ownerUdp.push_back(Udp(2002));
    Command(CMD_SHOW_TCP);
    EXPECT_EQ(app.connectionList.textBackColor, BackOf(2002)) << "a toggle lists afresh and marks nothing";
}

TEST_F(LiveChangesTest, AnInPlaceRefreshKeepsTopRowSelectionFocusSortWidthsAndTheOrderOfTiedRows)
{
    for (WORD port = 2000; port < 2080; ++port)
        fakeSystem.ownerUdp.push_back(Udp(port));
    OpenWindow();
    ClickColumnHeader(3);
    ASSERT_EQ("2000", CellText(0, 3)) << "sorted by local port, ascending";
    SendMessageA(app.listWindow, LVM_ENSUREVISIBLE, 79, FALSE);
    SendMessageA(app.listWindow, LVM_SCROLL, 0, -20 * 16);
    const int top = static_cast<int>(SendMessageA(app.listWindow, LVM_GETTOPINDEX, 0, 0));
    ASSERT_GT(top, 10);
    const std::string topPort = CellText(top, 3);
    SelectRow(top + 3);
    const std::string selectedPort = CellText(top + 3, 3);
    app.connectionList.SetColumnWidth(0, 150);
    std::vector<int> widths;
    for (int column = 0; column < 8; ++column)
        widths.push_back(app.connectionList.GetColumnWidth(column));
    // One row above the top goes, one comes in above it, one below; the read order changes.
    fakeSystem.ownerUdp.erase(fakeSystem.ownerUdp.begin() + 1);
    fakeSystem.ownerUdp.push_back(Udp(1999));
    fakeSystem.ownerUdp.push_back(Udp(2090));
    std::reverse(fakeSystem.ownerUdp.begin(), fakeSystem.ownerUdp.end());
    for (int refresh = 0; refresh < 2; ++refresh) {
        SCOPED_TRACE(refresh ? "the vanished row gone" : "the vanished row red");
        Command(CMD_REFRESH);
        const int shownTop = static_cast<int>(SendMessageA(app.listWindow, LVM_GETTOPINDEX, 0, 0));
        EXPECT_EQ(topPort, CellText(shownTop, 3));
        EXPECT_EQ(selectedPort, CellText(SelectedRow(), 3));
        EXPECT_EQ(SelectedRow(), app.connectionList.CurrentItem());
        EXPECT_EQ(app.listWindow, GetFocus());
        EXPECT_EQ("1999", CellText(0, 3)) << "a new row at its sorted place";
        EXPECT_EQ("2090", CellText(RowCount() - 1, 3));
        EXPECT_EQ(3, app.sortColumn);
        for (int column = 0; column < 8; ++column)
            EXPECT_EQ(widths[column], app.connectionList.GetColumnWidth(column)) << "column " << column;
    }
    PressKey(VK_DOWN);
    EXPECT_EQ(std::to_string(std::stoi(selectedPort) + 1), CellText(SelectedRow(), 3)) << "Down moves from it";
    // Sorted by PID, every row ties: they keep their order on screen whatever the tables' order, a new one after them.
    ClickColumnHeader(6);
    const std::vector<std::string> shown = ColumnTexts(3);
    std::reverse(fakeSystem.ownerUdp.begin(), fakeSystem.ownerUdp.end());
    fakeSystem.ownerUdp.insert(fakeSystem.ownerUdp.begin(), Udp(1998));
    Command(CMD_REFRESH);
    std::vector<std::string> expected = shown;
    expected.push_back("1998");
    EXPECT_EQ(expected, ColumnTexts(3));
}

// Rows whose sorted text changes in one refresh move to their sorted places, each after its ties, keeping the
// selection: connections that change state together, and services that start in running processes, which change
// the services of every row of those processes at once.
TEST_F(LiveChangesTest, RowsWhoseSortedTextChangesTogetherMoveToTheirSortedPlacesKeepingTheSelection)
{
    for (WORD port = 1001; port <= 1005; ++port)
        fakeSystem.ownerTcp.push_back(Tcp(port, MIB_TCP_STATE_ESTAB, port == 1005 ? 50 : port - 1000U));
    OpenWindow();
    ClickColumnHeader(3);
    ClickColumnHeader(7);
    ASSERT_EQ((std::vector<std::string>{"1001", "1002", "1003", "1004", "1005"}), ColumnTexts(3));
    SelectRow(RowOfLocalPort(1004));
    fakeSystem.ownerTcp[0].state = MIB_TCP_STATE_CLOSE_WAIT;
    fakeSystem.ownerTcp[3].state = MIB_TCP_STATE_TIME_WAIT;
    Command(CMD_REFRESH);
    EXPECT_EQ((std::vector<std::string>{"1002", "1003", "1005", "1001", "1004"}), ColumnTexts(3));
    EXPECT_EQ((std::vector<std::string>{"Established", "Established", "Established", "Close Wait", "Time Wait"}),
              ColumnTexts(7));
    EXPECT_EQ("1004", CellText(SelectedRow(), 3));
    EXPECT_EQ(SelectedRow(), app.connectionList.CurrentItem());

    ClickColumnHeader(6);
    ClickColumnHeader(8);
    ASSERT_EQ((std::vector<std::string>{"1001", "1002", "1003", "1004", "1005"}), ColumnTexts(3));
    fakeServices.services = {{4, L"Zeta"}, {50, L"Alpha"}};
    Command(CMD_REFRESH);
    EXPECT_EQ((std::vector<std::string>{"1005", "1004", "1001", "1002", "1003"}), ColumnTexts(3));
    EXPECT_EQ("1004", CellText(SelectedRow(), 3));
}

TEST_F(LiveChangesTest, LiveIsOffAtStartAndItsButtonMenuItemAndCaptionFollowIt)
{
    fakeSystem.ownerUdp = {Udp(2001)};
    OpenWindow();
    EXPECT_EQ(0, app.live.on);
    EXPECT_EQ(std::string::npos, Caption(window).find("live"));
    EXPECT_EQ(0, ToolbarButtonState(CMD_LIVE) & TBSTATE_CHECKED);
    Command(CMD_LIVE);
    EXPECT_EQ(1, app.live.on);
    EXPECT_EQ(0u, Caption(window).find("Quorl 1.00  --  live  --  "));
    EXPECT_EQ(TBSTATE_CHECKED, ToolbarButtonState(CMD_LIVE) & TBSTATE_CHECKED);
    EXPECT_EQ(MF_CHECKED, MenuItemState(CMD_LIVE) & MF_CHECKED);
    const int reads = fakeSystem.processListReads;
    EXPECT_TRUE(RefreshedSince(reads)) << "no refresh of its own";
    Command(CMD_LIVE);
    EXPECT_EQ(0, app.live.on);
    EXPECT_EQ(std::string::npos, Caption(window).find("live"));
    EXPECT_EQ(0u, MenuItemState(CMD_LIVE) & MF_CHECKED);
    EXPECT_FALSE(KillTimer(window, LiveUpdates::kTimerId)) << "the timer stops at once";
}

TEST_F(LiveChangesTest, TheNextAutomaticRefreshWaitsTwoSecondsOrTenTimesTheLastRefresh)
{
    struct Case {
        const char* name;
        DWORD refreshTakes;
        DWORD interval;
    };
    const Case cases[] = {
        {"a quick refresh", 50, 2000},
        {"a refresh of 200 ms", 200, 2000},
        {"a refresh of half a second", 500, 5000},
        {"a refresh of 1.2 s", 1200, 12000},
    };
    OpenWindow();
    app.live.tickCount = SteppingTicks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tickStep = c.refreshTakes;
        Command(CMD_REFRESH);
        EXPECT_EQ(c.interval, app.live.Interval());
    }
}

TEST_F(LiveChangesTest, NoAutomaticRefreshRunsWhileABoxIsOpenTheMouseIsCapturedOrTheWindowMinimisedAndOneRunsAfter)
{
    fakeSystem.ownerUdp = {Udp(2001)};
    OpenWindow();
    Command(CMD_LIVE);
    // A box over the window, its modal loop handling the timer: the refresh waits, and runs once the box is closed.
    int readsWhileOpen = -1;
    MessageBoxWatcher watcher({[&readsWhileOpen](HWND box) {
        MessageBoxWatcher::SendBounded(app.mainWindow, WM_TIMER, LiveUpdates::kTimerId, 0);
        readsWhileOpen = fakeSystem.processListReads;
        MessageBoxWatcher::Press(IDOK)(box);
    }});
    const int readsBefore = fakeSystem.processListReads;
    MessageBoxA(window, "open", "Quorl 1.00", MB_OK);
    watcher.Finish();
    EXPECT_EQ(readsBefore, readsWhileOpen) << "no refresh while the box was open";
    EXPECT_EQ(1, app.live.due);
    EXPECT_TRUE(RefreshedSince(readsBefore)) << "one refresh once it closed";
    // The mouse captured, as while a column is dragged or resized.
    SetCapture(app.listWindow);
    int reads = fakeSystem.processListReads;
    SendMessageA(window, WM_TIMER, LiveUpdates::kTimerId, 0);
    EXPECT_EQ(reads, fakeSystem.processListReads);
    ReleaseCapture();
    EXPECT_TRUE(RefreshedSince(reads));
    // The window minimised.
    ShowWindow(window, SW_MINIMIZE);
    reads = fakeSystem.processListReads;
    SendMessageA(window, WM_TIMER, LiveUpdates::kTimerId, 0);
    EXPECT_EQ(reads, fakeSystem.processListReads);
    EXPECT_EQ(1, app.live.due);
    ShowWindow(window, SW_RESTORE);
    EXPECT_TRUE(RefreshedSince(reads));
}
