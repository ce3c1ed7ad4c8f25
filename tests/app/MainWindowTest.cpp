// The main window: caption, columns, toolbar, close-command state, sizing, keyboard, closing and the text helpers.
#include "MainWindowFixture.h"
#include "app/MainWindow.h"
#include "res/resource.h"
#include <cstring>

namespace {
FakeTcpRow Tcp(WORD localPort, DWORD state)
{
    return {state, Address(127, 0, 0, 1), localPort, Address(127, 0, 0, 1), 80, 4};
}

FakeUdpRow Udp(WORD localPort)
{
    return {Address(0, 0, 0, 0), localPort, 4};
}

SIZE SizeOf(const RECT& rect)
{
    return {rect.right - rect.left, rect.bottom - rect.top};
}

std::vector<LONG> Corners(const RECT& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

SIZE WindowSize(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return SizeOf(rect);
}
}

TEST_F(MainWindowTest, CaptionNamesTheProgramTheAuthorAndTheWebAddress)
{
    OpenWindow();
    char caption[256] = "";
    GetWindowTextA(window, caption, sizeof(caption));
    EXPECT_EQ(std::string("Quorl 1.00  --  ") + QUORL_AUTHOR + "  --  " + QUORL_WEB_ADDRESS, caption);
}

TEST_F(MainWindowTest, ListHasEightColumnsTitledFromTheStringTableWithTheirWidths)
{
    struct Column { const char* title; int width; };
    static const Column kColumns[] = {
        {"Process Name", 200}, {"Type", 50}, {"Local IP", 100}, {"Local Port", 80},
        {"Remote IP", 100},    {"Remote Port", 88}, {"PID", 60}, {"State", 90},
    };
    OpenWindow();
    HWND header = reinterpret_cast<HWND>(SendMessageA(app.listWindow, LVM_GETHEADER, 0, 0));
    EXPECT_EQ(8, SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
    for (int index = 0; index < 8; ++index) {
        char title[64] = "";
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = title;
        column.cchTextMax = sizeof(title);
        ASSERT_TRUE(SendMessageA(app.listWindow, LVM_GETCOLUMNA, index, reinterpret_cast<LPARAM>(&column)));
        EXPECT_STREQ(kColumns[index].title, title) << "column " << index;
        EXPECT_EQ(kColumns[index].width, column.cx) << "column " << index;
    }
}

TEST_F(MainWindowTest, ToolbarHoldsNineLabelledButtonsInFiveGroupsWithTcpAndUdpChecked)
{
    struct Entry { int command; int picture; BYTE style; BYTE state; const char* label; };
    const BYTE on = TBSTATE_ENABLED;
    const BYTE checked = TBSTATE_ENABLED | TBSTATE_CHECKED;
    const Entry entries[] = {
        {CMD_REFRESH, 0, TBSTYLE_BUTTON, on, "Refresh"},
        {0, 0, TBSTYLE_SEP, on, nullptr},
        {CMD_SHOW_TCP, 1, TBSTYLE_CHECK, checked, "TCP"},
        {CMD_SHOW_UDP, 2, TBSTYLE_CHECK, checked, "UDP"},
        {CMD_SHOW_PATH, 3, TBSTYLE_CHECK, on, "Path"},
        {0, 0, TBSTYLE_SEP, on, nullptr},
        {CMD_KILL_PROCESS, 4, TBSTYLE_BUTTON, on, "Kill"},
        {CMD_CLOSE_CONNECTION, 5, TBSTYLE_BUTTON, on, "Close"},
        {0, 0, TBSTYLE_SEP, on, nullptr},
        {CMD_PROPERTIES, 6, TBSTYLE_BUTTON, on, "Properties"},
        {CMD_COPY_ALL, 7, TBSTYLE_BUTTON, on, "Copy"},
        {0, 0, TBSTYLE_SEP, on, nullptr},
        {CMD_ABOUT, 8, TBSTYLE_BUTTON, on, "About"},
    };
    OpenWindow();
    ASSERT_EQ(13, SendMessageA(app.toolbarWindow, TB_BUTTONCOUNT, 0, 0));
    for (int index = 0; index < 13; ++index) {
        SCOPED_TRACE(testing::Message() << "button " << index);
        const Entry& expected = entries[index];
        TBBUTTON button = {};
        ASSERT_TRUE(SendMessageA(app.toolbarWindow, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button)));
        EXPECT_EQ(expected.style, button.fsStyle);
        EXPECT_EQ(expected.command, button.idCommand);
        EXPECT_EQ(expected.state, button.fsState);
        if (!expected.label)
            continue;
        EXPECT_EQ(expected.picture, button.iBitmap);
        char label[64] = "";
        SendMessageA(app.toolbarWindow, TB_GETBUTTONTEXTA, expected.command, reinterpret_cast<LPARAM>(label));
        EXPECT_STREQ(expected.label, label);
    }
}

TEST_F(MainWindowTest, CloseCommandIsEnabledOnlyWhileAnEstablishedTcpRowIsSelected)
{
    struct Step { const char* row; LPARAM record; bool enabled; };
    static const Step kSteps[] = {
        {"established TCP", 0, true},
        {"UDP", 2, false},
        {"established TCP again", 0, true},
        {"listening TCP", 1, false},
    };
    fakeSystem.ownerTcp = {Tcp(49200, MIB_TCP_STATE_ESTAB), Tcp(135, MIB_TCP_STATE_LISTEN)};
    fakeSystem.ownerUdp = {Udp(500)};
    OpenWindow();
    ASSERT_EQ("UDP", CellText(SelectedRow(), 1)) << "the first refresh selects row 0, a UDP row";
    EXPECT_FALSE(ToolbarButtonState(CMD_CLOSE_CONNECTION) & TBSTATE_ENABLED);
    EXPECT_TRUE(MenuItemState(CMD_CLOSE_CONNECTION) & MF_GRAYED);
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.row);
        SelectRow(RowOfRecord(step.record));
        EXPECT_EQ(step.enabled, (ToolbarButtonState(CMD_CLOSE_CONNECTION) & TBSTATE_ENABLED) != 0);
        EXPECT_EQ(step.enabled, (MenuItemState(CMD_CLOSE_CONNECTION) & MF_GRAYED) == 0);
    }
}

