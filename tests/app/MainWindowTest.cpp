// The main window: caption, columns, toolbar, close-command state, sizing, keyboard, closing and the text helpers.
#include "MainWindowFixture.h"
#include "TestClipboard.h"
#include "app/MainWindow.h"
#include "res/resource.h"
#include <cstring>

namespace {
// Both ends sit on loopback with remote port 80 and process 4, so rows built here differ just in
// local port and state; that is why the tests look rows up by local port.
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

// RECT has no equality operator and no printer for the test macros; a vector of its four edges has
// both, so a failed comparison shows the numbers.
std::vector<LONG> Corners(const RECT& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// The outer size with frame and caption, which is the size that SetWindowPos takes; the client
// size would not fit those calls.
SIZE WindowSize(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return SizeOf(rect);
}

// The popup menus that showed on the test's thread: where each one's top-left corner was.
std::vector<POINT> menusSeen;
// Timer ticks without a popup menu; a menu loop that shows none is ended after a second.
int ticksWithoutMenu = 0;
// CatchPopupMenu runs on the 50 ms timer that RequestMenu sets, so 20 ticks make the second.
const int kMaxTicksWithoutMenu = 20;

// An EnumThreadWindows callback. The LPARAM carries the address of the caller's HWND, which keeps
// its initial null when no window matches; that null is how CatchPopupMenu knows that no menu is
// showing.
BOOL CALLBACK FindPopupMenu(HWND candidate, LPARAM found)
{
    // "#32768" is the system's window class for popup menus. GetClassNameA cuts a longer class
    // name to the buffer, and a cut name of 15 characters cannot equal these six.
    char name[16] = "";
    GetClassNameA(candidate, name, sizeof(name));
    if (std::strcmp(name, "#32768") != 0 || !IsWindowVisible(candidate))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = candidate;
    // FALSE ends the enumeration, so the first visible menu found is the one reported.
    return FALSE;
}

// Runs inside a menu's own loop: notes where the menu showed, then closes it as Esc would.
void CALLBACK CatchPopupMenu(HWND, UINT, UINT_PTR, DWORD)
{
    HWND menu = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindPopupMenu, reinterpret_cast<LPARAM>(&menu));
    if (!menu) {
        // The count is not reset when a menu shows; RequestMenu zeroes it before each request.
        // Ending the loop here keeps a menu that never becomes visible from blocking the test for
        // good.
        if (++ticksWithoutMenu >= kMaxTicksWithoutMenu)
            EndMenu();
        return;
    }
    RECT rect = {};
    GetWindowRect(menu, &rect);
    // Each tick that finds a visible menu adds an entry, so a menu that opened a second time would
    // be counted twice. The tests rely on that when they compare the number of entries.
    menusSeen.push_back({rect.left, rect.top});
    EndMenu();
}

// How the user asks for the context menu.
// The Menu key reaches the window as the keyboard's WM_CONTEXTMENU message, sent for the focused window: the list, or
// the toolbar when it has the focus.
enum class MenuRequest { ShiftF10, KeyboardMessage, KeyboardMessageFromToolbar, RightClick };
}

TEST_F(MainWindowTest, CaptionNamesTheProgramTheAuthorAndTheWebAddress)
{
    OpenWindow();
    char caption[256] = "";
    GetWindowTextA(window, caption, sizeof(caption));
    EXPECT_EQ(std::string("Quorl 1.00  --  ") + QUORL_AUTHOR + "  --  " + QUORL_WEB_ADDRESS, caption);
}

