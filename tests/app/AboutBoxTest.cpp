// The About box opened by the real main window: its caption, label and icon, the ways to close it, its links.
#include "MainWindowFixture.h"
#include "MessageBoxWatcher.h"
#include "res/resource.h"
#include <tlhelp32.h>
#include <algorithm>

namespace {
const DWORD kBoxWaitMs = 3000;
const DWORD kProcessWaitMs = 10000;

void PressEnter(HWND box)
{
    PostMessageA(GetDlgItem(box, IDOK), WM_KEYDOWN, VK_RETURN, 1);
}

void PressEsc(HWND box)
{
    PostMessageA(GetDlgItem(box, IDOK), WM_KEYDOWN, VK_ESCAPE, 1);
}

void ClickOk(HWND box)
{
    PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
}

void CloseByMessage(HWND box)
{
    PostMessageA(box, WM_CLOSE, 0, 0);
}

void ClickCaptionClose(HWND box)
{
    PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0);
}

struct Closer {
    const char* name;
    void (*close)(HWND box);
};

const Closer kClosers[] = {
    {"Enter", PressEnter},
    {"Esc", PressEsc},
    {"the OK button", ClickOk},
    {"WM_CLOSE", CloseByMessage},
    {"the caption's close button", ClickCaptionClose},
};

// The IDs of the processes running now, the test's own among them.
std::vector<DWORD> RunningProcesses()
{
    std::vector<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ids;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        ids.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return ids;
}

// Waits, within a bound, for every process that is not in the earlier list to end; answers how many still run.
int WaitForNewProcesses(const std::vector<DWORD>& earlier)
{
    int running = 0;
    for (DWORD id : RunningProcesses()) {
        if (std::find(earlier.begin(), earlier.end(), id) != earlier.end())
            continue;
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
        if (!process)
            continue;
        if (WaitForSingleObject(process, kProcessWaitMs) != WAIT_OBJECT_0)
            ++running;
        CloseHandle(process);
    }
    return running;
}
}

class AboutBoxTest : public MainWindowTest {};

TEST_F(AboutBoxTest, ShowsCaptionLabelAndIconAndEachWayOfClosingEndsIt)
{
    OpenWindow();
    for (const Closer& closer : kClosers) {
        SCOPED_TRACE(closer.name);
        MessageBoxWatcher watcher({MessageBoxWatcher::Action(closer.close)});
        Command(CMD_ABOUT);
        const auto& boxes = watcher.Finish();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("Quorl 1.00", boxes[0].title);
        EXPECT_EQ("Quorlscope", boxes[0].text);
        EXPECT_NE(nullptr, boxes[0].icon);
        EXPECT_EQ(app.largeIcon, boxes[0].icon);
        EXPECT_EQ(nullptr, boxes[0].owner);
        EXPECT_TRUE(boxes[0].closedByAction);
    }
}

TEST_F(AboutBoxTest, ALinkLeavesTheBoxOpenShowsNothingElseAndLeavesNothingRunning)
{
    static const int kLinks[] = {IDC_AUTHOR_LINK, IDC_ICONS_LINK};
    OpenWindow();
    for (int link : kLinks) {
        SCOPED_TRACE(link);
        std::vector<DWORD> earlier = RunningProcesses();
        bool openAfterClick = false;
        int windowsBefore = 0;
        int windowsAfter = 0;
        MessageBoxWatcher watcher({[&](HWND box) {
            windowsBefore = ShownWindowCount();
            PostMessageA(GetDlgItem(box, link), BM_CLICK, 0, 0);
            for (DWORD waited = 0; waited < kBoxWaitMs && IsWindow(box); waited += 50)
                Sleep(50);
            windowsAfter = ShownWindowCount();
            openAfterClick = IsWindow(box) && IsWindowVisible(box);
            ClickOk(box);
        }});
        Command(CMD_ABOUT);
        const auto& boxes = watcher.Finish();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_TRUE(openAfterClick);
        EXPECT_EQ(windowsBefore, windowsAfter);
        EXPECT_TRUE(boxes[0].closedByAction);
        EXPECT_EQ(0, WaitForNewProcesses(earlier)) << "a process that the link started still runs";
    }
}

TEST_F(AboutBoxTest, WhileItIsOpenTheMainWindowStillServesCommands)
{
    fakeSystem.ownerTcp = {{MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), 135, Address(0, 0, 0, 0), 0, 4}};
    fakeSystem.ownerUdp = {{Address(127, 0, 0, 1), 53, 4}};
    OpenWindow();
    ASSERT_EQ(2, RowCount());
    LRESULT rowsWhileOpen = -1;
    bool mainWindowEnabled = false;
    MessageBoxWatcher watcher({[&rowsWhileOpen, &mainWindowEnabled](HWND box) {
        mainWindowEnabled = IsWindowEnabled(app.mainWindow) != FALSE;
        PostMessageA(app.mainWindow, WM_COMMAND, CMD_SHOW_UDP, 0);
        for (DWORD waited = 0; waited < kBoxWaitMs && rowsWhileOpen != 1; waited += 50) {
            Sleep(50);
            rowsWhileOpen = MessageBoxWatcher::SendBounded(app.listWindow, LVM_GETITEMCOUNT, 0, 0);
        }
        ClickOk(box);
    }});
    Command(CMD_ABOUT);
    const auto& boxes = watcher.Finish();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_TRUE(boxes[0].closedByAction);
    EXPECT_TRUE(mainWindowEnabled);
    EXPECT_EQ(1, rowsWhileOpen);
    EXPECT_EQ(0, app.showUdp);
    EXPECT_EQ(std::vector<std::string>{"TCP"}, ColumnTexts(1));
}
