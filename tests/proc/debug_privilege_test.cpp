// The debug privilege: which tokens it can be set on, and that it is on only while an operation or a batch runs.
#include <windows.h>
#include <gtest/gtest.h>
#include <vector>
#include "proc/ProcessInspector.h"

namespace {

// Whether "SeDebugPrivilege" is enabled in the token; false when the token lacks it.
bool DebugPrivilegeEnabled(HANDLE token)
{
    LUID debugLuid;
    // A token lists its privileges by LUID and not by name, so the name is translated first; null
    // asks the local system.
    EXPECT_TRUE(LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &debugLuid));
    DWORD size = 0;
    // This call is meant to fail for lack of room: it only writes the number of bytes needed into
    // size.
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    EXPECT_TRUE(GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size));
    const TOKEN_PRIVILEGES* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    for (DWORD index = 0; index < privileges->PrivilegeCount; ++index) {
        const LUID_AND_ATTRIBUTES& entry = privileges->Privileges[index];
        // Holding the privilege is not enough: one that is present but switched off also answers
        // false.
        if (entry.Luid.LowPart == debugLuid.LowPart && entry.Luid.HighPart == debugLuid.HighPart)
            return (entry.Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
    return false;
}

// What the privilege was while a faked process-status call ran.
HANDLE observedToken = nullptr;
// Equals fakeCalls when the privilege was on in each faked call, and stays 0 when it was on in
// none.
int enabledDuringCalls = 0;
int fakeCalls = 0;

// Run by both fakes before they answer. The test must have set observedToken to the inspector's
// own token by then.
void Observe()
{
    ++fakeCalls;
    enabledDuringCalls += DebugPrivilegeEnabled(observedToken);
}

// Reports the test's own process as the only one, so the snapshot holds exactly one ID, which is
// sure to exist.
BOOL WINAPI ObservingEnumProcesses(DWORD* ids, DWORD, DWORD* bytesReturned)
{
    Observe();
    ids[0] = GetCurrentProcessId();
    *bytesReturned = sizeof(DWORD);
    return TRUE;
}

// Answers 0, which means failure, because only the state during the call matters here and not the
// path.
DWORD WINAPI ObservingModuleFileName(HANDLE, HMODULE, LPSTR, DWORD)
{
    Observe();
    return 0;
}

} // namespace

TEST(DebugPrivilege, WithoutATokenAnswersZero)
{
    ProcessInspector inspector;
    EXPECT_EQ(0, inspector.SetDebugPrivilege(nullptr, 1));
    EXPECT_EQ(0, inspector.SetDebugPrivilege(nullptr, 0));
}

TEST(DebugPrivilege, AHandleThatCannotAdjustPrivilegesAnswersZero)
{
    ProcessInspector inspector;
    HANDLE queryOnly = nullptr;
    // TOKEN_QUERY lets the privilege be read back but not changed; AdjustTokenPrivileges needs
    // TOKEN_ADJUST_PRIVILEGES.
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &queryOnly));
    EXPECT_EQ(0, inspector.SetDebugPrivilege(queryOnly, 1));
    EXPECT_FALSE(DebugPrivilegeEnabled(queryOnly));
    CloseHandle(queryOnly);
    // An event is a valid handle but not a token, so the system refuses it for its type.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(0, inspector.SetDebugPrivilege(event, 1));
    CloseHandle(event);
}

TEST(DebugPrivilege, TheAnswerTellsWhetherTheTokenNowHasItAsAsked)
{
    ProcessInspector inspector;
    HANDLE token = inspector.AcquireThreadToken();
    ASSERT_NE(nullptr, token);
    // AdjustTokenPrivileges reports success even when the token lacks the privilege, and only the
    // last error, ERROR_NOT_ALL_ASSIGNED, tells. Whether the account has it varies, so the answer
    // is compared with the token's real state instead of with 1.
    const int enabled = inspector.SetDebugPrivilege(token, 1);
    EXPECT_EQ(enabled == 1, DebugPrivilegeEnabled(token));
    inspector.SetDebugPrivilege(token, 0);
    EXPECT_FALSE(DebugPrivilegeEnabled(token));
    CloseHandle(token);
}