TEST_F(MainWindowTest, ListHasNineColumnsTitledFromTheStringTableWithTheirWidths)
{
    struct Column { const char* title; int width; };
    static const Column kColumns[] = {
        {"Process Name", 200}, {"Type", 50}, {"Local IP", 100}, {"Local Port", 80},
        {"Remote IP", 100},    {"Remote Port", 88}, {"PID", 60}, {"State", 90}, {"Services", 160},
    };
    OpenWindow();
    HWND header = reinterpret_cast<HWND>(SendMessageA(app.listWindow, LVM_GETHEADER, 0, 0));
    EXPECT_EQ(9, SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
    for (int index = 0; index < 9; ++index) {
        char title[64] = "";
        LVCOLUMNA column = {};
        // The control fills in just the fields named in the mask, and for the text it needs the
        // caller's buffer and its size as well.
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = title;
        column.cchTextMax = sizeof(title);
        ASSERT_TRUE(SendMessageA(app.listWindow, LVM_GETCOLUMNA, index, reinterpret_cast<LPARAM>(&column)));
        EXPECT_STREQ(kColumns[index].title, title) << "column " << index;
        EXPECT_EQ(kColumns[index].width, column.cx) << "column " << index;
    }
}

TEST_F(MainWindowTest, ToolbarHoldsTenLabelledButtonsInFiveGroupsWithTcpAndUdpChecked)
{
    // A null label marks a separator. The pictures are numbered in the order of the label text
    // (Refresh 0 to About 8, Live 9), not in button order, which is why the second button has
    // picture 9.
    struct Entry { int command; int picture; BYTE style; BYTE state; const char* label; };
    const BYTE on = TBSTATE_ENABLED;
    const BYTE checked = TBSTATE_ENABLED | TBSTATE_CHECKED;
    const Entry entries[] = {
        {CMD_REFRESH, 0, TBSTYLE_BUTTON, on, "Refresh"},
        {CMD_LIVE, 9, TBSTYLE_CHECK, on, "Live"},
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
    // A current row that every command applies to: an established connection of this test program, which has a file.
    fakeSystem.ownerTcp = {{MIB_TCP_STATE_ESTAB, Address(127, 0, 0, 1), 49200, Address(127, 0, 0, 1), 80,
                            GetCurrentProcessId()}};
    // The tables must be filled before this call, because the first refresh runs inside it and
    // decides which row is current and so which buttons are enabled.
    OpenWindow();
    // Ten buttons and the four separators between the five groups.
    ASSERT_EQ(14, SendMessageA(app.toolbarWindow, TB_BUTTONCOUNT, 0, 0));
    for (int index = 0; index < 14; ++index) {
        SCOPED_TRACE(testing::Message() << "button " << index);
        const Entry& expected = entries[index];
        TBBUTTON button = {};
        ASSERT_TRUE(SendMessageA(app.toolbarWindow, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button)));
        EXPECT_EQ(expected.style, button.fsStyle);
        EXPECT_EQ(expected.command, button.idCommand);
        EXPECT_EQ(expected.state, button.fsState);
        // A separator has no label, and the toolbar uses its iBitmap field for a width rather than
        // a picture, so neither is compared.
        if (!expected.label)
            continue;
        EXPECT_EQ(expected.picture, button.iBitmap);
        char label[64] = "";
        // This message takes the command identifier, whereas TB_GETBUTTON above takes the
        // position. It is told no buffer size, so the buffer has to be roomy enough for the
        // longest label.
        SendMessageA(app.toolbarWindow, TB_GETBUTTONTEXTA, expected.command, reinterpret_cast<LPARAM>(label));
        EXPECT_STREQ(expected.label, label);
    }
}

// Windows deletes established IPv4 connections alone: SetTcpEntry takes no IPv6 row.
TEST_F(MainWindowTest, CloseCommandIsEnabledOnlyWhileAnEstablishedIpv4TcpRowIsSelected)
{
    // The record is the position among the endpoints read, not a row of the list. TCP comes first,
    // then TCPv6, UDP and UDPv6: here 0 and 1 are the TCP rows, 2 the TCPv6, 3 the UDP and 4 the
    // UDPv6 row.
    struct Step { const char* row; LPARAM record; bool enabled; };
    // The established IPv4 row comes back between the others, so the command has to switch on and
    // off repeatedly; a state left over from the previous row would fail the next step.
    static const Step kSteps[] = {
        {"established TCP", 0, true},
        {"UDP", 3, false},
        {"established TCP again", 0, true},
        {"established TCPv6", 2, false},
        {"listening TCP", 1, false},
        {"established TCP once more", 0, true},
        {"UDPv6", 4, false},
    };
    fakeSystem.ownerTcp = {Tcp(49200, MIB_TCP_STATE_ESTAB), Tcp(135, MIB_TCP_STATE_LISTEN)};
    fakeSystem.ownerTcp6 = {{MIB_TCP_STATE_ESTAB, "::1", 49201, "::1", 80, 4}};
    fakeSystem.ownerUdp = {Udp(500)};
    fakeSystem.ownerUdp6 = {{"::", 501, 4}};
    OpenWindow();
    // The starting point has to be a row that greys Close, so that the first step below shows the
    // command being switched on.
    ASSERT_EQ("UDPv6", CellText(SelectedRow(), 1)) << "the first refresh selects row 0, a UDPv6 row";
    EXPECT_FALSE(ToolbarButtonState(CMD_CLOSE_CONNECTION) & TBSTATE_ENABLED);
    EXPECT_TRUE(MenuItemState(CMD_CLOSE_CONNECTION) & MF_GRAYED);
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.row);
        // Sorting places the rows in another order than the records, so the row is looked up by
        // record number before it is selected.
        SelectRow(RowOfRecord(step.record));
        // The state is a set of bits; comparing with zero turns it into a bool that can be matched
        // against the expectation.
        EXPECT_EQ(step.enabled, (ToolbarButtonState(CMD_CLOSE_CONNECTION) & TBSTATE_ENABLED) != 0);
        EXPECT_EQ(step.enabled, (MenuItemState(CMD_CLOSE_CONNECTION) & MF_GRAYED) == 0);
    }
}

