// MessageBoxWatcher: polls the watched thread's top-level windows for a "Quorl 1.00" dialog box, describes it, acts on it.
#include "MessageBoxWatcher.h"
#include <algorithm>

namespace {
const char kBoxClass[] = "#32770";
const char kBoxTitle[] = "Quorl 1.00";
const DWORD kPollMs = 20;
const DWORD kMessageWaitMs = 1000;      // longest wait on one message sent to the watched thread
const DWORD kCloseWaitMs = 5000;        // how long an action may take to close its box
const DWORD kStrangerWaitMs = 10000;    // after this long with no box to act on, other new windows are closed

BOOL CALLBACK CollectWindow(HWND window, LPARAM windows)
{
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    return TRUE;
}

std::vector<HWND> ThreadWindows(DWORD threadId)
{
    std::vector<HWND> windows;
    EnumThreadWindows(threadId, CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

bool HasClass(HWND window, const char* name)
{
    char className[64] = "";
    GetClassNameA(window, className, sizeof(className));
    return lstrcmpiA(className, name) == 0;
}

// Waits, within the bound, until the window is destroyed; answers whether it was.
bool WaitGone(HWND window, DWORD bound)
{
    for (DWORD waited = 0; IsWindow(window); waited += kPollMs) {
        if (waited >= bound)
            return false;
        Sleep(kPollMs);
    }
    return true;
}

// Cancels a box, then asks it to close, as a last resort so that no test waits on it for ever.
void ForceClose(HWND box)
{
    PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    if (!WaitGone(box, kCloseWaitMs))
        PostMessageA(box, WM_CLOSE, 0, 0);
    WaitGone(box, kCloseWaitMs);
}

BOOL CALLBACK DescribeControl(HWND control, LPARAM lParam)
{
    MessageBoxWatcher::Sighting& sighting = *reinterpret_cast<MessageBoxWatcher::Sighting*>(lParam);
    if (HasClass(control, "Button") && IsWindowVisible(control))
        sighting.buttons.push_back(GetDlgCtrlID(control));
    if (!HasClass(control, "Static"))
        return TRUE;
    if ((GetWindowLongA(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
        sighting.icon = reinterpret_cast<HICON>(MessageBoxWatcher::SendBounded(control, STM_GETICON, 0, 0));
    else if (sighting.text.empty())
        sighting.text = MessageBoxWatcher::WindowText(control);
    return TRUE;
}

MessageBoxWatcher::Sighting Describe(HWND box)
{
    MessageBoxWatcher::Sighting sighting;
    sighting.owner = GetWindow(box, GW_OWNER);
    sighting.title = MessageBoxWatcher::WindowText(box);
    EnumChildWindows(box, DescribeControl, reinterpret_cast<LPARAM>(&sighting));
    return sighting;
}
}

MessageBoxWatcher::MessageBoxWatcher() : MessageBoxWatcher(std::vector<Action>())
{
}

MessageBoxWatcher::MessageBoxWatcher(std::initializer_list<int> answers)
    : MessageBoxWatcher(std::vector<Action>())
{
    for (int answer : answers)
        actions.push_back(Press(answer));
}

MessageBoxWatcher::MessageBoxWatcher(std::vector<Action> boxActions)
    : watchedThread(GetCurrentThreadId()), windowsAtStart(ThreadWindows(watchedThread)), actions(boxActions)
{
    stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

MessageBoxWatcher::~MessageBoxWatcher()
{
    Finish();
    CloseHandle(stopEvent);
}

// Clicks a button of the box as the mouse would; a box without that button stays open.
MessageBoxWatcher::Action MessageBoxWatcher::Press(int button)
{
    return [button](HWND box) {
        HWND control = GetDlgItem(box, button);
        if (control)
            PostMessageA(control, BM_CLICK, 0, 0);
    };
}

LRESULT MessageBoxWatcher::SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wParam, lParam, SMTO_BLOCK, kMessageWaitMs, &result);
    return static_cast<LRESULT>(result);
}

std::string MessageBoxWatcher::WindowText(HWND window)
{
    char text[2048] = "";
    SendBounded(window, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
    text[sizeof(text) - 1] = '\0';
    return text;
}

const std::vector<MessageBoxWatcher::Sighting>& MessageBoxWatcher::Finish()
{
    if (thread) {
        SetEvent(stopEvent);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        thread = nullptr;
    }
    return sightings;
}

DWORD WINAPI MessageBoxWatcher::Run(void* watcher)
{
    static_cast<MessageBoxWatcher*>(watcher)->Watch();
    return 0;
}

// Acts on each box as it shows, until stopped; strangers are closed once nothing has shown for a while.
void MessageBoxWatcher::Watch()
{
    DWORD idleSince = GetTickCount();
    while (WaitForSingleObject(stopEvent, kPollMs) == WAIT_TIMEOUT) {
        if (HWND box = FindBox()) {
            Handle(box);
            idleSince = GetTickCount();
        } else if (GetTickCount() - idleSince > kStrangerWaitMs) {
            RescueStrangers();
            idleSince = GetTickCount();
        }
    }
}

// A shown dialog box titled "Quorl 1.00" of the watched thread, or null.
HWND MessageBoxWatcher::FindBox() const
{
    for (HWND window : ThreadWindows(watchedThread)) {
        if (HasClass(window, kBoxClass) && IsWindowVisible(window) && WindowText(window) == kBoxTitle)
            return window;
    }
    return nullptr;
}

// Describes the box, runs the next action on it, and closes it by force if the action left it open.
void MessageBoxWatcher::Handle(HWND box)
{
    Sighting sighting = Describe(box);
    Action action = nextAction < actions.size() ? actions[nextAction++] : Press(IDCANCEL);
    action(box);
    sighting.closedByAction = WaitGone(box, kCloseWaitMs);
    if (!sighting.closedByAction)
        ForceClose(box);
    sightings.push_back(sighting);
}

// Closes every shown window that the watched thread made since the watch began and that no action answered.
void MessageBoxWatcher::RescueStrangers()
{
    for (HWND window : ThreadWindows(watchedThread)) {
        bool known = std::find(windowsAtStart.begin(), windowsAtStart.end(), window) != windowsAtStart.end();
        if (known || !IsWindowVisible(window))
            continue;
        sightings.push_back(Describe(window));
        ForceClose(window);
    }
}