TEST_F(MainWindowTest, ResizingTheWindowResizesTheListByAsMuchAndLeavesTheToolbarAlone)
{
    struct Resize { int width; int height; };
    static const Resize kResizes[] = {{100, 50}, {-60, -30}, {0, 80}};
    OpenWindow();
    for (const Resize& resize : kResizes) {
        SCOPED_TRACE(testing::Message() << "by " << resize.width << " x " << resize.height);
        RECT before = ControlRect(app.listWindow);
        SIZE frame = WindowSize(window);
        SetWindowPos(window, nullptr, 0, 0, frame.cx + resize.width, frame.cy + resize.height,
                     SWP_NOMOVE | SWP_NOZORDER);
        Pump();
        ASSERT_EQ(frame.cx + resize.width, WindowSize(window).cx);
        RECT after = ControlRect(app.listWindow);
        EXPECT_EQ(before.left, after.left);
        EXPECT_EQ(before.top, after.top);
        EXPECT_EQ(SizeOf(before).cx + resize.width, SizeOf(after).cx);
        EXPECT_EQ(SizeOf(before).cy + resize.height, SizeOf(after).cy);
        RECT toolbar = ControlRect(app.toolbarWindow);
        EXPECT_EQ(4, toolbar.left);
        EXPECT_EQ(4, toolbar.top);
        EXPECT_EQ(800, SizeOf(toolbar).cx);
        EXPECT_EQ(56, SizeOf(toolbar).cy);
    }
}