TEST(DebugPrivilege, IsOnWhileAnOperationRunsAndOffBetween)
{
    ProcessInspector inspector;
    ASSERT_EQ(1, inspector.Load());
    observedToken = inspector.threadToken;
    // Finds out whether this account can have the privilege at all; it is switched off again so
    // that the inspector starts with it off.
    const int grantable = inspector.SetDebugPrivilege(observedToken, 1);
    inspector.SetDebugPrivilege(observedToken, 0);
    inspector.enumProcessesFn = ObservingEnumProcesses;
    inspector.getModuleFileNameExFn = ObservingModuleFileName;
    // Without an image query the lookup cannot get its path from the real system function, a call
    // that would not be counted.
    inspector.queryFullProcessImageNameFn = nullptr;
    fakeCalls = enabledDuringCalls = 0;
    ASSERT_EQ(1u, inspector.RefreshProcessList());
    EXPECT_FALSE(DebugPrivilegeEnabled(observedToken));
    char path[MAX_PATH];
    inspector.GetProcessPath(GetCurrentProcessId(), path, MAX_PATH);
    EXPECT_FALSE(DebugPrivilegeEnabled(observedToken));
    // The snapshot holds only the test's own ID, so this kill finds no process to end; it only
    // shows that the privilege is off afterwards.
    inspector.KillProcess(0xFFFFFFFF);
    EXPECT_FALSE(DebugPrivilegeEnabled(observedToken));
    // One enumeration and one module query.
    EXPECT_EQ(2, fakeCalls);
    EXPECT_EQ(grantable ? 2 : 0, enabledDuringCalls);
}

TEST(DebugPrivilege, ABatchKeepsItOnFromItsBeginningToItsEndOnly)
{
    ProcessInspector inspector;
    ASSERT_EQ(1, inspector.Load());
    observedToken = inspector.threadToken;
    const bool grantable = inspector.SetDebugPrivilege(observedToken, 1) == 1;
    inspector.SetDebugPrivilege(observedToken, 0);
    inspector.enumProcessesFn = ObservingEnumProcesses;
    inspector.getModuleFileNameExFn = ObservingModuleFileName;
    inspector.queryFullProcessImageNameFn = nullptr;
    fakeCalls = enabledDuringCalls = 0;
    char path[MAX_PATH];
    inspector.BeginLookups();
    inspector.RefreshProcessList();
    // Batches nest: the end of this inner one must leave the privilege on, and only the end of the
    // outer one switches it off.
    inspector.BeginLookups();
    inspector.GetProcessPath(GetCurrentProcessId(), path, MAX_PATH);
    inspector.EndLookups();
    EXPECT_EQ(grantable, DebugPrivilegeEnabled(observedToken)) << "between operations and after an inner batch";
    inspector.GetProcessPath(GetCurrentProcessId(), path, MAX_PATH);
    inspector.EndLookups();
    EXPECT_FALSE(DebugPrivilegeEnabled(observedToken));
    // One enumeration, one lookup in the inner batch and one after it.
    EXPECT_EQ(3, fakeCalls);
    EXPECT_EQ(grantable ? 3 : 0, enabledDuringCalls);
    // An end without a beginning must change nothing: the next lookup still switches the privilege
    // on for itself, which makes the fourth enabled call, and off again afterwards.
    inspector.EndLookups();
    inspector.GetProcessPath(GetCurrentProcessId(), path, MAX_PATH);
    EXPECT_FALSE(DebugPrivilegeEnabled(observedToken)) << "an unmatched end leaves the per-operation switch";
    EXPECT_EQ(grantable ? 4 : 0, enabledDuringCalls);
}
