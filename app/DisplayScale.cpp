// DisplayScale: DPI awareness from the functions the system has, and the window's DPI from the system or the screen.
#include "app/DisplayScale.h"
#include "proc/EntryPoint.h"

namespace {
// The DPI of the screen, which every window has on a system without per-monitor DPI.
int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi;
}
}

void DisplayScale::Bind()
{
    HMODULE user32 = GetModuleHandleA("user32");
    BindEntryPoint(user32, "SetProcessDPIAware", setProcessDpiAwareFn);
    BindEntryPoint(user32, "SetProcessDpiAwarenessContext", setProcessDpiAwarenessContextFn);
    BindEntryPoint(user32, "GetDpiForWindow", getDpiForWindowFn);
}

// A system that has the per-monitor call but refuses its second version, as Wine does, is made system-aware.
DisplayScale::Awareness DisplayScale::MakeProcessAware() const
{
    if (setProcessDpiAwarenessContextFn && setProcessDpiAwarenessContextFn(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
        return kPerMonitorAware;
    if (setProcessDpiAwareFn && setProcessDpiAwareFn())
        return kSystemAware;
    return kUnaware;
}

// A window the system gives no DPI for, or a screen that gives none, is taken at the design's DPI.
int DisplayScale::DpiOf(HWND window) const
{
    const int dpi = getDpiForWindowFn ? static_cast<int>(getDpiForWindowFn(window)) : ScreenDpi();
    return dpi > 0 ? dpi : kDesignDpi;
}
