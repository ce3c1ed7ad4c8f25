// The toolbar from the keyboard: Tab and Shift+Tab among it, the list and the filter field, the arrows among its
// buttons, Space and Enter on the hot one; and its check buttons showing their flags whatever sent the command.
#include "MainWindowFixture.h"
#include "res/resource.h"

namespace {
// Rows of this test program, whose file Properties can open, so that Properties is not greyed.
FakeTcpRow Established(WORD localPort)
{
    return {MIB_TCP_STATE_ESTAB, Address(127, 0, 0, 1), localPort, Address(127, 0, 0, 1), 80, GetCurrentProcessId()};
}

FakeUdpRow Udp(WORD localPort)
{
    return {Address(0, 0, 0, 0), localPort, GetCurrentProcessId()};
}
}

class ToolbarKeysTest : public MainWindowTest {
protected:
    // The command of the toolbar's hot button, 0 for none.
    int HotCommand() const
    {
        const int hot = static_cast<int>(SendMessageA(app.toolbarWindow, TB_GETHOTITEM, 0, 0));
        TBBUTTON button = {};
        if (hot < 0 || !SendMessageA(app.toolbarWindow, TB_GETBUTTON, hot, reinterpret_cast<LPARAM>(&button)))
            return 0;
        return button.idCommand;
    }

    bool Checked(UINT command) const { return (ToolbarButtonState(command) & TBSTATE_CHECKED) != 0; }

    // Moves the keyboard to the toolbar, then the hot button to the one of the command with Right.
    void HotButton(UINT command)
    {
        if (GetFocus() != app.toolbarWindow)
            TypeKey(VK_TAB);
        for (int presses = 0; presses < 16 && HotCommand() != static_cast<int>(command); ++presses)
            TypeKey(VK_RIGHT);
        ASSERT_EQ(static_cast<int>(command), HotCommand());
    }
};

// Tab goes from the list to the toolbar, to the filter field and back to the list; Shift+Tab the other way.
TEST_F(ToolbarKeysTest, TabAndShiftTabMoveTheKeyboardAmongTheListTheToolbarAndTheFilterAndTheToolbarShowsAHotButton)
{
    enum Place { kList, kToolbar, kFilter };
    struct Step {
        const char* keys;
        std::vector<BYTE> held;
        Place place;   // where the keyboard is afterwards
    };
    const Step kSteps[] = {
        {"Tab", {}, kToolbar},         {"Tab", {}, kFilter},          {"Tab", {}, kList},
        {"Shift+Tab", {VK_SHIFT}, kFilter}, {"Shift+Tab", {VK_SHIFT}, kToolbar}, {"Shift+Tab", {VK_SHIFT}, kList},
    };
    fakeSystem.ownerUdp = {Udp(500)};
    OpenWindow();
    const HWND places[] = {app.listWindow, app.toolbarWindow, app.filterWindow};
    ASSERT_EQ(app.listWindow, GetFocus());
    for (const Step& step : kSteps) {
        SCOPED_TRACE(testing::Message() << step.keys << " to place " << step.place);
        TypeKey(VK_TAB, step.held);
        EXPECT_EQ(places[step.place], GetFocus());
        EXPECT_EQ(step.place == kToolbar ? CMD_REFRESH : 0, HotCommand()) << "the hot button";
    }
}