TEST_F(MainWindowTest, MinimisingAndRestoringLeavesTheListAsItWas)
{
    OpenWindow();
    RECT before = ControlRect(app.listWindow);
    ShowWindow(window, SW_MINIMIZE);
    Pump();
    ASSERT_TRUE(IsIconic(window));
    ShowWindow(window, SW_RESTORE);
    Pump();
    ASSERT_FALSE(IsIconic(window));
    RECT after = ControlRect(app.listWindow);
    EXPECT_EQ(Corners(before), Corners(after));
}

TEST_F(MainWindowTest, WindowCannotBeMadeSmallerThan540By200)
{
    OpenWindow();
    MINMAXINFO limits = {};
    limits.ptMaxTrackSize = {1234, 987};
    SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(540, limits.ptMinTrackSize.x);
    EXPECT_EQ(200, limits.ptMinTrackSize.y);
    EXPECT_EQ(1234, limits.ptMaxTrackSize.x) << "the other limits stay as they were";
    EXPECT_EQ(987, limits.ptMaxTrackSize.y);
    SetWindowPos(window, nullptr, 0, 0, 300, 100, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    EXPECT_EQ(540, WindowSize(window).cx);
    EXPECT_EQ(200, WindowSize(window).cy);
}

TEST_F(MainWindowTest, EnterInTheListRefreshes)
{
    fakeSystem.ownerUdp = {Udp(500)};
    OpenWindow();
    ASSERT_EQ(1, RowCount());
    fakeSystem.ownerUdp.push_back(Udp(4500));
    PressKey(VK_RETURN);
    EXPECT_EQ(2, RowCount());
}

TEST_F(MainWindowTest, EscDoesNothingAndOnlyCloseEndsTheWindow)
{
    fakeSystem.ownerUdp = {Udp(500)};
    OpenWindow();
    fakeSystem.ownerUdp.push_back(Udp(4500));
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(1, RowCount()) << "Esc must not refresh either";
    SendMessageA(window, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(MainWindowTest, ToolbarLabelTextBecomesNineLabelsAndAnEmptyString)
{
    static const char* const kLabels[] = {"Refresh", "TCP", "UDP", "Path", "Kill", "Close", "Properties",
                                          "Copy", "About", ""};
    char labels[256];
    ASSERT_EQ(labels, LoadResourceText(IDS_TOOLBAR_LABELS, labels, sizeof(labels)));
    ASSERT_EQ(55, lstrlenA(labels));
    NewlinesToNuls(labels);
    const char* label = labels;
    for (const char* expected : kLabels) {
        EXPECT_STREQ(expected, label);
        label += lstrlenA(label) + 1;
    }
    EXPECT_EQ(labels + 55, label) << "the empty string is the last line feed";
}

TEST_F(MainWindowTest, NewlinesToNulsReplacesEveryLineFeedUpToTheTextsOwnTerminator)
{
    char text[] = "a\n\nb\0\nc";
    const char expected[] = "a\0\0b\0\nc";
    NewlinesToNuls(text);
    EXPECT_EQ(0, std::memcmp(expected, text, sizeof(text)));
}

TEST_F(MainWindowTest, LoadResourceTextUsesTheSharedBufferWithoutABufferOrASize)
{
    struct Case { const char* name; bool ownBuffer; int size; UINT id; const char* text; };
    static const Case kCases[] = {
        {"no buffer, no size", false, 0, IDS_COL_PROCESS, "Process Name"},
        {"no buffer ignores the size", false, 5, IDS_COL_REMOTE_PORT, "Remote Port"},
        {"own buffer of size 0", true, 0, IDS_COL_STATE, "State"},
        {"own buffer cuts to its size", true, 5, IDS_COL_PROCESS, "Proc"},
        {"a missing string reads empty", true, 64, 999, ""},
    };
    const char* shared = LoadResourceText(IDS_COL_PID, nullptr, 0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char own[64] = "stale text";
        const char* text = LoadResourceText(c.id, c.ownBuffer ? own : nullptr, c.size);
        EXPECT_STREQ(c.text, text);
        EXPECT_EQ(c.ownBuffer && c.size > 0 ? own : shared, text);
    }
}
