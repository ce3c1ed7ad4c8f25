// LiveUpdates: one timer of the main window, set again after each refresh, looking around before it refreshes.
#include "app/LiveUpdates.h"
#include "app/AppState.h"
#include "app/RefreshCycle.h"
#include <algorithm>

namespace {
// Whether a visible window of this process other than the main window and tooltips is open: a message box, a dialog,
// a menu or a property sheet, whichever thread made it.
BOOL CALLBACK FindOtherWindow(HWND window, LPARAM found)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != GetCurrentProcessId() || window == app.mainWindow || !IsWindowVisible(window))
        return TRUE;
    char className[64] = "";
    GetClassNameA(window, className, sizeof(className));
    if (lstrcmpiA(className, TOOLTIPS_CLASSA) == 0)
        return TRUE;
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
}

bool OtherWindowOpen()
{
    bool found = false;
    EnumWindows(FindOtherWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}
}

void LiveUpdates::Reset()
{
    on = 0;
    due = 0;
    commandsRunning = 0;
}

void LiveUpdates::Switch(int live)
{
    on = live;
    due = 0;
    if (on)
        SetTimer(app.mainWindow, kTimerId, Interval(), nullptr);
    else
        KillTimer(app.mainWindow, kTimerId);
}

void LiveUpdates::RefreshStarted()
{
    started = tickCount();
}

void LiveUpdates::RefreshEnded()
{
    lastDuration = tickCount() - started;
    due = 0;
    if (on)
        SetTimer(app.mainWindow, kTimerId, Interval(), nullptr);
}

void LiveUpdates::OnTimer()
{
    KillTimer(app.mainWindow, kTimerId);
    if (!on)
        return;
    if (HeldOff()) {
        due = 1;
        SetTimer(app.mainWindow, kTimerId, kRetryInterval, nullptr);
        return;
    }
    RefreshConnections();
}

DWORD LiveUpdates::Interval() const
{
    return std::max<DWORD>(kInterval, lastDuration * kDurationFactor);
}

bool LiveUpdates::HeldOff() const
{
    return commandsRunning > 0 || app.refreshing || IsIconic(app.mainWindow) || GetCapture() != nullptr
        || OtherWindowOpen();
}