namespace {
// Gives the tests below one check that compares toolbar and context menu with the same
// expectation, so that the two cannot drift apart unnoticed.
class RowCommandStatesTest : public MainWindowTest {
protected:
    // Kill and Copy line enabled or greyed as rowCommands says, Close as close says, Properties as properties says
    // (the rows of these tests belong to the system, which has no file), on the toolbar and in the context menu;
    // Refresh and Copy all always enabled.
    void ExpectRowCommands(bool rowCommands, bool close, bool properties = false) const
    {
        // Copy line has no toolbar button, so for it just the menu item is looked at.
        struct RowCommand { const char* name; UINT command; bool onToolbar; bool enabled; };
        const RowCommand kRowCommands[] = {{"Kill", CMD_KILL_PROCESS, true, rowCommands},
                                           {"Copy line", CMD_COPY_LINE, false, rowCommands},
                                           {"Close", CMD_CLOSE_CONNECTION, true, close},
                                           {"Properties", CMD_PROPERTIES, true, properties}};
        for (const RowCommand& row : kRowCommands) {
            SCOPED_TRACE(row.name);
            if (row.onToolbar) {
                EXPECT_EQ(row.enabled, (ToolbarButtonState(row.command) & TBSTATE_ENABLED) != 0);
            }
            EXPECT_EQ(row.enabled, (MenuItemState(row.command) & MF_GRAYED) == 0);
        }
        EXPECT_TRUE(ToolbarButtonState(CMD_REFRESH) & TBSTATE_ENABLED);
        EXPECT_TRUE(ToolbarButtonState(CMD_COPY_ALL) & TBSTATE_ENABLED);
        EXPECT_EQ(0u, MenuItemState(CMD_REFRESH) & MF_GRAYED);
    }
};
}

TEST_F(RowCommandStatesTest, CommandsThatNeedARowAreGreyedWhileTheListIsEmptyAndComeBackWithRows)
{
    // The commands are toggles and both protocols start switched on, so the steps build on each
    // other: TCP off leaves the UDP row, UDP off leaves nothing, TCP on brings the established row
    // back.
    struct Step { UINT command; bool hasRows; bool closeEnabled; };
    static const Step kSteps[] = {
        {CMD_SHOW_TCP, true, false},   // the UDP row is current
        {CMD_SHOW_UDP, false, false},  // both off: no row
        {CMD_SHOW_TCP, true, true},    // the established TCP row is current
    };
    fakeSystem.ownerTcp = {Tcp(49200, MIB_TCP_STATE_ESTAB)};
    fakeSystem.ownerUdp = {Udp(500)};
    OpenWindow();
    for (const Step& step : kSteps) {
        SCOPED_TRACE(testing::Message() << "after command " << step.command);
        Command(step.command);
        // Confirms that the toggle really emptied or filled the list before the command states are
        // judged by it.
        ASSERT_EQ(step.hasRows, RowCount() > 0);
        ExpectRowCommands(step.hasRows, step.closeEnabled);
    }
}

TEST_F(RowCommandStatesTest, CommandsThatNeedARowAreGreyedWithRowsButNoneCurrentAndComeBackWhenOneIsSelected)
{
    // How the list comes to show rows with none current, and how the user makes one current again.
    enum class Loss { ClickBelowRows, EndpointGone };
    enum class Pick { Click, Select };
    struct Case { const char* name; Loss loss; Pick pick; };
    static const Case kCases[] = {
        {"a click below the last row, then a click on a row", Loss::ClickBelowRows, Pick::Click},
        {"the highlighted endpoint gone in a refresh, then a row selected", Loss::EndpointGone, Pick::Select},
    };
    OpenWindow();
    // The cases share one window, so each begins by restoring the tables, refreshing and selecting
    // the established row; without that the second case would inherit the loss of the first.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fakeSystem.ownerTcp = {Tcp(49200, MIB_TCP_STATE_ESTAB), Tcp(135, MIB_TCP_STATE_LISTEN)};
        fakeSystem.ownerUdp = {Udp(500)};
        Command(CMD_REFRESH);
        SelectRow(RowOfLocalPort(49200));
        ExpectRowCommands(true, true);
        if (c.loss == Loss::ClickBelowRows) {
            ClickBelowRows();
        } else {
            // The first entry is the connection on port 49200, the row selected just above.
            fakeSystem.ownerTcp.erase(fakeSystem.ownerTcp.begin());
            // A single refresh would still list the vanished endpoint as a marked row; the second
            // one removes it and with it the current row.
            RefreshPastVanished();
        }
        // With rows still listed, greyed commands must come from the missing current row and not
        // from an empty list, which the test before covers.
        ASSERT_GT(RowCount(), 0);
        ASSERT_EQ(-1, app.connectionList.CurrentItem());
        ExpectRowCommands(false, false);
        // Looked up at this point because the position can change once the other TCP row is gone.
        const int listener = RowOfLocalPort(135);
        if (c.pick == Pick::Click)
            ClickRow(listener);
        else
            SelectRow(listener);
        ASSERT_EQ(listener, app.connectionList.CurrentItem());
        // The commands for a row return, but Close stays greyed because this row is a listener and
        // not an established connection.
        ExpectRowCommands(true, false);
    }
}

