// Ending a process against faked system functions: what each answer of the system makes of the kill, and how the
// process is told apart from a later one that took its ID.
#include "FakePsapiFixture.h"
#include <map>

namespace {
const ULONGLONG kStarted = 0x01DB0000AAAA0000ull;     // the creation time the lookup reads
const ULONGLONG kStartedLater = 0x01DB0000BBBB0000ull;
const char kPath[] = "C:\\no such folder\\module.exe";

// What the faked OpenProcess, GetProcessTimes, TerminateProcess and MsgWaitForMultipleObjects answer, and what they
// were asked. A handle is an event, signalled once the process has ended.
struct FakeKill {
    DWORD openError = NO_ERROR;         // every OpenProcess fails with this code; NO_ERROR: access decides
    DWORD granted = ~0u;                // the rights the process grants; asking for any other is refused
    bool exited = false;                // the opened process has ended already
    ULONGLONG created = kStarted;       // its creation time; 0: GetProcessTimes fails
    DWORD terminateError = NO_ERROR;    // TerminateProcess fails with this code; NO_ERROR: the process starts ending
    bool endsWithinWait = true;         // the process ends within a wait of the bounded time
    std::vector<DWORD> accesses;        // the access of each open, in order
    std::vector<HANDLE> handles;        // the handle of each open that succeeded
    std::map<HANDLE, DWORD> accessOf;
    DWORD openedId = 0;
    UINT exitCode = 0;
    HANDLE terminated = nullptr;        // the handle TerminateProcess was given
    std::vector<DWORD> waits;           // the time each wait was given
    std::vector<HANDLE> waitedOn;       // the handle of each wait
    bool timesWithoutQueryRight = false;
};
FakeKill fakeKill;

const DWORD kQueryRights = PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION;

HANDLE WINAPI FakeOpenProcess(DWORD access, BOOL, DWORD processId)
{
    fakeKill.accesses.push_back(access);
    fakeKill.openedId = processId;
    const DWORD refusal = fakeKill.openError != NO_ERROR ? fakeKill.openError
                                                         : ((access & ~fakeKill.granted) ? ERROR_ACCESS_DENIED : 0);
    if (refusal) {
        SetLastError(refusal);
        return nullptr;
    }
    HANDLE handle = CreateEventA(nullptr, TRUE, fakeKill.exited, nullptr);
    fakeKill.handles.push_back(handle);
    fakeKill.accessOf[handle] = access;
    return handle;
}

// Reads the creation time as the system does: only through a handle with a query right.
BOOL WINAPI FakeGetProcessTimes(HANDLE process, FILETIME* created, FILETIME* exited, FILETIME* kernel, FILETIME* user)
{
    if (!(fakeKill.accessOf[process] & kQueryRights)) {
        fakeKill.timesWithoutQueryRight = true;
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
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
DWORD WINAPI FakeMsgWait(DWORD count, const HANDLE* handles, BOOL, DWORD milliseconds, DWORD)
{
    fakeKill.waits.push_back(milliseconds);
    fakeKill.waitedOn.push_back(count == 1 ? handles[0] : nullptr);
    if (milliseconds >= ProcessInspector::kEndingWaitMs && fakeKill.endsWithinWait)
        SetEvent(handles[0]);
    return WaitForSingleObject(handles[0], 0);
}

bool HandleOpen(HANDLE handle)
{
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

const DWORD kListed = 0x4400;
const DWORD kEnding = ProcessInspector::kEndingWaitMs;
const DWORD kTerminateOnly = PROCESS_TERMINATE | SYNCHRONIZE;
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
        inspector.msgWaitFn = FakeMsgWait;
        TakeSnapshot({4, kListed, 8});
        LookUpInABatch();
    }

    // Names the listed process in a batch of lookups, as a refresh does, which keeps what it read as its identity.
    void LookUpInABatch()
    {
        inspector.BeginLookups();
        PathOf(kListed);
        inspector.EndLookups();
        fakeKill.accesses.clear();
        fakeKill.handles.clear();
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

    // Checks what every kill that opened the process must do: an open of the listed ID to end it and wait, then, where
    // that was granted, one of the least query right; the termination and the waits on the first handle, and every
    // handle closed.
    void ExpectOpensClosed(bool terminated, DWORD queryRight = PROCESS_QUERY_INFORMATION)
    {
        const std::vector<DWORD> opened = {kTerminateOnly, queryRight};
        const size_t expected = fakeKill.openError == NO_ERROR && (fakeKill.granted & kTerminateOnly) == kTerminateOnly
            ? 2 : 1;
        EXPECT_EQ(std::vector<DWORD>(opened.begin(), opened.begin() + expected), fakeKill.accesses)
            << "no right to read memory, nor a query right on the handle that ends it";
        EXPECT_EQ(kListed, fakeKill.openedId);
        const HANDLE ender = fakeKill.handles.empty() ? nullptr : fakeKill.handles.front();
        EXPECT_EQ(terminated ? ender : nullptr, fakeKill.terminated);
        EXPECT_EQ(terminated ? 0xDEADu : 0u, fakeKill.exitCode);
        for (HANDLE waited : fakeKill.waitedOn)
            EXPECT_EQ(ender, waited);
        EXPECT_FALSE(fakeKill.timesWithoutQueryRight);
        for (HANDLE handle : fakeKill.handles)
            EXPECT_FALSE(HandleOpen(handle)) << "every handle is closed";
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
        ExpectOpensClosed(c.openError == NO_ERROR);
    }
}

// The creation time that the refresh's lookup read decides; where it read none, the path it named the process by;
// where neither can be read, the file name that the process list gives the ID, against the kept path's or the name the
// list gave at the lookup. A process that nothing tells apart is left running, as is one of another creation time,
// path or file name.
TEST_F(KillTest, EndsOnlyTheProcessTheLookupReadTellingItApartByCreationTimeElsePathElseListedName)
{
    struct Case {
        const char* name;
        ULONGLONG createdAtLookup;    // 0: the lookup reads no creation time
        bool pathAtLookup;            // the lookup names the process by its path
        const char* listedAtLookup;   // the process list's name of the ID at the lookup; null: not listed
        bool inABatch;                // the lookup runs in a batch, as a refresh's do
        ULONGLONG createdNow;
        const char* pathNow;          // null: the path cannot be read now
        const char* listedNow;
        ProcessInspector::KillOutcome outcome;
    };
    const char* const kOtherPath = "C:\\no such folder\\other.exe";
    const ProcessInspector::KillOutcome killed = ProcessInspector::kKilled;
    const ProcessInspector::KillOutcome reused = ProcessInspector::kKillReused;
    const ProcessInspector::KillOutcome unverified = ProcessInspector::kKillUnverified;
    const Case cases[] = {
        {"the same creation time", kStarted, true, nullptr, true, kStarted, kPath, nullptr, killed},
        {"another creation time: the ID was taken again", kStarted, true, nullptr, true, kStartedLater, kPath, nullptr,
         reused},
        {"another creation time, whatever the path says", kStarted, true, nullptr, true, kStartedLater, kOtherPath,
         nullptr, reused},
        {"the creation time cannot be read now: the same path", kStarted, true, nullptr, true, 0, kPath, nullptr,
         killed},
        {"no creation time at the lookup: the same path, in another case", 0, true, nullptr, true, kStarted,
         "C:\\NO SUCH FOLDER\\MODULE.EXE", nullptr, killed},
        {"no creation time at the lookup: another path", 0, true, nullptr, true, kStarted, kOtherPath, "module.exe",
         reused},
        {"no creation time at the lookup, no path now: the list names the kept path's file", 0, true, nullptr, true,
         kStarted, nullptr, "MODULE.exe", killed},
        {"no creation time at the lookup, no path now: the list names another file", 0, true, nullptr, true, kStarted,
         nullptr, "other.exe", reused},
        {"no creation time at the lookup, no path now, the ID not in the list", 0, true, nullptr, true, kStarted,
         nullptr, nullptr, unverified},
        {"only the list named it at the lookup, and names the same file now", 0, false, "module.exe", true, kStarted,
         kPath, "module.exe", killed},
        {"only the list named it at the lookup, and names another file now", 0, false, "module.exe", true, kStarted,
         kPath, "other.exe", reused},
        {"nothing named it at the lookup", 0, false, nullptr, true, kStarted, kPath, "module.exe", unverified},
        {"a lookup outside a batch keeps nothing", kStarted, true, "module.exe", false, kStarted, kPath, "module.exe",
         unverified},
    };
    BindImageQuery();
    BindProcessList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakeKill = FakeKill();
        fakeKill.created = c.createdAtLookup;
        fake.imagePath = kPath;
        fake.imageSucceeds = c.pathAtLookup;
        fake.moduleFailures = -1;
        fake.processList.clear();
        if (c.listedAtLookup)
            fake.processList.push_back({kListed, c.listedAtLookup});
        TakeSnapshot({4, kListed, 8});
        if (c.inABatch) {
            LookUpInABatch();
        } else {
            PathOf(kListed);
            fakeKill = FakeKill();
        }
        fakeKill.created = c.createdNow;
        fake.imagePath = c.pathNow ? c.pathNow : "";
        fake.imageSucceeds = c.pathNow != nullptr;
        fake.processList.clear();
        if (c.listedNow)
            fake.processList.push_back({kListed, c.listedNow});
        EXPECT_EQ(c.outcome == killed, inspector.KillProcess(kListed) != 0);
        EXPECT_EQ(c.outcome, inspector.killOutcome);
        EXPECT_EQ(0u, inspector.killError);
        ExpectOpensClosed(c.outcome == killed, PROCESS_QUERY_LIMITED_INFORMATION);
    }
}

// A process that lets others end it but not read it (some protected or hardened programs): the refresh names it from
// the process list, and Kill, refused the query right, still ends it when the list names the same file, on systems
// with and without the limited right; only the question's probe tells that the file name alone decides.
TEST_F(KillTest, AProcessThatGrantsOnlyTerminationEndsWhereTheProcessListNamesTheSameFile)
{
    struct Case {
        const char* name;
        bool imageQuery;              // Vista and later: the limited right exists
        const char* listedNow;
        ProcessInspector::KillOutcome outcome;
    };
    const Case cases[] = {
        {"Vista and later, the same file", true, "module.exe", ProcessInspector::kKilled},
        {"Windows XP, the same file", false, "module.exe", ProcessInspector::kKilled},
        {"Vista and later, another file took the ID", true, "other.exe", ProcessInspector::kKillReused},
        {"Windows XP, another file took the ID", false, "other.exe", ProcessInspector::kKillReused},
    };
    BindProcessList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inspector.queryFullProcessImageNameFn = nullptr;
        if (c.imageQuery)
            BindImageQuery();
        fakeKill = FakeKill();
        fakeKill.granted = kTerminateOnly;
        fake.processList = {{kListed, "module.exe"}};
        TakeSnapshot({4, kListed, 8});
        LookUpInABatch();
        ASSERT_EQ("module.exe", PathOf(kListed).text) << "the process list names what cannot be opened";
        const DWORD queryRight = c.imageQuery ? PROCESS_QUERY_LIMITED_INFORMATION : PROCESS_QUERY_INFORMATION;
        fakeKill.accesses.clear();
        fakeKill.handles.clear();
        EXPECT_EQ(1, inspector.KillChecksNameOnly(kListed));
        ExpectOpensClosed(false, queryRight);
        fakeKill.accesses.clear();
        fakeKill.handles.clear();
        fake.processList = {{kListed, c.listedNow}};
        EXPECT_EQ(c.outcome, inspector.KillProcess(kListed) ? ProcessInspector::kKilled : inspector.killOutcome);
        ExpectOpensClosed(c.outcome == ProcessInspector::kKilled, queryRight);
    }
}

// The probe behind Kill's question: only a process that can be ended but not read is told apart by its name alone.
TEST_F(KillTest, OnlyAProcessThatCanBeEndedButNotReadIsCheckedByNameOnly)
{
    struct Case {
        const char* name;
        DWORD granted;
        DWORD processId;
        int nameOnly;
        size_t opens;
    };
    const Case cases[] = {
        {"every right", ~0u, kListed, 0, 2},
        {"termination only", kTerminateOnly, kListed, 1, 2},
        {"reading only: Kill will be refused, not checked", PROCESS_QUERY_INFORMATION, kListed, 0, 1},
        {"an ID outside the snapshot is never opened", kTerminateOnly, 12, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakeKill = FakeKill();
        fakeKill.granted = c.granted;
        EXPECT_EQ(c.nameOnly, inspector.KillChecksNameOnly(c.processId));
        EXPECT_EQ(c.opens, fakeKill.accesses.size());
        for (HANDLE handle : fakeKill.handles)
            EXPECT_FALSE(HandleOpen(handle));
    }
}

// A process that can be read but not ended is refused at the open that would end it, and nothing else is opened.
TEST_F(KillTest, AProcessThatCannotBeEndedIsRefusedAtTheFirstOpen)
{
    fakeKill.granted = PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ;
    EXPECT_EQ(0, inspector.KillProcess(kListed));
    EXPECT_EQ(ProcessInspector::kKillDenied, inspector.killOutcome);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), inspector.killError);
    ExpectOpensClosed(false);
}

