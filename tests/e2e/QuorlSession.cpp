// QuorlSession: start-up of helper and program, posted commands and keys, and the clipboard read with a sentinel.
#include "e2e/QuorlSession.h"
#include "TestClipboard.h"
#include <commctrl.h>
#include "res/resource.h"
#include <cstdlib>
#include <vector>

namespace {
const DWORD kStartTimeout = 30000;
const DWORD kReplyTimeout = 10000;

// Waits until the clipboard holds a text other than the sentinel and answers it; the time Quorl spends on what was
// posted before (a refresh of slow tables) does not count towards the timeout. It opens the clipboard only when its
// sequence number has moved on from the one seen, so that polling does not hold it while the program copies.
std::string WaitForClipboardChange(HWND window, const std::string& sentinel, DWORD seen)
{
    // Starting from the sentinel makes a timeout show: the caller gets it back unchanged, which
    // ClipboardAfter reports as a failure.
    std::string text = sentinel;
    ChildProcess::AwaitWhileWorking(window, [&] {
        // The number is taken before the read, so a change made during the read differs from seen
        // at the next poll and is read then.
        DWORD sequence = GetClipboardSequenceNumber();
        if (sequence != seen)
            text = TestClipboard::Read().text;
        seen = sequence;
        return text != sentinel;
    }, kReplyTimeout);
    return text;
}

// Posts a key press and its release to a window, as the keyboard delivers them.
void PostKey(HWND target, WPARAM key)
{
    PostMessageA(target, WM_KEYDOWN, key, 1);
    // The release carries bits 30 and 31, key was down and is now going up, with a repeat count of
    // 1.
    PostMessageA(target, WM_KEYUP, key, 0xC0000001);
}
}

void QuorlSession::SetUp()
{
    // The helper has reported its ports before Quorl starts, so Quorl's first refresh already
    // meets its sockets.
    ASSERT_TRUE(helper.Start("EndpointsChild.exe", "", true));
    std::string line;
    ASSERT_TRUE(helper.ReadLine(line, kStartTimeout)) << "the helper reported no ports";
    ASSERT_TRUE(ports.Read(line)) << line;
    ASSERT_TRUE(quorl.Start("Quorl.exe", "", false));
    window = quorl.WaitForShownWindow("Quorl", kStartTimeout);
    ASSERT_NE(nullptr, window) << "no window of class Quorl appeared";
}

void QuorlSession::TearDown()
{
    // gtest runs TearDown even after a fatal failure in SetUp; window is then still null and there
    // is nothing to close.
    if (!window)
        return;
    PostMessageA(window, WM_CLOSE, 0, 0);
    const HWND closed = window;
    // Waiting for the window first leaves out the time Quorl is still working; the limit on the
    // exit itself starts afterwards.
    ChildProcess::AwaitWhileWorking(closed, [closed] { return !IsWindow(closed); }, kStartTimeout);
    DWORD exitCode = STILL_ACTIVE;
    EXPECT_TRUE(quorl.WaitForExit(kStartTimeout, &exitCode)) << "Quorl still runs after WM_CLOSE";
    EXPECT_EQ(0u, exitCode);
}

void QuorlSession::Command(UINT identifier) const
{
    PostMessageA(window, WM_COMMAND, identifier, 0);
}

void QuorlSession::PressKey(WPARAM key) const
{
    PostKey(GetDlgItem(window, IDC_CONNECTION_LIST), key);
}

void QuorlSession::TypeKeys(std::initializer_list<WORD> keys) const
{
    std::vector<INPUT> strokes;
    for (WORD key : keys) {
        INPUT stroke = {};
        stroke.type = INPUT_KEYBOARD;
        stroke.ki.wVk = key;
        strokes.push_back(stroke);
    }
    // Walks the list backwards: Ctrl, C becomes Ctrl down, C down, C up, Ctrl up.
    for (auto key = keys.end(); key != keys.begin();) {
        INPUT stroke = {};
        stroke.type = INPUT_KEYBOARD;
        stroke.ki.wVk = *--key;
        stroke.ki.dwFlags = KEYEVENTF_KEYUP;
        strokes.push_back(stroke);
    }
    // SendInput names no target and goes to the foreground window. A single call keeps other input
    // from falling between the strokes.
    SetForegroundWindow(window);
    SendInput(static_cast<UINT>(strokes.size()), strokes.data(), sizeof(INPUT));
}

void QuorlSession::TypeText(const std::string& text) const
{
    std::vector<INPUT> strokes;
    for (char character : text) {
        for (DWORD flags : {KEYEVENTF_UNICODE, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP}) {
            INPUT stroke = {};
            stroke.type = INPUT_KEYBOARD;
            // Each byte becomes one UTF-16 unit, so the text must be ASCII or Latin-1. Without the
            // unsigned cast a signed char 0xE9 would widen to 0xFFE9.
            stroke.ki.wScan = static_cast<WORD>(static_cast<unsigned char>(character));
            stroke.ki.dwFlags = flags;
            strokes.push_back(stroke);
        }
    }
    SetForegroundWindow(window);
    SendInput(static_cast<UINT>(strokes.size()), strokes.data(), sizeof(INPUT));
}