// Properties is greyed on a row whose owner has no file to show: the idle process, the system, a row without owner,
// a process that could not be named and a bare name of the process list; it is enabled on a row of a program's file.
// Kill stays enabled on each (it says why it cannot end the system's processes).
TEST_F(RowCommandStatesTest, PropertiesIsGreyedOnARowWhoseOwnerHasNoFile)
{
    struct Case { const char* name; WORD port; bool properties; };
    const DWORD unnamed = 0x7FFFFFF0;   // listed, but no process to open
    const DWORD self = GetCurrentProcessId();
    static const Case kCases[] = {
        {"this test program, a file", 1001, true},
        {"the idle process", 1002, false},
        {"the system", 1003, false},
        {"no owner", 1004, false},
        {"an unnamed process", 1005, false},
    };
    // Puts the process into the snapshot while the test gives it no entry in processNames, so its
    // ID is known but no name comes with it.
    fakeSystem.processIds.push_back(unnamed);
    // The port is the key that ties a row to its case. All five rows listen, so Close is expected
    // greyed throughout and the Properties state is what varies.
    fakeSystem.ownerTcp = {{MIB_TCP_STATE_LISTEN, Address(127, 0, 0, 1), 1001, Address(0, 0, 0, 0), 0, self},
                           {MIB_TCP_STATE_LISTEN, Address(127, 0, 0, 1), 1002, Address(0, 0, 0, 0), 0, 0},
                           {MIB_TCP_STATE_LISTEN, Address(127, 0, 0, 1), 1003, Address(0, 0, 0, 0), 0, 4},
                           {MIB_TCP_STATE_LISTEN, Address(127, 0, 0, 1), 1004, Address(0, 0, 0, 0), 0, 0xFFFFFFFF},
                           {MIB_TCP_STATE_LISTEN, Address(127, 0, 0, 1), 1005, Address(0, 0, 0, 0), 0, unnamed}};
    OpenWindow();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SelectRow(RowOfLocalPort(c.port));
        ExpectRowCommands(true, false, c.properties);
    }
}

TEST_F(MainWindowTest, AfterARefreshAndAfterASortADownKeyPressMovesFromTheHighlightedRow)
{
    fakeSystem.ownerTcp = {Tcp(139, MIB_TCP_STATE_LISTEN), Tcp(445, MIB_TCP_STATE_LISTEN)};
    fakeSystem.ownerUdp = {Udp(53), Udp(500)};
    // Set before the window opens so that the first refresh already sorts by local port,
    // ascending: 53, 139, 445, 500.
    app.sortColumn = 3;
    app.connectionList.SetSortAscending(3, 1);
    OpenWindow();
    ASSERT_EQ("53", CellText(SelectedRow(), 3));
    SelectRow(RowOfLocalPort(139));
    // Port 140 sorts directly behind 139, giving 53, 139, 140, 445, 500. Down from the highlighted
    // 139 must therefore reach the new row; a keyboard position left at row 0 would reach 139
    // instead.
    fakeSystem.ownerUdp.push_back(Udp(140));
    Command(CMD_REFRESH);
    ASSERT_EQ("139", CellText(SelectedRow(), 3));
    PressKey(VK_DOWN);
    EXPECT_EQ("140", CellText(SelectedRow(), 3)) << "after a refresh";
    Command(CMD_REFRESH);
    ClickColumnHeader(3);  // now descending: 500, 445, 140, 139, 53
    // 140 is at position 2 in both orders, so the position alone would not show that the list was
    // sorted. The next Down does: it leads to 139 in descending order, where ascending order would
    // lead to 445.
    ASSERT_EQ(2, SelectedRow());
    ASSERT_EQ("140", CellText(SelectedRow(), 3));
    PressKey(VK_DOWN);
    EXPECT_EQ("139", CellText(SelectedRow(), 3)) << "after a sort";
    // The highlighted row and the row that the commands act on must be the same one after the key
    // press.
    EXPECT_EQ(SelectedRow(), app.connectionList.CurrentItem());
}

TEST_F(MainWindowTest, ResizingTheWindowResizesTheListByAsMuchAndTheToolbarKeepsReachingTheRightEdge)
{
    struct Resize { int width; int height; };
    // The changes add up, each starting from the size that the one before left. After +100 and -60
    // the window is still 40 wider than it opened, so the shrinking step does not run into the
    // minimum size.
    static const Resize kResizes[] = {{100, 50}, {-60, -30}, {0, 80}};
    OpenWindow();
    for (const Resize& resize : kResizes) {
        SCOPED_TRACE(testing::Message() << "by " << resize.width << " x " << resize.height);
        RECT before = ControlRect(app.listWindow);
        SIZE frame = WindowSize(window);
        SetWindowPos(window, nullptr, 0, 0, frame.cx + resize.width, frame.cy + resize.height,
                     SWP_NOMOVE | SWP_NOZORDER);
        Pump();
        // If the system had limited the new size, the list could not have grown by the requested
        // amount; this check tells that apart from a layout error.
        ASSERT_EQ(frame.cx + resize.width, WindowSize(window).cx);
        RECT after = ControlRect(app.listWindow);
        EXPECT_EQ(before.left, after.left);
        EXPECT_EQ(before.top, after.top);
        // Frame and margins stay constant, so a change of the outer size has to arrive in the list
        // unaltered, in width and in height.
        EXPECT_EQ(SizeOf(before).cx + resize.width, SizeOf(after).cx);
        EXPECT_EQ(SizeOf(before).cy + resize.height, SizeOf(after).cy);
        RECT toolbar = ControlRect(app.toolbarWindow);
        RECT client = {};
        GetClientRect(window, &client);
        // The toolbar keeps its place and its lower edge at 60; its right edge follows the client
        // area.
        EXPECT_EQ(Corners({4, 4, client.right, 60}), Corners(toolbar));
    }
}

