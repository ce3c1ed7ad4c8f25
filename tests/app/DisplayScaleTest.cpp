// DisplayScale: which awareness each kind of system gives the process, and where a window's DPI comes from.
#include <gtest/gtest.h>
#include "app/DisplayScale.h"
#include <vector>

namespace {
// What the faked system answers and what it was asked.
struct FakeAwareness {
    // What the faked calls return. Both default to refusal, so a test has to state which of them
    // succeeds.
    BOOL contextAnswer = FALSE;
    BOOL systemAwareAnswer = FALSE;
    std::vector<DPI_AWARENESS_CONTEXT> contexts;
    int systemAwareCalls = 0;
    UINT windowDpi = 0;
};
// Global, because the faked system functions have fixed signatures with no parameter through which
// a test could hand them its state.
FakeAwareness fake;

BOOL WINAPI FakeSetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT context)
{
    fake.contexts.push_back(context);
    return fake.contextAnswer;
}

BOOL WINAPI FakeSetProcessDpiAware()
{
    ++fake.systemAwareCalls;
    return fake.systemAwareAnswer;
}

UINT WINAPI FakeGetDpiForWindow(HWND)
{
    return fake.windowDpi;
}

int ScreenDpi()
{
    // A null window stands for the whole screen. The device context is borrowed and has to be
    // released again.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}
}

TEST(DisplayScale, TheProcessIsMadePerMonitorAwareWhereTheSystemOffersItElseSystemAwareAndOnXpStaysAsItStarts)
{
    struct SystemCase {
        const char* name;
        bool hasContextCall;
        BOOL contextAnswer;
        bool hasSystemAwareCall;
        DisplayScale::Awareness expected;
        int expectedSystemAwareCalls;
    };
    // The second case has the newer call but gets a refusal from it, so the older call must be
    // tried once. In the first case success ends the search, and the older call must not be made
    // at all.
    static const SystemCase kCases[] = {
        {"Windows 10 1703 and later", true, TRUE, true, DisplayScale::kPerMonitorAware, 0},
        {"a system that refuses the second version, as Wine 8", true, FALSE, true, DisplayScale::kSystemAware, 1},
        {"Vista to Windows 10 1607", false, FALSE, true, DisplayScale::kSystemAware, 1},
        {"Windows XP", false, FALSE, false, DisplayScale::kUnaware, 0},
    };
    for (const SystemCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Clears the recorded calls and answers of the previous case, since the counts below are
        // meant for one case alone.
        fake = FakeAwareness();
        fake.contextAnswer = c.contextAnswer;
        fake.systemAwareAnswer = TRUE;
        DisplayScale display;
        // A null pointer stands for a system that lacks the function.
        display.setProcessDpiAwarenessContextFn = c.hasContextCall ? FakeSetProcessDpiAwarenessContext : nullptr;
        display.setProcessDpiAwareFn = c.hasSystemAwareCall ? FakeSetProcessDpiAware : nullptr;
        EXPECT_EQ(c.expected, display.MakeProcessAware());
        const std::vector<DPI_AWARENESS_CONTEXT> perMonitorAsked = {DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2};
        // Compares the whole list, so the per-monitor context must be asked for exactly once where
        // the call exists, with no other context tried.
        EXPECT_EQ(c.hasContextCall ? perMonitorAsked : std::vector<DPI_AWARENESS_CONTEXT>(), fake.contexts);
        EXPECT_EQ(c.expectedSystemAwareCalls, fake.systemAwareCalls);
    }
}

TEST(DisplayScale, AWindowsDpiIsTheSystemsAnswerForItElseTheScreens)
{
    struct DpiCase {
        const char* name;
        bool hasWindowCall;
        UINT windowDpi;
        int expected;   // 0: the screen's
    };
    static const DpiCase kCases[] = {
        {"the window on a display at 150%", true, 144, 144},
        {"the window on a display at 175%", true, 168, 168},
        {"a window the system gives no DPI for", true, 0, 96},
        {"a system without the call", false, 0, 0},
    };
    // Created without WS_VISIBLE, so it does not appear on the screen. It only supplies a valid
    // handle, as the faked call ignores which window it is asked about.
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    for (const DpiCase& c : kCases) {
        SCOPED_TRACE(c.name);
        fake = FakeAwareness();
        fake.windowDpi = c.windowDpi;
        DisplayScale display;
        display.getDpiForWindowFn = c.hasWindowCall ? FakeGetDpiForWindow : nullptr;
        // Without the system call the expected value is measured on the machine running the test,
        // as its screen may have any DPI.
        EXPECT_EQ(c.expected ? c.expected : ScreenDpi(), display.DpiOf(window));
    }
    DestroyWindow(window);
}
