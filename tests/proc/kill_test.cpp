// Ending a process against faked system functions: what each answer of the system makes of the kill.
#include "FakePsapiFixture.h"

namespace {
// What the faked OpenProcess and TerminateProcess answer, and what they were asked.
struct FakeKill {
    DWORD openError = NO_ERROR;         // OpenProcess fails with this code; NO_ERROR: it opens
    bool exited = false;                // the opened process has ended already
    DWORD terminateError = NO_ERROR;    // TerminateProcess fails with this code; NO_ERROR: it ends the process
    int opens = 0;
    DWORD access = 0;
    DWORD openedId = 0;
    UINT exitCode = 0;
    HANDLE handle = nullptr;            // the handle of the last open: an event, signalled for an ended process
    HANDLE terminated = nullptr;        // the handle TerminateProcess was given
};
FakeKill fakeKill;

HANDLE WINAPI FakeOpenProcess(DWORD access, BOOL, DWORD processId)
{
    ++fakeKill.opens;
    fakeKill.access = access;
    fakeKill.openedId = processId;
    if (fakeKill.openError != NO_ERROR) {
        SetLastError(fakeKill.openError);
        return nullptr;
    }
    fakeKill.handle = CreateEventA(nullptr, TRUE, fakeKill.exited, nullptr);
    return fakeKill.handle;
}

BOOL WINAPI FakeTerminateProcess(HANDLE process, UINT exitCode)
{
    fakeKill.terminated = process;
    fakeKill.exitCode = exitCode;
    if (fakeKill.terminateError == NO_ERROR)
        return TRUE;
    SetLastError(fakeKill.terminateError);
    return FALSE;
}

bool HandleOpen(HANDLE handle)
{
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

const DWORD kListed = 0x4400;
}

class KillTest : public FakePsapiFixture {
protected:
    void SetUp() override
    {
        FakePsapiFixture::SetUp();
        fakeKill = FakeKill();
        inspector.openProcessFn = FakeOpenProcess;
        inspector.terminateProcessFn = FakeTerminateProcess;
        TakeSnapshot({4, kListed, 8});
    }

    // Runs the kill with the thread's own token, on which the debug privilege can be switched on, or with none.
    void UseDebugPrivilege(bool privileged)
    {
        if (inspector.threadToken)
            CloseHandle(inspector.threadToken);
        inspector.threadToken = privileged ? inspector.AcquireThreadToken() : nullptr;
        if (!privileged)
            return;
        ASSERT_EQ(1, inspector.SetDebugPrivilege(inspector.threadToken, 1)) << "the debug privilege is granted";
        inspector.SetDebugPrivilege(inspector.threadToken, 0);
    }
};

// Only the answers of the system decide the outcome: the debug privilege turns an access denied into a protected
// process, and an ended process shows in its handle.
TEST_F(KillTest, TellsWhatStoppedTheKillFromTheSystemsAnswers)
{
    struct Case {
        const char* name;
        DWORD openError;
        bool exited;
        DWORD terminateError;
        bool privileged;
        int answer;
        ProcessInspector::KillOutcome outcome;
        DWORD killError;
    };
    const Case cases[] = {
        {"the process ends", NO_ERROR, false, NO_ERROR, false, 1, ProcessInspector::kKilled, NO_ERROR},
        {"no process has the ID any more", ERROR_INVALID_PARAMETER, false, NO_ERROR, false, 0,
         ProcessInspector::kKillGone, ERROR_INVALID_PARAMETER},
        {"the process ended after it was opened", NO_ERROR, true, ERROR_ACCESS_DENIED, false, 0,
         ProcessInspector::kKillGone, ERROR_ACCESS_DENIED},
        {"access denied without the debug privilege", ERROR_ACCESS_DENIED, false, NO_ERROR, false, 0,
         ProcessInspector::kKillDenied, ERROR_ACCESS_DENIED},
        {"access denied with the debug privilege on", ERROR_ACCESS_DENIED, false, NO_ERROR, true, 0,
         ProcessInspector::kKillProtected, ERROR_ACCESS_DENIED},
        {"the ID gone with the debug privilege on", ERROR_INVALID_PARAMETER, false, NO_ERROR, true, 0,
         ProcessInspector::kKillGone, ERROR_INVALID_PARAMETER},
        {"the open fails for another reason", ERROR_NOT_ENOUGH_MEMORY, false, NO_ERROR, true, 0,
         ProcessInspector::kKillFailed, ERROR_NOT_ENOUGH_MEMORY},
        {"a running process refuses to end", NO_ERROR, false, ERROR_ACCESS_DENIED, false, 0,
         ProcessInspector::kKillFailed, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(UseDebugPrivilege(c.privileged));
        fakeKill = FakeKill();
        fakeKill.openError = c.openError;
        fakeKill.exited = c.exited;
        fakeKill.terminateError = c.terminateError;
        inspector.killError = 1;
        EXPECT_EQ(c.answer, inspector.KillProcess(kListed));
        EXPECT_EQ(c.outcome, inspector.killOutcome);
        EXPECT_EQ(c.killError, inspector.killError);
        EXPECT_EQ(1, fakeKill.opens);
        EXPECT_EQ(kListed, fakeKill.openedId);
        EXPECT_EQ(static_cast<DWORD>(PROCESS_TERMINATE | SYNCHRONIZE), fakeKill.access) << "no more than it needs";
        if (c.openError == NO_ERROR) {
            EXPECT_EQ(fakeKill.handle, fakeKill.terminated);
            EXPECT_EQ(0xDEADu, fakeKill.exitCode);
            EXPECT_FALSE(HandleOpen(fakeKill.handle)) << "the process handle is closed";
        }
    }
}

TEST_F(KillTest, AProcessOutsideTheSnapshotOrAnInspectorNotReadyOpensNothing)
{
    EXPECT_EQ(0, inspector.KillProcess(12));
    EXPECT_EQ(ProcessInspector::kKillUnlisted, inspector.killOutcome);
    EXPECT_EQ(0u, inspector.killError);
    inspector.enumProcessesFn = nullptr;
    EXPECT_EQ(0, inspector.KillProcess(kListed));
    EXPECT_EQ(ProcessInspector::kKillUnlisted, inspector.killOutcome);
    EXPECT_EQ(0, fakeKill.opens);
}