// A minimised window has an empty client area. A layout that followed it would shrink the list,
// and restoring would then not bring the old rectangle back.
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

// Long IPv6 addresses widen their columns beyond the list of the dialog's size; the window opens wide enough to show
// every column whole beside a vertical scroll bar, within the screen's work area. Short addresses leave it as it is.
TEST_F(MainWindowTest, TheWindowOpensWideEnoughForEveryColumnWithinTheWorkArea)
{
    static const char* const kAddresses[] = {"::1", "2001:db8:1234:5678:9abc:def0:1234:5678"};
    RECT work = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    std::vector<LONG> windowWidths;
    for (const char* address : kAddresses) {
        SCOPED_TRACE(address);
        // The same address serves as local and remote end, so both address columns widen together.
        fakeSystem.ownerTcp6 = {{MIB_TCP_STATE_ESTAB, address, 49200, address, 443, 4}};
        OpenWindow();
        int columns = 0;
        for (int column = 0; column < 8; ++column)
            columns += static_cast<int>(SendMessageA(app.listWindow, LVM_GETCOLUMNWIDTH, column, 0));
        RECT list = {};
        GetClientRect(app.listWindow, &list);
        const bool scrollBar = (GetWindowLongA(app.listWindow, GWL_STYLE) & WS_VSCROLL) != 0;
        EXPECT_LE(columns, list.right + (scrollBar ? 0 : GetSystemMetrics(SM_CXVSCROLL))) << "columns cut off";
        RECT frame = {};
        GetWindowRect(window, &frame);
        EXPECT_GE(frame.left, work.left);
        EXPECT_LE(frame.right, work.right);
        windowWidths.push_back(frame.right - frame.left);
        // Each round needs a window that opens anew, since the width is chosen on opening. The
        // handle is cleared because it no longer names a window.
        DestroyWindow(window);
        window = nullptr;
        Pump();
    }
    // The checks in the loop would also pass for a window of one fixed, generous width; this one
    // shows that the width follows the addresses.
    EXPECT_LT(windowWidths[0], windowWidths[1]) << "the long addresses' window is no wider";
}