std::string QuorlSession::WaitForCaption(const std::function<bool(const std::string&)>& holds) const
{
    char caption[512] = "";
    ChildProcess::AwaitWhileWorking(window, [&] {
        GetWindowTextA(window, caption, sizeof(caption));
        return holds(caption);
    }, kReplyTimeout);
    // A timeout is not reported: the caller must check the caption it gets, cut to 511 characters.
    return caption;
}

int QuorlSession::SelectedRow() const
{
    // The search begins after the given index, so -1 lets row 0 be found too.
    const WPARAM fromTop = static_cast<WPARAM>(-1);
    return static_cast<int>(SendMessageA(GetDlgItem(window, IDC_CONNECTION_LIST), LVM_GETNEXTITEM, fromTop,
                                         LVNI_SELECTED));
}

void QuorlSession::CopyAll(ClipboardListing& listing)
{
    Copy(CMD_COPY_ALL, listing);
}

void QuorlSession::CopyLine(ClipboardListing& listing)
{
    Copy(CMD_COPY_LINE, listing);
}

void QuorlSession::ClickColumnHeader(int column) const
{
    HWND list = GetDlgItem(window, IDC_CONNECTION_LIST);
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    // The click goes to the middle of the column in header coordinates, taking columns to stand in
    // index order: with widths 100, 80 and 60, column 2 gives 180 + 30 = 210.
    LONG left = 0;
    for (int before = 0; before < column; ++before)
        left += static_cast<LONG>(SendMessageA(list, LVM_GETCOLUMNWIDTH, before, 0));
    RECT bounds = {};
    GetClientRect(header, &bounds);
    LONG width = static_cast<LONG>(SendMessageA(list, LVM_GETCOLUMNWIDTH, column, 0));
    LPARAM point = MAKELPARAM(left + width / 2, bounds.bottom / 2);
    PostMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageA(header, WM_LBUTTONUP, 0, point);
}

void QuorlSession::SelectRow(size_t position) const
{
    HWND list = GetDlgItem(window, IDC_CONNECTION_LIST);
    // Home makes the position absolute whatever was selected before; position 2 is Home, Down,
    // Down, the third row.
    PostKey(list, VK_HOME);
    for (size_t k = 0; k < position; ++k)
        PostKey(list, VK_DOWN);
}

HWND QuorlSession::WaitForMessageBox(std::string& text) const
{
    HWND box = nullptr;
    // Each look has a timeout of 0, so only the outer wait decides how long to go on.
    ChildProcess::AwaitWhileWorking(window, [&] { return (box = quorl.WaitForWindow("#32770", 0)) != nullptr; },
                                    kReplyTimeout);
    char buffer[1024] = "";
    // 0xFFFF is the identifier of a message box's text control; without a box the text stays
    // empty.
    if (box)
        GetDlgItemTextA(box, 0xFFFF, buffer, sizeof(buffer));
    text = buffer;
    return box;
}

void QuorlSession::CloseShellWindows() const
{
    // Message boxes share this dialog class and are closed too. Sending, not posting, lets each
    // window handle WM_CLOSE before the next look.
    while (HWND shellWindow = quorl.WaitForWindow("#32770", 0))
        SendMessageA(shellWindow, WM_CLOSE, 0, 0);
}

void QuorlSession::Copy(UINT identifier, ClipboardListing& listing)
{
    std::string text;
    ASSERT_NO_FATAL_FAILURE(ClipboardAfter([this, identifier] { Command(identifier); }, text));
    std::string problem = listing.Parse(text);
    ASSERT_EQ("", problem);
}

void QuorlSession::ClipboardAfter(const std::function<void()>& action, std::string& text)
{
    // The count makes each sentinel new, and putting it first lets a copy be noticed even when its
    // text equals that of the copy before.
    static int copies = 0;
    std::string sentinel = "sentinel of copy " + std::to_string(++copies);
    ASSERT_TRUE(TestClipboard::Put(nullptr, sentinel)) << "the driver could not set the clipboard";
    // Taken after Put and before the action: earlier, the sentinel itself would count as a change;
    // later, a quick copy could be missed.
    DWORD sequence = GetClipboardSequenceNumber();
    action();
    text = WaitForClipboardChange(window, sentinel, sequence);
    ASSERT_NE(sentinel, text) << "the copy left the clipboard unchanged";
}

unsigned QuorlSession::OpenListener()
{
    std::string port;
    // The helper's answer is read right after the request, so that no line is left over for the
    // next call.
    if (!helper.WriteLine("listen") || !helper.ReadLine(port, kReplyTimeout))
        return 0;
    return static_cast<unsigned>(std::strtoul(port.c_str(), nullptr, 10));
}
