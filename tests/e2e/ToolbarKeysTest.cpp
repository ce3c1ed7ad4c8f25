// The real Quorl.exe's toolbar from the keyboard: real key presses reach its buttons and press them.
#include "e2e/QuorlSession.h"
#include <commctrl.h>
#include "res/resource.h"

namespace {
const DWORD kKeyTimeout = 10000;
const DWORD kPollInterval = 20;

// Waits until the condition holds, within the bound; answers whether it did.
template <class Condition>
bool WaitUntil(Condition condition)
{
    for (DWORD waited = 0; waited <= kKeyTimeout; waited += kPollInterval) {
        if (condition())
            return true;
        Sleep(kPollInterval);
    }
    return condition();
}
}

class ToolbarKeysSession : public QuorlSession {
protected:
    // The window of Quorl that has the keyboard.
    HWND Focus() const
    {
        GUITHREADINFO thread = {};
        thread.cbSize = sizeof(thread);
        GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
        return thread.hwndFocus;
    }

    // Whether the toolbar's hot button is the one of the command.
    bool IsHot(UINT command) const
    {
        HWND toolbar = GetDlgItem(window, IDC_TOOLBAR);
        const LRESULT index = SendMessageA(toolbar, TB_COMMANDTOINDEX, command, 0);
        return index >= 0 && SendMessageA(toolbar, TB_GETHOTITEM, 0, 0) == index;
    }

    bool IsChecked(UINT command) const
    {
        return SendMessageA(GetDlgItem(window, IDC_TOOLBAR), TB_ISBUTTONCHECKED, command, 0) != 0;
    }

    // Whether a copy of every row lists a UDP line.
    void ListsUdp(bool& listed)
    {
        ClipboardListing listing;
        ASSERT_NO_FATAL_FAILURE(CopyAll(listing));
        listed = listing.HasLocalPort("UDP", ports.udp);
    }
};

TEST_F(ToolbarKeysSession, TabGivesTheToolbarTheKeyboardTheArrowsMoveAmongItsButtonsAndSpacePressesTheHotOne)
{
    bool udpListed = false;
    ASSERT_NO_FATAL_FAILURE(ListsUdp(udpListed));   // the first refresh has run by now
    ASSERT_TRUE(udpListed);
    HWND toolbar = GetDlgItem(window, IDC_TOOLBAR);
    TypeKeys({VK_TAB});
    ASSERT_TRUE(WaitUntil([&] { return Focus() == toolbar && IsHot(CMD_REFRESH); })) << "Tab did not reach the toolbar";
    struct Step {
        WORD key;
        UINT hot;
    };
    static const Step kSteps[] = {
        {VK_RIGHT, CMD_LIVE}, {VK_RIGHT, CMD_SHOW_TCP}, {VK_RIGHT, CMD_SHOW_UDP}, {VK_RIGHT, CMD_SHOW_PATH},
        {VK_LEFT, CMD_SHOW_UDP},
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(testing::Message() << "key " << step.key << " to command " << step.hot);
        TypeKeys({step.key});
        ASSERT_TRUE(WaitUntil([&] { return IsHot(step.hot); }));
        EXPECT_EQ(toolbar, Focus()) << "the arrow sent the keyboard away";
    }
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "UDP on again" : "UDP off");
        TypeKeys({VK_SPACE});
        EXPECT_TRUE(WaitUntil([&] { return IsChecked(CMD_SHOW_UDP) == shown; })) << "the UDP button's check";
        ASSERT_NO_FATAL_FAILURE(ListsUdp(udpListed));
        EXPECT_EQ(shown, udpListed);
    }
    TypeKeys({VK_SHIFT, VK_TAB});
    EXPECT_TRUE(WaitUntil([&] { return Focus() == GetDlgItem(window, IDC_CONNECTION_LIST); }))
        << "Shift+Tab did not give the list the keyboard back";
}
