// DisplayScale: the process's DPI awareness, the main window's DPI and the 96-DPI design lengths scaled to it.
#pragma once
#include <windows.h>

class DisplayScale {
public:
    // Bound by name: SetProcessDPIAware exists from Vista on. The toolchain's headers declare the other two only for
    // builds that require Windows 10, so their types are written here: user32 exports SetProcessDpiAwarenessContext
    // from Windows 10 1703 on and GetDpiForWindow from 1607 on.
    using SetProcessDpiAwareFn = decltype(&::SetProcessDPIAware);
    using SetProcessDpiAwarenessContextFn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT context);
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND window);

    // The DPI the layout's lengths are designed at: 100%.
    enum { kDesignDpi = 96 };

    // How far MakeProcessAware got.
    enum Awareness { kUnaware, kSystemAware, kPerMonitorAware };

    // Binds the functions this system has; calls none of them.
    void Bind();
    // Makes the process DPI-aware, before it makes its first window: per monitor (v2) where the system offers it, else
    // for the system's DPI; where neither exists (XP) the process stays as it starts.
    Awareness MakeProcessAware() const;
    // The DPI of the window: the system's answer for it, else that of the screen.
    int DpiOf(HWND window) const;

    // A length of the 96-DPI design at the window's DPI; every width, margin and image size goes through it.
    int Scale(int designPixels) const { return MulDiv(designPixels, dpi, kDesignDpi); }
    // A length laid out at another DPI, brought to the window's: a user's own column width when the DPI changes.
    int Rescale(int pixels, int fromDpi) const { return MulDiv(pixels, dpi, fromDpi); }

    int dpi = kDesignDpi;
    SetProcessDpiAwareFn setProcessDpiAwareFn = nullptr;
    SetProcessDpiAwarenessContextFn setProcessDpiAwarenessContextFn = nullptr;
    GetDpiForWindowFn getDpiForWindowFn = nullptr;
};
