// Ending a process against faked system functions: what each answer of the system makes of the kill, and how the
// process is told apart from a later one that took its ID.
#include "FakePsapiFixture.h"

namespace {
const ULONGLONG kStarted = 0x01DB0000AAAA0000ull;     // the creation time the lookup reads
const ULONGLONG kStartedLater = 0x01DB0000BBBB0000ull;
const char kPath[] = "C:\\no such folder\\module.exe";

// What the faked OpenProcess, GetProcessTimes, TerminateProcess and WaitForSingleObject answer, and what they were
// asked.
struct FakeKill {
    DWORD openError = NO_ERROR;         // OpenProcess fails with this code; NO_ERROR: it opens
    bool exited = false;                // the opened process has ended already
    ULONGLONG created = kStarted;       // its creation time; 0: GetProcessTimes fails
    DWORD terminateError = NO_ERROR;    // TerminateProcess fails with this code; NO_ERROR: the process starts ending
    bool endsWithinWait = true;         // the process ends within a wait of the bounded time
    int opens = 0;
    DWORD access = 0;
    DWORD openedId = 0;
    UINT exitCode = 0;
    HANDLE handle = nullptr;            // the handle of the last open: an event, signalled once the process has ended
    HANDLE terminated = nullptr;        // the handle TerminateProcess was given
    std::vector<DWORD> waits;           // the time each wait was given
    bool waitedOnOpenedHandle = true;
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

BOOL WINAPI FakeGetProcessTimes(HANDLE, FILETIME* created, FILETIME* exited, FILETIME* kernel, FILETIME* user)
{
    if (!fakeKill.created)
        return FALSE;
    created->dwLowDateTime = static_cast<DWORD>(fakeKill.created);
    created->dwHighDateTime = static_cast<DWORD>(fakeKill.created >> 32);
    *exited = *kernel = *user = FILETIME();
    return TRUE;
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

// Waits no time: a wait of the bounded time sees the process end where it is to end within it.
DWORD WINAPI FakeWaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    fakeKill.waits.push_back(milliseconds);
    fakeKill.waitedOnOpenedHandle = fakeKill.waitedOnOpenedHandle && handle == fakeKill.handle;
    if (milliseconds >= ProcessInspector::kEndingWaitMs && fakeKill.endsWithinWait)
        SetEvent(handle);
    return WaitForSingleObject(handle, 0);
}

bool HandleOpen(HANDLE handle)
{
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

const DWORD kListed = 0x4400;
const DWORD kEnding = ProcessInspector::kEndingWaitMs;
}

class KillTest : public FakePsapiFixture {
protected:
    void SetUp() override
    {
        FakePsapiFixture::SetUp();
        fakeKill = FakeKill();
        fake.modulePath = kPath;
        inspector.openProcessFn = FakeOpenProcess;
        inspector.getProcessTimesFn = FakeGetProcessTimes;
        inspector.terminateProcessFn = FakeTerminateProcess;
        inspector.waitForSingleObjectFn = FakeWaitForSingleObject;
        TakeSnapshot({4, kListed, 8});
        LookUpInABatch();
    }

