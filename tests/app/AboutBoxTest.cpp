// The About box opened by the real main window: its caption, label and icon, the ways to close it, its links.
#include "MainWindowFixture.h"
#include "MessageBoxWatcher.h"
#include "res/resource.h"
#include <tlhelp32.h>
#include <algorithm>

namespace {
// The polling loops step by 50 ms, so this bound allows 60 looks. The link test sits through all
// of it for each link, because its loop ends early only when the box closes.
const DWORD kBoxWaitMs = 3000;
// This bound applies to each process in turn, so several slow ones add up.
const DWORD kProcessWaitMs = 10000;

void PressEnter(HWND box)
{
    // Posted rather than sent: the dialog manager turns keys into button commands as it takes them
    // from the message queue, and a sent key would go past it. The 1 is the key's repeat count.
    PostMessageA(GetDlgItem(box, IDOK), WM_KEYDOWN, VK_RETURN, 1);
}

void PressEsc(HWND box)
{
    // The dialog manager answers Esc with IDCANCEL, not IDOK, so this takes another command than
    // Enter although both keys go to the OK button.
    PostMessageA(GetDlgItem(box, IDOK), WM_KEYDOWN, VK_ESCAPE, 1);
}

void ClickOk(HWND box)
{
    // BM_CLICK makes the button act as if pressed and released by the mouse, so the box gets an
    // ordinary click notification.
    PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
}

void CloseByMessage(HWND box)
{
    PostMessageA(box, WM_CLOSE, 0, 0);
}

void ClickCaptionClose(HWND box)
{
    // The default window procedure turns SC_CLOSE into WM_CLOSE, so this tests the step before
    // CloseByMessage as well.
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
    // A failed snapshot gives an empty list. Used as the earlier list, that makes every process
    // look new to WaitForNewProcesses.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ids;
    PROCESSENTRY32 entry = {};
    // Process32First fails unless the size is filled in beforehand.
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
    // The list is read once, so a process that starts during the waits is not seen, while one
    // started by any other program since the earlier list is waited for too.
    for (DWORD id : RunningProcesses()) {
        if (std::find(earlier.begin(), earlier.end(), id) != earlier.end())
            continue;
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
        // A process that has ended meanwhile, or that the test may not open, is passed over and
        // not counted.
        if (!process)
            continue;
        if (WaitForSingleObject(process, kProcessWaitMs) != WAIT_OBJECT_0)
            ++running;
        CloseHandle(process);
    }
    return running;
}

// The side of an icon's image, 0 for no icon.
int IconSide(HICON icon)
{
    ICONINFO info = {};
    // GetIconInfo hands out new bitmaps that the caller must delete, hence the two DeleteObject
    // calls below.
    if (!icon || !GetIconInfo(icon, &info))
        return 0;
    BITMAP bitmap = {};
    // The mask is measured because every icon has one, while a black-and-white icon has no colour
    // bitmap. Such a mask is twice as high as the icon, but its width is right.
    GetObjectA(info.hbmMask, sizeof(bitmap), &bitmap);
    DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    return bitmap.bmWidth;
}

// The icon drawn at the side on white, row by row.
std::vector<COLORREF> IconPixels(HICON icon, int side)
{
    return DrawingOnWhite(side, side, [&](HDC dc) { DrawIconEx(dc, 0, 0, icon, side, side, 0, nullptr, DI_NORMAL); });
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
        EXPECT_EQ(nullptr, boxes[0].owner);
        EXPECT_TRUE(boxes[0].closedByAction);
    }
}

// The box's picture at the main window's scale: the icon's 48-pixel image at 100%, drawn from its 96-pixel image at
// the larger scales; at 100% exactly the image the system loads at that size.
TEST_F(AboutBoxTest, ThePictureIsScaledWithTheWindowFromTheIconsNearestLargerImage)
{
    struct Scale {
        int dpi;
        int side;
    };
    // The side is 48 * dpi / 96, so 120 DPI gives 60 and 144 DPI gives 72.
    static const Scale kScales[] = {{96, 48}, {120, 60}, {144, 72}, {192, 96}};
    OpenWindow();
    const int windowDpi = app.display.dpi;
    for (const Scale& scale : kScales) {
        SCOPED_TRACE(testing::Message() << scale.dpi << " DPI");
        app.display.dpi = scale.dpi;
        std::vector<COLORREF> drawn;
        int side = 0;
        // The icon is measured and drawn while the box is still open, and only then does OK end
        // it. The results leave through the captured variables.
        MessageBoxWatcher watcher({[&](HWND box) {
            HICON icon = reinterpret_cast<HICON>(SendDlgItemMessageA(box, IDC_ABOUT_ICON, STM_GETICON, 0, 0));
            side = IconSide(icon);
            drawn = IconPixels(icon, side);
            ClickOk(box);
        }});
        Command(CMD_ABOUT);
        ASSERT_EQ(1u, watcher.Finish().size());
        EXPECT_EQ(scale.side, side);
        HICON loaded = static_cast<HICON>(LoadImageA(app.instance, MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON,
                                                     scale.side, scale.side, LR_DEFAULTCOLOR));
        // The comparison works both ways: at 96 and 192 DPI the pictures must be equal, at 120 and
        // 144 DPI they must differ.
        EXPECT_EQ(scale.dpi == 96 || scale.dpi == 192, drawn == IconPixels(loaded, scale.side))
            << "only the icon's own sizes draw as the system loads them";
        // Loaded without LR_SHARED, so the test owns this icon and destroys it.
        DestroyIcon(loaded);
    }
    app.display.dpi = windowDpi;
}

TEST_F(AboutBoxTest, ALinkLeavesTheBoxOpenShowsNothingElseAndLeavesNothingRunning)
{
    static const int kLinks[] = {IDC_AUTHOR_LINK, IDC_ICONS_LINK};
    OpenWindow();
    for (int link : kLinks) {
        SCOPED_TRACE(link);
        // Taken before the click, so that whatever the link starts counts as new.
        std::vector<DWORD> earlier = RunningProcesses();
        bool openAfterClick = false;
        int windowsBefore = 0;
        int windowsAfter = 0;
        MessageBoxWatcher watcher({[&](HWND box) {
            windowsBefore = ShownWindowCount();
            PostMessageA(GetDlgItem(box, link), BM_CLICK, 0, 0);
            // Gives the link time to show a window or close the box before the second count is
            // taken.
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
    // No row count is -1, so a failure shows whether the list was ever read.
    LRESULT rowsWhileOpen = -1;
    bool mainWindowEnabled = false;
    MessageBoxWatcher watcher({[&rowsWhileOpen, &mainWindowEnabled](HWND box) {
        mainWindowEnabled = IsWindowEnabled(app.mainWindow) != FALSE;
        // Hiding UDP takes the port 53 row away and leaves the TCP listener, so the count falls
        // from 2 to 1 only if the command is served while the box is open.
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
