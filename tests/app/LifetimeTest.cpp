// Start-up and shut-down around COM: start-up puts its thread in a single-threaded apartment, shut-down leaves it.
#include <gtest/gtest.h>
#include <objbase.h>
#include "app/AppState.h"
#include "app/Lifetime.h"

namespace {
// Joins the multithreaded apartment for a moment and leaves the thread as it was. S_OK: the thread had no COM;
// S_FALSE: it was in that apartment already; RPC_E_CHANGED_MODE: it is in a single-threaded apartment.
HRESULT ProbeApartment()
{
    const HRESULT answer = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(answer))
        CoUninitialize();
    return answer;
}

// One start-up and shut-down on a thread of its own, with what the probe answered while running and afterwards.
struct ComLife {
    bool joinMultithreadedFirst = false;
    int started = 0;
    HRESULT whileRunning = E_FAIL;
    HRESULT afterShutdown = E_FAIL;
};

DWORD WINAPI LiveOnce(void* parameter)
{
    ComLife& life = *static_cast<ComLife*>(parameter);
    const HRESULT own = life.joinMultithreadedFirst ? CoInitializeEx(nullptr, COINIT_MULTITHREADED) : E_FAIL;
    life.started = AppStartup();
    life.whileRunning = ProbeApartment();
    AppShutdown();
    life.afterShutdown = ProbeApartment();
    if (SUCCEEDED(own))
        CoUninitialize();
    return 0;
}
}

TEST(Lifetime, StartUpJoinsASingleThreadedApartmentAndShutDownLeavesOnlyWhatStartUpJoined)
{
    struct ComCase {
        const char* name;
        bool joinMultithreadedFirst;
        HRESULT whileRunning;
        HRESULT afterShutdown;
    };
    static const ComCase kCases[] = {
        {"a thread without COM", false, RPC_E_CHANGED_MODE, S_OK},
        {"a thread in the multithreaded apartment keeps it", true, S_FALSE, S_FALSE},
    };
    app.instance = GetModuleHandleA(nullptr);
    // The process library takes the token of the thread that loads it first: the test's own, as in the other suites.
    app.processes.Load();
    for (const ComCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ComLife life;
        life.joinMultithreadedFirst = c.joinMultithreadedFirst;
        HANDLE thread = CreateThread(nullptr, 0, LiveOnce, &life, 0, nullptr);
        ASSERT_NE(nullptr, thread);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 30000));
        CloseHandle(thread);
        EXPECT_EQ(1, life.started);
        EXPECT_EQ(c.whileRunning, life.whileRunning);
        EXPECT_EQ(c.afterShutdown, life.afterShutdown);
    }
}
