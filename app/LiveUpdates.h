// LiveUpdates: Live's timer on the main window: its interval, held off while the user is busy with something else.
#pragma once
#include <windows.h>

class LiveUpdates {
public:
    // The clock, in a field that tests replace; its type is the header's.
    using GetTickCountFn = decltype(&::GetTickCount);

    // The timer's id on the main window; the interval between automatic refreshes, which is never shorter than the
    // last refresh's duration times kDurationFactor; how often a refresh held off looks again whether it may run.
    enum { kTimerId = 1, kInterval = 2000, kDurationFactor = 10, kRetryInterval = 250 };

    // Off, nothing due, as a new window starts.
    void Reset();
    // Turns automatic refreshing on (the first one after an interval) or off (the timer stops at once).
    void Switch(int live);
    // A refresh, manual or automatic, starts and ends: its duration sets the interval, and while Live is on the next
    // automatic refresh is due one interval after its end.
    void RefreshStarted();
    void RefreshEnded();
    // The timer: a refresh, unless the user is busy elsewhere, and then one as soon as that ends.
    void OnTimer();
    DWORD Interval() const;
    // Whether an automatic refresh waits: a command runs (its question or message box, the About box), a window of
    // the program is open over the main window (a box, the context menu, a property sheet), the mouse is captured
    // (a column dragged or resized), the window is minimised, or a refresh runs.
    bool HeldOff() const;

    int on = 0;
    int due = 0;                 // an automatic refresh waits for the user
    int commandsRunning = 0;     // commands of the window that have not returned yet
    DWORD lastDuration = 0;      // of the last refresh, in milliseconds
    DWORD started = 0;
    GetTickCountFn tickCount = ::GetTickCount;
};