namespace {
// A window of the thread whose painting is the sign, for the wait on a killed process, that the process has ended;
// it counts the application messages it receives.
struct PaintedWindow {
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_APP)
            ++commands;
        if (message != WM_PAINT)
            return DefWindowProcA(window, message, wParam, lParam);
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        if (!fakeKill.handles.empty())
            SetEvent(fakeKill.handles.front());
        return 0;
    }
    static int commands;

    PaintedWindow()
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "KillTestPainted";
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, "KillTestPainted", "", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr,
                                 windowClass.hInstance, nullptr);
        UpdateWindow(window);
    }
    ~PaintedWindow() { DestroyWindow(window); }
    HWND window;
};
int PaintedWindow::commands = 0;
}

// The wait for the end keeps the thread's windows painted, and takes nothing else from the queue: a process whose end
// only a paint brings is seen to end within the wait, and a posted command waits for the message loop.
TEST_F(KillTest, TheWaitForTheEndPaintsTheWindowsAndRunsNoCommand)
{
    inspector.msgWaitFn = ::MsgWaitForMultipleObjects;
    fakeKill.endsWithinWait = false;
    PaintedWindow painted;
    ASSERT_NE(nullptr, painted.window);
    PaintedWindow::commands = 0;
    InvalidateRect(painted.window, nullptr, TRUE);
    PostMessageA(painted.window, WM_APP, 0, 0);
    EXPECT_EQ(1, inspector.KillProcess(kListed));
    EXPECT_EQ(ProcessInspector::kKilled, inspector.killOutcome) << "only the paint ends the process";
    EXPECT_EQ(0, PaintedWindow::commands);
    MSG message;
    EXPECT_TRUE(PeekMessageA(&message, painted.window, WM_APP, WM_APP, PM_REMOVE)) << "the command is still queued";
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
    EXPECT_TRUE(fakeKill.accesses.empty());
}