// Buttons that are greyed are passed over; the arrows go round from the last button to the first and back.
TEST_F(ToolbarKeysTest, LeftAndRightMoveTheHotButtonOverTheEnabledButtonsRoundTheToolbar)
{
    struct Walk {
        const char* rows;
        bool established;   // the current row is an established TCP row, on which Close is enabled
        WORD key;
        std::vector<int> commands;   // the hot button after each press
    };
    const Walk kWalks[] = {
        {"established TCP, Right", true, VK_RIGHT,
         {CMD_LIVE, CMD_SHOW_TCP, CMD_SHOW_UDP, CMD_SHOW_PATH, CMD_KILL_PROCESS, CMD_CLOSE_CONNECTION, CMD_PROPERTIES,
          CMD_COPY_ALL, CMD_ABOUT, CMD_REFRESH}},
        {"established TCP, Left", true, VK_LEFT, {CMD_ABOUT, CMD_COPY_ALL, CMD_PROPERTIES, CMD_CLOSE_CONNECTION}},
        {"UDP, Close greyed, Right", false, VK_RIGHT,
         {CMD_LIVE, CMD_SHOW_TCP, CMD_SHOW_UDP, CMD_SHOW_PATH, CMD_KILL_PROCESS, CMD_PROPERTIES}},
        {"UDP, Close greyed, Down and Up as Right and Left", false, VK_DOWN, {CMD_LIVE, CMD_SHOW_TCP}},
    };
    for (const Walk& walk : kWalks) {
        SCOPED_TRACE(walk.rows);
        fakeSystem.ownerTcp.clear();
        fakeSystem.ownerUdp.clear();
        if (walk.established)
            fakeSystem.ownerTcp.push_back(Established(49200));
        else
            fakeSystem.ownerUdp.push_back(Udp(500));
        OpenWindow();
        TypeKey(VK_TAB);
        ASSERT_EQ(app.toolbarWindow, GetFocus());
        ASSERT_EQ(CMD_REFRESH, HotCommand());
        for (int command : walk.commands) {
            TypeKey(walk.key);
            EXPECT_EQ(command, HotCommand());
            EXPECT_EQ(app.toolbarWindow, GetFocus()) << "the arrow sent the keyboard away";
        }
        DestroyWindow(window);
        window = nullptr;
        Pump();
    }
    fakeSystem.ownerUdp = {Udp(500)};
    OpenWindow();
    TypeKey(VK_TAB);
    TypeKey(VK_DOWN);
    TypeKey(VK_UP);
    EXPECT_EQ(CMD_REFRESH, HotCommand()) << "Up";
}

TEST_F(ToolbarKeysTest, SpaceAndEnterPressTheHotButtonAndItsCheckFollowsTheFlag)
{
    struct Press {
        const char* key;
        WORD code;
        bool udpShown;
    };
    static const Press kPresses[] = {{"Space", VK_SPACE, false}, {"Enter", VK_RETURN, true}};
    fakeSystem.ownerTcp = {Established(49200)};
    fakeSystem.ownerUdp = {Udp(500)};
    OpenWindow();
    ASSERT_NO_FATAL_FAILURE(HotButton(CMD_SHOW_UDP));
    for (const Press& press : kPresses) {
        SCOPED_TRACE(press.key);
        TypeKey(press.code);
        EXPECT_EQ(press.udpShown ? 1 : 0, app.showUdp);
        EXPECT_EQ(press.udpShown, Checked(CMD_SHOW_UDP));
        EXPECT_EQ(press.udpShown ? 2 : 1, RowCount());
        EXPECT_EQ(app.toolbarWindow, GetFocus());
        EXPECT_TRUE(IsWindowVisible(window));
    }
    // Enter on Refresh reads the tables again, as Enter in the list does.
    fakeSystem.ownerUdp.push_back(Udp(4500));
    ASSERT_NO_FATAL_FAILURE(HotButton(CMD_REFRESH));
    TypeKey(VK_RETURN);
    EXPECT_EQ(3, RowCount());
    // Esc leaves the window open and the keyboard where it was.
    TypeKey(VK_ESCAPE);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(app.toolbarWindow, GetFocus());
}

// A command from the context menu, another program or the toolbar itself: the view buttons show their flags after it.
TEST_F(ToolbarKeysTest, TheViewButtonsShowTheirFlagsAfterACommandFromOutsideTheToolbar)
{
    struct Step {
        UINT command;
        bool tcp;
        bool udp;
        bool path;
    };
    static const Step kSteps[] = {
        {CMD_SHOW_TCP, false, true, false}, {CMD_SHOW_UDP, false, false, false}, {CMD_SHOW_PATH, false, false, true},
        {CMD_SHOW_TCP, true, false, true},  {CMD_SHOW_UDP, true, true, true},    {CMD_SHOW_PATH, true, true, false},
    };
    OpenWindow();
    for (const Step& step : kSteps) {
        SCOPED_TRACE(testing::Message() << "after command " << step.command);
        PostMessageA(window, WM_COMMAND, step.command, 0);
        Pump();
        EXPECT_EQ(step.tcp, Checked(CMD_SHOW_TCP));
        EXPECT_EQ(step.udp, Checked(CMD_SHOW_UDP));
        EXPECT_EQ(step.path, Checked(CMD_SHOW_PATH));
    }
}