// The toolbar's buttons beside the filter field need more than 540 pixels; the field test checks that they fit.
TEST_F(MainWindowTest, WindowCannotBeMadeSmallerThan540By200NorThanItsToolbarRowNeeds)
{
    OpenWindow();
    const int buttons = static_cast<int>(SendMessageA(app.toolbarWindow, TB_BUTTONCOUNT, 0, 0));
    RECT about = {};
    // TB_GETITEMRECT takes a position, not a command; the last position is the About button, whose
    // right edge bounds the row of buttons.
    ASSERT_TRUE(SendMessageA(app.toolbarWindow, TB_GETITEMRECT, buttons - 1, reinterpret_cast<LPARAM>(&about)));
    MINMAXINFO limits = {};
    // Marker values for limits that the window is not meant to touch. The minimum starts at zero,
    // so the checks on it pass just when the handler fills it in.
    limits.ptMaxTrackSize = {1234, 987};
    SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_GE(limits.ptMinTrackSize.x, 540);
    EXPECT_LE(limits.ptMinTrackSize.x, WindowSize(window).cx) << "the window opens at least as wide";
    EXPECT_EQ(200, limits.ptMinTrackSize.y);
    EXPECT_EQ(1234, limits.ptMaxTrackSize.x) << "the other limits stay as they were";
    EXPECT_EQ(987, limits.ptMaxTrackSize.y);
    // 300 by 100 lies below both minimums. Windows asks the window for its limits while resizing
    // it, so the size that results is the minimum and not the one requested.
    SetWindowPos(window, nullptr, 0, 0, 300, 100, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    EXPECT_EQ(limits.ptMinTrackSize.x, WindowSize(window).cx);
    EXPECT_EQ(200, WindowSize(window).cy);
    RECT bar = {};
    GetClientRect(app.toolbarWindow, &bar);
    EXPECT_LE(about.right, bar.right) << "About is cut off";
}

TEST_F(MainWindowTest, TheListHoldsTheKeyboardFromStartUpSoTheFirstDownMovesFromRowZeroToRowOne)
{
    fakeSystem.ownerUdp = {Udp(500), Udp(4500), Udp(5000)};
    OpenWindow();
    ASSERT_EQ(0, SelectedRow());
    // The keys are posted to whichever window holds the focus, not to the list by name, so the
    // test follows the path of a real key press.
    HWND focus = GetFocus();
    EXPECT_EQ(app.listWindow, focus);
    PostMessageA(focus, WM_KEYDOWN, VK_DOWN, 1);
    // The flags of a key release: repeat count 1 in the low bits, and the two top bits for a key
    // that was down and is now going up.
    PostMessageA(focus, WM_KEYUP, VK_DOWN, 0xC0000001);
    Pump();
    EXPECT_EQ(1, SelectedRow());
    EXPECT_EQ(1, app.connectionList.CurrentItem());
}

TEST_F(MainWindowTest, EnterAndF5InTheListRefreshAndF5WithAModifierDoesNot)
{
    struct KeyCase { const char* name; WORD key; std::vector<BYTE> held; bool refreshes; };
    const KeyCase kCases[] = {
        {"Enter", VK_RETURN, {}, true},
        {"F5", VK_F5, {}, true},
        {"Shift+F5", VK_F5, {VK_SHIFT}, false},
        {"Ctrl+F5", VK_F5, {VK_CONTROL}, false},
    };
    fakeSystem.ownerUdp = {Udp(500)};
    OpenWindow();
    for (const KeyCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Brings the list level with the table first, because a case whose key does not refresh
        // leaves its added endpoint unlisted.
        Command(CMD_REFRESH);
        const int listed = RowCount();
        // The row count makes the port unique: 4501 with one row listed, 4502 with two. A refresh
        // then shows exactly one more row, and without one the count stays.
        fakeSystem.ownerUdp.push_back(Udp(static_cast<WORD>(4500 + listed)));
        PressKey(c.key, c.held);
        EXPECT_EQ(listed + (c.refreshes ? 1 : 0), RowCount());
    }
}

TEST_F(MainWindowTest, CtrlCInTheListCopiesTheCurrentRowAsCopyLineDoesAndNothingWithoutOne)
{
    struct CopyCase {
        const char* name;
        int row;   // the row clicked first; -1 clicks below the rows, which leaves none current
        std::vector<BYTE> held;
        bool copies;
    };
    // Rows 0 and 2 are the UDP and the established endpoint, which leaves the listener on port 135
    // as row 1.
    const CopyCase kCases[] = {
        {"Ctrl+C on the established row", 2, {VK_CONTROL}, true},
        {"Ctrl+C on the UDP row", 0, {VK_CONTROL}, true},
        {"Ctrl+C without a current row", -1, {VK_CONTROL}, false},
        {"C alone", 1, {}, false},
        {"Ctrl+Shift+C", 1, {VK_CONTROL, VK_SHIFT}, false},
    };
    const std::string untouched = "held before the key";
    fakeSystem.ownerTcp = {Tcp(135, MIB_TCP_STATE_LISTEN), Tcp(49200, MIB_TCP_STATE_ESTAB)};
    fakeSystem.ownerUdp = {Udp(500)};
    OpenWindow();
    for (const CopyCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ClickRowOrBelow(c.row);
        // Without a copy the expected text is the one put there beforehand, so the same comparison
        // below serves both kinds of case.
        std::string copiedLine = untouched;
        if (c.copies) {
            ASSERT_TRUE(TestClipboard::Put(window, untouched));
            Command(CMD_COPY_LINE);
            copiedLine = TestClipboard::Read().text;
            // If Copy line had left the clipboard alone, the comparison after the key press would
            // succeed without anything having been copied.
            ASSERT_NE(untouched, copiedLine);
        }
        // Overwrites what Copy line left, so that a match afterwards can come just from the key
        // press.
        ASSERT_TRUE(TestClipboard::Put(window, untouched));
        PressKey('C', c.held);
        EXPECT_EQ(copiedLine, TestClipboard::Read().text);
    }
}

// Esc, Ctrl+A and Delete in the list: none closes the window, reads the tables again or changes the selection (the
// list holds one selected row at most).
TEST_F(MainWindowTest, EscCtrlAAndDeleteDoNothingAndOnlyCloseEndsTheWindow)
{
    struct KeyCase { const char* name; WORD key; std::vector<BYTE> held; };
    const KeyCase kCases[] = {{"Esc", VK_ESCAPE, {}}, {"Ctrl+A", 'A', {VK_CONTROL}}, {"Delete", VK_DELETE, {}}};
    fakeSystem.ownerUdp = {Udp(500), Udp(4500)};
    OpenWindow();
    // Added to the table but not yet listed: the count stays at 2 unless a key triggers a refresh,
    // which would raise it to 3.
    fakeSystem.ownerUdp.push_back(Udp(5000));
    for (const KeyCase& c : kCases) {
        SCOPED_TRACE(c.name);
        PressKey(c.key, c.held);
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_EQ(2, RowCount()) << "no refresh either";
        EXPECT_EQ(0, SelectedRow());
        EXPECT_EQ(1, SendMessageA(app.listWindow, LVM_GETSELECTEDCOUNT, 0, 0));
    }
    SendMessageA(window, WM_CLOSE, 0, 0);
    Pump();
    // IsWindowVisible answers FALSE for a hidden window and for a destroyed one, so the check
    // holds whichever way the window ends.
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(MainWindowTest, ToolbarLabelTextBecomesTenLabelsAndAnEmptyString)
{
    static const char* const kLabels[] = {"Refresh", "TCP", "UDP", "Path", "Kill", "Close", "Properties",
                                          "Copy", "About", "Live", ""};
    char labels[256];
    ASSERT_EQ(labels, LoadResourceText(IDS_TOOLBAR_LABELS, labels, sizeof(labels)));
    // The ten labels have 49 characters. Ten line feeds end them and one more follows as an empty
    // line, which makes 60.
    ASSERT_EQ(60, lstrlenA(labels));
    NewlinesToNuls(labels);
    const char* label = labels;
    for (const char* expected : kLabels) {
        EXPECT_STREQ(expected, label);
        // Steps over the text and its terminator to the next label. Eleven such steps cover 49
        // characters and 11 terminators, so the walk ends at offset 60, on the text's original
        // terminator.
        label += lstrlenA(label) + 1;
    }
    EXPECT_EQ(labels + 60, label) << "the empty string is the last line feed";
}

TEST_F(MainWindowTest, NewlinesToNulsReplacesEveryLineFeedUpToTheTextsOwnTerminator)
{
    // The embedded NUL ends the text early: both line feeds before it are to change, the one
    // behind it is to stay.
    char text[] = "a\n\nb\0\nc";
    const char expected[] = "a\0\0b\0\nc";
    NewlinesToNuls(text);
    // Compares the full array of 8 bytes; a string comparison would stop at the first NUL and miss
    // the rest.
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
    // With neither buffer nor size the function returns its shared buffer. The address is kept to
    // recognise that buffer later; its content changes with the next load.
    const char* shared = LoadResourceText(IDS_COL_PID, nullptr, 0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The old content proves that a missing string is written as empty rather than left
        // untouched.
        char own[64] = "stale text";
        const char* text = LoadResourceText(c.id, c.ownBuffer ? own : nullptr, c.size);
        EXPECT_STREQ(c.text, text);
        // The caller's buffer is used just when it is given with a size above 0. A size of 5 holds
        // four characters and the terminator, hence "Proc"; without a buffer the size of 5 cuts
        // nothing.
        EXPECT_EQ(c.ownBuffer && c.size > 0 ? own : shared, text);
    }
}

// A popup menu runs its own message loop and holds up the calling code until it closes. The
// requests here therefore work together with a timer whose callback notes the menu's position and
// closes it from inside that loop.
class ContextMenuTest : public MainWindowTest {
protected:
    // Makes the request and answers where every menu that showed had its top-left corner, in screen coordinates.
    std::vector<POINT> RequestMenu(MenuRequest request, int row)
    {
        menusSeen.clear();
        ticksWithoutMenu = 0;
        // Has to run before the request is made, since a sent message does not return while the
        // menu is open. With no window given, the timer gets a new ID, which is needed to stop it.
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, CatchPopupMenu);
        SetFocus(app.listWindow);
        Send(request, row);
        // The right-click is merely posted by Send, so its menu opens during this call; the timer
        // may not be stopped before it returns.
        Pump();
        KillTimer(nullptr, timer);
        return menusSeen;
    }

    // The row matters for the right-click alone; the keyboard's requests go by the selection or
    // the focus.
    void Send(MenuRequest request, int row)
    {
        switch (request) {
        case MenuRequest::ShiftF10: PressKey(VK_F10, {VK_SHIFT}, WM_SYSKEYDOWN); break;
        case MenuRequest::KeyboardMessage: SendKeyboardMessage(app.listWindow); break;
        case MenuRequest::KeyboardMessageFromToolbar: SendKeyboardMessage(app.toolbarWindow); break;
        case MenuRequest::RightClick: RightClickRow(row); break;
        }
    }

    // The keyboard's context-menu message as the system sends it to a focused window: with that window's handle.
    static void SendKeyboardMessage(HWND focused)
    {
        // The position -1, -1 marks a request from the keyboard, and the handle tells the receiver
        // whether it came from the list or the toolbar.
        SendMessageA(focused, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(focused), MAKELPARAM(-1, -1));
    }

    // A right-click on the middle of a row with the mouse pointer there.
    void RightClickRow(int row)
    {
        POINT center = RowCenter(row);
        POINT screen = center;
        ClientToScreen(app.listWindow, &screen);
        // The menu is expected at the mouse pointer, so the real pointer has to be moved there as
        // well; the posted messages carry the position but do not move it.
        SetCursorPos(screen.x, screen.y);
        // Both messages are posted, so the release is already waiting in the queue when the list
        // handles the press.
        PostMessageA(app.listWindow, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(center.x, center.y));
        PostMessageA(app.listWindow, WM_RBUTTONUP, 0, MAKELPARAM(center.x, center.y));
    }

    // A point of the list's client area in screen coordinates.
    static POINT OnScreen(LONG x, LONG y)
    {
        POINT point = {x, y};
        ClientToScreen(app.listWindow, &point);
        return point;
    }

    // The top-left corner of the rows' area, just below the column header, in screen coordinates.
    static POINT RowsCorner()
    {
        RECT header = {};
        GetWindowRect(reinterpret_cast<HWND>(SendMessageA(app.listWindow, LVM_GETHEADER, 0, 0)), &header);
        EXPECT_GT(header.bottom, header.top) << "the list shows its column header";
        POINT corner = OnScreen(0, 0);
        // The list's client area includes the header, so its own top edge would lie too high; the
        // rows begin at the header's lower edge.
        corner.y = header.bottom;
        return corner;
    }
};

TEST_F(ContextMenuTest, TheKeyboardOpensTheMenuBelowTheSelectedRowOrBelowTheHeaderAndTheMouseAtTheCursor)
{
    // Where the menu is to open.
    enum class Place { BelowRow, RowsCorner, Cursor };
    struct MenuCase {
        const char* name;
        MenuRequest request;
        int row;  // the row selected first, -1 for a click below the rows that leaves none selected
        Place place;
    };
    static const MenuCase kCases[] = {
        {"Shift+F10 with a row selected", MenuRequest::ShiftF10, 2, Place::BelowRow},
        {"the keyboard's message with a row selected", MenuRequest::KeyboardMessage, 1, Place::BelowRow},
        {"the keyboard's message with the top row selected", MenuRequest::KeyboardMessage, 0, Place::BelowRow},
        {"Shift+F10 with no row selected", MenuRequest::ShiftF10, -1, Place::RowsCorner},
        {"the keyboard's message with no row selected", MenuRequest::KeyboardMessage, -1, Place::RowsCorner},
        {"a right-click on a row", MenuRequest::RightClick, 1, Place::Cursor},
    };
    fakeSystem.ownerTcp = {Tcp(135, MIB_TCP_STATE_LISTEN), Tcp(139, MIB_TCP_STATE_LISTEN)};
    fakeSystem.ownerUdp = {Udp(500), Udp(4500)};
    OpenWindow();
    for (const MenuCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ClickRowOrBelow(c.row);
        ASSERT_EQ(c.row, SelectedRow());
        RECT row = {};
        // LVM_GETITEMRECT reads from the left field which part of the row is wanted, so it has to
        // be set before the message is sent.
        row.left = LVIR_BOUNDS;
        SendMessageA(app.listWindow, LVM_GETITEMRECT, c.row, reinterpret_cast<LPARAM>(&row));
        POINT cursor = c.row >= 0 ? RowCenter(c.row) : POINT{0, 0};
        // For row -1 neither the rectangle nor the cursor point means anything; those cases expect
        // the corner of the rows' area and use neither.
        const POINT expected = c.place == Place::BelowRow   ? OnScreen(0, row.bottom)
                               : c.place == Place::Cursor ? OnScreen(cursor.x, cursor.y)
                                                          : RowsCorner();
        std::vector<POINT> menus = RequestMenu(c.request, c.row);
        ASSERT_EQ(1u, menus.size()) << "one menu, shown once";
        EXPECT_EQ(expected.x, menus[0].x);
        EXPECT_EQ(expected.y, menus[0].y);
    }
}

TEST_F(ContextMenuTest, TheKeyboardOpensTheMenuBelowTheHeaderForARowOutOfViewAndOnlyWhereARightClickWould)
{
    struct OutOfViewCase {
        const char* name;
        MenuRequest request;
        bool lastRowSelected;  // else the top row
        int scrolledToRow;     // the row scrolled into view afterwards
        size_t menus;
    };
    static const OutOfViewCase kCases[] = {
        {"the selected row scrolled above the view", MenuRequest::KeyboardMessage, false, 59, 1},
        {"the selected row below the view", MenuRequest::ShiftF10, true, 0, 1},
        {"the keyboard's message from the toolbar", MenuRequest::KeyboardMessageFromToolbar, false, 59, 0},
    };
    // Sixty rows, ports 2000 to 2059, are meant to be more than the list can show at once, so that
    // a selected row can be scrolled out of view.
    for (WORD port = 2000; port < 2060; ++port)
        fakeSystem.ownerUdp.push_back(Udp(port));
    OpenWindow();
    ASSERT_EQ(60, RowCount());
    for (const OutOfViewCase& c : kCases) {
        SCOPED_TRACE(c.name);
        SelectRow(c.lastRowSelected ? 59 : 0);
        // Scrolls after the selection, so that the selected row ends up out of view whatever
        // selecting it did to the scroll position.
        SendMessageA(app.listWindow, LVM_ENSUREVISIBLE, c.scrolledToRow, FALSE);
        RECT row = {};
        row.left = LVIR_BOUNDS;
        SendMessageA(app.listWindow, LVM_GETITEMRECT, SelectedRow(), reinterpret_cast<LPARAM>(&row));
        RECT client = {};
        GetClientRect(app.listWindow, &client);
        // Should the list be tall enough to show the row after all, the case would test nothing;
        // this stops it with a clear message.
        ASSERT_TRUE(row.bottom <= client.top || row.top >= client.bottom) << "the selected row is to be out of view";
        // None of these requests is a right-click, so the row passed here has no effect.
        std::vector<POINT> menus = RequestMenu(c.request, 0);
        // The toolbar case expects no menu at all, so the positions below are read just when one
        // is expected.
        ASSERT_EQ(c.menus, menus.size());
        if (c.menus) {
            EXPECT_EQ(RowsCorner().x, menus[0].x);
            EXPECT_EQ(RowsCorner().y, menus[0].y);
        }
    }
}