    // Names the listed process in a batch of lookups, as a refresh does, which keeps what it read as its identity.
    void LookUpInABatch()
    {
        inspector.BeginLookups();
        PathOf(kListed);
        inspector.EndLookups();
        fakeKill.opens = 0;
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

    // Checks what every kill that opened the process must do: one open of the listed ID with the access it needs,
    // the wait and the termination on that handle, and the handle closed.
    void ExpectOneOpenClosed(bool terminated)
    {
        EXPECT_EQ(1, fakeKill.opens);
        EXPECT_EQ(kListed, fakeKill.openedId);
        EXPECT_EQ(static_cast<DWORD>(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_VM_READ),
                  fakeKill.access) << "termination, its wait, and the queries that tell the process apart";
        EXPECT_EQ(terminated ? fakeKill.handle : nullptr, fakeKill.terminated);
        EXPECT_EQ(terminated ? 0xDEADu : 0u, fakeKill.exitCode);
        EXPECT_TRUE(fakeKill.waitedOnOpenedHandle);
        EXPECT_TRUE(!fakeKill.handle || !HandleOpen(fakeKill.handle)) << "the process handle is closed";
    }
};

// Only the answers of the system decide the outcome: the debug privilege turns an access denied into a protected
// process, an ended process shows in its handle, and a process refuses to end with access denied while it is ending.
TEST_F(KillTest, TellsWhatStoppedTheKillFromTheSystemsAnswers)
{
    struct Case {
        const char* name;
        DWORD openError;
        bool exited;
        DWORD terminateError;
        bool endsWithinWait;
        bool privileged;
        int answer;
        ProcessInspector::KillOutcome outcome;
        DWORD killError;
        std::vector<DWORD> waits;
    };
    const Case cases[] = {
        {"the process ends within the wait", NO_ERROR, false, NO_ERROR, true, false, 1, ProcessInspector::kKilled,
         NO_ERROR, {kEnding}},
        {"the process is still ending after the wait", NO_ERROR, false, NO_ERROR, false, false, 0,
         ProcessInspector::kKillEnding, NO_ERROR, {kEnding}},
        {"no process has the ID any more", ERROR_INVALID_PARAMETER, false, NO_ERROR, true, false, 0,
         ProcessInspector::kKillGone, ERROR_INVALID_PARAMETER, {}},
        {"the process ended after it was opened", NO_ERROR, true, ERROR_ACCESS_DENIED, false, false, 0,
         ProcessInspector::kKillGone, ERROR_ACCESS_DENIED, {kEnding}},
        {"access denied while it was ending, then ended", NO_ERROR, false, ERROR_ACCESS_DENIED, true, false, 0,
         ProcessInspector::kKillGone, ERROR_ACCESS_DENIED, {kEnding}},
        {"access denied while it was ending, still ending after the wait", NO_ERROR, false, ERROR_ACCESS_DENIED, false,
         false, 0, ProcessInspector::kKillEnding, ERROR_ACCESS_DENIED, {kEnding}},
        {"access denied without the debug privilege", ERROR_ACCESS_DENIED, false, NO_ERROR, true, false, 0,
         ProcessInspector::kKillDenied, ERROR_ACCESS_DENIED, {}},
        {"access denied with the debug privilege on", ERROR_ACCESS_DENIED, false, NO_ERROR, true, true, 0,
         ProcessInspector::kKillProtected, ERROR_ACCESS_DENIED, {}},
        {"the ID gone with the debug privilege on", ERROR_INVALID_PARAMETER, false, NO_ERROR, true, true, 0,
         ProcessInspector::kKillGone, ERROR_INVALID_PARAMETER, {}},
        {"the open fails for another reason", ERROR_NOT_ENOUGH_MEMORY, false, NO_ERROR, true, true, 0,
         ProcessInspector::kKillFailed, ERROR_NOT_ENOUGH_MEMORY, {}},
        {"a running process refuses to end for another reason", NO_ERROR, false, ERROR_INVALID_HANDLE, true, false, 0,
         ProcessInspector::kKillFailed, ERROR_INVALID_HANDLE, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(UseDebugPrivilege(c.privileged));
        fakeKill = FakeKill();
        fakeKill.openError = c.openError;
        fakeKill.exited = c.exited;
        fakeKill.terminateError = c.terminateError;
        fakeKill.endsWithinWait = c.endsWithinWait;
        inspector.killError = 1;
        EXPECT_EQ(c.answer, inspector.KillProcess(kListed));
        EXPECT_EQ(c.outcome, inspector.killOutcome);
        EXPECT_EQ(c.killError, inspector.killError);
        EXPECT_EQ(c.waits, fakeKill.waits);
        ExpectOneOpenClosed(c.openError == NO_ERROR);
    }
}

// The creation time that the refresh's lookup read decides; where it read none, the path it named the process by; a
// process that neither tells apart is left running. A process of another creation time or path is left running too.
TEST_F(KillTest, EndsOnlyTheProcessTheLookupReadTellingItApartByCreationTimeElsePath)
{
    struct Case {
        const char* name;
        ULONGLONG createdAtLookup;    // 0: the lookup reads no creation time
        bool pathAtLookup;            // the lookup names the process by its path
        bool inABatch;                // the lookup runs in a batch, as a refresh's do
        ULONGLONG createdNow;
        const char* pathNow;          // null: the path cannot be read now
        ProcessInspector::KillOutcome outcome;
    };
    const char* const kOtherPath = "C:\\no such folder\\other.exe";
    const Case cases[] = {
        {"the same creation time", kStarted, true, true, kStarted, kPath, ProcessInspector::kKilled},
        {"another creation time: the ID was taken again", kStarted, true, true, kStartedLater, kPath,
         ProcessInspector::kKillReused},
        {"another creation time, whatever the path says", kStarted, true, true, kStartedLater, kOtherPath,
         ProcessInspector::kKillReused},
        {"the creation time cannot be read now: the same path", kStarted, true, true, 0, kPath,
         ProcessInspector::kKilled},
        {"no creation time at the lookup: the same path, in another case", 0, true, true, kStarted,
         "C:\\NO SUCH FOLDER\\MODULE.EXE", ProcessInspector::kKilled},
        {"no creation time at the lookup: another path", 0, true, true, kStarted, kOtherPath,
         ProcessInspector::kKillReused},
        {"no creation time at the lookup, no path now", 0, true, true, kStarted, nullptr,
         ProcessInspector::kKillUnverified},
        {"neither creation time nor path at the lookup", 0, false, true, kStarted, kPath,
         ProcessInspector::kKillUnverified},
        {"a lookup outside a batch keeps nothing", kStarted, true, false, kStarted, kPath,
         ProcessInspector::kKillUnverified},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakeKill = FakeKill();
        fakeKill.created = c.createdAtLookup;
        fake.modulePath = kPath;
        fake.moduleFailures = c.pathAtLookup ? 0 : -1;
        TakeSnapshot({4, kListed, 8});
        if (c.inABatch) {
            LookUpInABatch();
        } else {
            PathOf(kListed);
            fakeKill.opens = 0;
        }
        fakeKill.created = c.createdNow;
        fake.modulePath = c.pathNow ? c.pathNow : "";
        fake.moduleFailures = c.pathNow ? 0 : -1;
        EXPECT_EQ(c.outcome == ProcessInspector::kKilled, inspector.KillProcess(kListed) != 0);
        EXPECT_EQ(c.outcome, inspector.killOutcome);
        EXPECT_EQ(0u, inspector.killError);
        ExpectOneOpenClosed(c.outcome == ProcessInspector::kKilled);
    }
}

TEST_F(KillTest, WhereTheSystemHasTheImageQueryTheKillAsksOnlyForLimitedQueries)
{
    BindImageQuery();
    fake.imagePath = kPath;
    LookUpInABatch();
    EXPECT_EQ(1, inspector.KillProcess(kListed));
    EXPECT_EQ(static_cast<DWORD>(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION), fakeKill.access);
}

TEST_F(KillTest, ANewSnapshotForgetsWhatTheLookupsRead)
{
    TakeSnapshot({4, kListed, 8});
    EXPECT_EQ(0, inspector.KillProcess(kListed));
    EXPECT_EQ(ProcessInspector::kKillUnverified, inspector.killOutcome);
    EXPECT_EQ(nullptr, fakeKill.terminated);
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
