// Commands of the real main window: kill and close with their questions, properties, Esc and unknown identifiers.
#include "MainWindowFixture.h"
#include "MessageBoxWatcher.h"
#include "ChildProcess.h"
#include "FakeServiceManager.h"
#include "TestClipboard.h"
#include "app/MainWindow.h"
#include "net/ErrorText.h"
#include "res/resource.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
const DWORD kChildWaitMs = 10000;
const WORD kEstablishedPort = 1049;
const WORD kListeningPort = 135;
const WORD kIdleProcessPort = 445;
const WORD kSystemPort = 139;
const WORD kUdpPort = 53;
const WORD kIpv6Port = 1051;
const WORD kServicePort = 3389;
// A service process that the test cannot open, which only the system's process list names.
const DWORD kServiceProcess = 0x7FFF0000;
// A process of the snapshot that the test cannot open and that no list names.
const WORD kUnnamedPort = 8081;
const DWORD kUnnamedProcess = 0x7FFF0004;
// A process that started after the snapshot was taken: the tables name it, the snapshot does not hold it.
const WORD kUnlistedPort = 8082;
const DWORD kUnlistedProcess = 0x7FFF0008;

std::string KillQuestion(DWORD processId, const std::string& path)
{
    return "Kill process ID " + std::to_string(processId) + "?\r\n\r\n[" + path + "]";
}

void ExpectBox(const MessageBoxWatcher::Sighting& box, HWND owner, const std::string& text,
               const std::vector<int>& buttons, LPCSTR icon)
{
    EXPECT_EQ(owner, box.owner);
    EXPECT_EQ("Quorl 1.00", box.title);
    EXPECT_EQ(text, box.text);
    EXPECT_EQ(buttons, box.buttons);
    EXPECT_EQ(LoadIconA(nullptr, icon), box.icon);
    EXPECT_TRUE(box.closedByAction);
}

void ExpectQuestion(const MessageBoxWatcher::Sighting& box, HWND owner, const std::string& text)
{
    ExpectBox(box, owner, text, {IDYES, IDNO}, IDI_QUESTION);
}

void ExpectError(const MessageBoxWatcher::Sighting& box, HWND owner, const std::string& text)
{
    ExpectBox(box, owner, text, {IDOK}, IDI_ERROR);
}

void ExpectInformation(const MessageBoxWatcher::Sighting& box, HWND owner, const std::string& text)
{
    ExpectBox(box, owner, text, {IDOK}, IDI_INFORMATION);
}

// Checks a box of the given kind: a question, an error or an information.
typedef void (*ExpectKind)(const MessageBoxWatcher::Sighting& box, HWND owner, const std::string& text);

// An established connection and a listener of the test itself, listeners of the idle and system processes, of a
// service, of a process no list names and of one the snapshot lacks, and a UDP endpoint of the system; the plain
// tables list the same endpoints.
void FillSystem()
{
    DWORD self = GetCurrentProcessId();
    fakeSystem.ownerTcp = {
        {MIB_TCP_STATE_ESTAB, Address(10, 0, 0, 1), kEstablishedPort, Address(10, 0, 0, 5), 110, self},
        {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), kListeningPort, Address(0, 0, 0, 0), 0, self},
        {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), kIdleProcessPort, Address(0, 0, 0, 0), 0, 0},
        {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), kSystemPort, Address(0, 0, 0, 0), 0, 4},
        {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), kServicePort, Address(0, 0, 0, 0), 0, kServiceProcess},
        {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), kUnnamedPort, Address(0, 0, 0, 0), 0, kUnnamedProcess},
        {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), kUnlistedPort, Address(0, 0, 0, 0), 0, kUnlistedProcess},
    };
    fakeSystem.processIds = {0, 4, self, kServiceProcess, kUnnamedProcess};
    fakeSystem.processNames = {{4, "System"}, {kServiceProcess, "svchost.exe"}};
    fakeSystem.plainTcp = fakeSystem.ownerTcp;
    fakeSystem.ownerUdp = {{Address(127, 0, 0, 1), kUdpPort, 4}};
    fakeSystem.plainUdp = fakeSystem.ownerUdp;
    fakeSystem.ownerTcp6 = {{MIB_TCP_STATE_ESTAB, "2001:db8::1", kIpv6Port, "2001:db8::5", 443, self}};
    fakeSystem.plainTcp6 = fakeSystem.ownerTcp6;
}

// A UDP endpoint that appears in the system, so that the list shows it only after a refresh.
void AddSystemEndpoint(WORD port)
{
    fakeSystem.ownerUdp.push_back({Address(127, 0, 0, 1), port, 4});
    fakeSystem.plainUdp.push_back({Address(127, 0, 0, 1), port, 4});
}

// Takes the UDP endpoint, the last record of every refresh, out of both UDP tables, as when it has closed.
void EndUdpEndpoint()
{
    fakeSystem.ownerUdp.clear();
    fakeSystem.plainUdp.clear();
}

// Takes the established connection of the test out of both TCP tables, as when it has ended.
void EndEstablishedConnection()
{
    for (std::vector<FakeTcpRow>* table : {&fakeSystem.ownerTcp, &fakeSystem.plainTcp}) {
        for (auto row = table->begin(); row != table->end(); ++row) {
            if (row->localPort == kEstablishedPort && row->state == MIB_TCP_STATE_ESTAB) {
                table->erase(row);
                break;
            }
        }
    }
}

const char kListeningChild[] = "ListeningChild.exe";

// Starts ListeningChild.exe and answers the port it listens on, or 0 when it does not come up in time.
WORD StartListeningChild(ChildProcess& child)
{
    std::string port;
    if (!child.Start(kListeningChild, "", true) || !child.ReadLine(port, kChildWaitMs))
        return 0;
    return static_cast<WORD>(std::atoi(port.c_str()));
}

// Waits within a bound until a process ID opens no process: the system may keep an ended process a while.
void WaitUntilGone(DWORD processId)
{
    for (DWORD waited = 0; waited < kChildWaitMs; waited += 20) {
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
        if (!process)
            return;
        CloseHandle(process);
        Sleep(20);
    }
}

// The listener whose rows the live table reports, with the owner that the system's table does not name.
struct LiveListener {
    WORD port;
    DWORD processId;
};
LiveListener liveListener;

// The system's real TCP rows of the live listener's port, reported as owned by the listener's process.
DWORD WINAPI LiveTcpExTable(PVOID* table, BOOL, HANDLE heap, DWORD flags, DWORD)
{
    FARPROC address = GetProcAddress(GetModuleHandleA("iphlpapi.dll"), "GetTcpTable");
    auto getTcpTable = reinterpret_cast<NetTableSource::GetTcpTableFn>(reinterpret_cast<void (*)()>(address));
    DWORD size = 0;
    getTcpTable(nullptr, &size, FALSE);
    std::vector<BYTE> bytes(size + 64 * sizeof(MIB_TCPROW));
    size = static_cast<DWORD>(bytes.size());
    MIB_TCPTABLE* system = reinterpret_cast<MIB_TCPTABLE*>(bytes.data());
    if (getTcpTable(system, &size, FALSE) != NO_ERROR)
        system->dwNumEntries = 0;
    std::vector<MIB_TCPROW_OWNER_PID> rows;
    for (DWORD i = 0; i < system->dwNumEntries; ++i) {
        const MIB_TCPROW& row = system->table[i];
        if (ntohs(static_cast<u_short>(row.dwLocalPort)) == liveListener.port)
            rows.push_back({row.dwState, row.dwLocalAddr, row.dwLocalPort, row.dwRemoteAddr, row.dwRemotePort,
                            liveListener.processId});
    }
    DWORD count = static_cast<DWORD>(rows.size());
    *table = HeapAlloc(heap, flags, sizeof(DWORD) + count * sizeof(MIB_TCPROW_OWNER_PID));
    std::memcpy(*table, &count, sizeof(count));
    if (count)
        std::memcpy(static_cast<BYTE*>(*table) + sizeof(DWORD), rows.data(), count * sizeof(MIB_TCPROW_OWNER_PID));
    return NO_ERROR;
}

// A 259-character path, the longest that a 260-character buffer holds.
const std::string kLongPath = "C:\\" + std::string(259 - 3 - 4, 'q') + ".exe";

BOOL WINAPI LongImageName(HANDLE, DWORD, LPSTR path, PDWORD size)
{
    lstrcpynA(path, kLongPath.c_str(), *size);
    *size = lstrlenA(path);
    return TRUE;
}

// Every path query fails, until the end of the scope: a process is then named by the process list alone.
DWORD WINAPI NoModuleFileName(HANDLE, HMODULE, LPSTR, DWORD)
{
    return 0;
}

class UnreadablePaths {
public:
    UnreadablePaths()
        : moduleFileName(app.processes.getModuleFileNameExFn), imageName(app.processes.queryFullProcessImageNameFn)
    {
        app.processes.getModuleFileNameExFn = NoModuleFileName;
        app.processes.queryFullProcessImageNameFn = nullptr;
    }
    ~UnreadablePaths()
    {
        app.processes.getModuleFileNameExFn = moduleFileName;
        app.processes.queryFullProcessImageNameFn = imageName;
    }

private:
    ProcessInspector::GetModuleFileNameExFn moduleFileName;
    ProcessInspector::QueryFullProcessImageNameFn imageName;
};

// Makes every process that opens read its executable as kLongPath, until the end of the scope.
class LongImageNames {
public:
    LongImageNames() : imageQuery(app.processes.queryFullProcessImageNameFn)
    {
        app.processes.queryFullProcessImageNameFn = LongImageName;
    }
    ~LongImageNames() { app.processes.queryFullProcessImageNameFn = imageQuery; }

private:
    ProcessInspector::QueryFullProcessImageNameFn imageQuery;
};
}

namespace {
// What the faked kill answers: OpenProcess and TerminateProcess NO_ERROR where they succeed, else the code they fail
// with; whether the process ends within Kill's wait; whether it reports a later creation time than the refresh read,
// as a process that took the ID since does; whether it refuses every open that does not end it, as a process that
// lets others end it but not read it does.
struct FakeTerminationAnswers {
    DWORD openError;
    DWORD terminateError;
    bool ends;
    bool createdLater;
    bool queryRefused;
};
FakeTerminationAnswers fakeTermination;
DWORD openedProcess = 0;
bool processEnded = false;

// Takes every TCP row of the process out of the tables, as when it has ended.
void EndProcessRows(DWORD processId)
{
    for (std::vector<FakeTcpRow>* table : {&fakeSystem.ownerTcp, &fakeSystem.plainTcp})
        table->erase(std::remove_if(table->begin(), table->end(),
                                    [processId](const FakeTcpRow& row) { return row.processId == processId; }),
                     table->end());
}

// The lookups open as the system does; a kill gets a handle to the process that cannot end it, or the failure due.
HANDLE WINAPI FakeOpenProcess(DWORD access, BOOL inherit, DWORD processId)
{
    if (!(access & PROCESS_TERMINATE) && fakeTermination.queryRefused) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (!(access & PROCESS_TERMINATE))
        return OpenProcess(access, inherit, processId);
    if (fakeTermination.openError != NO_ERROR) {
        SetLastError(fakeTermination.openError);
        return nullptr;
    }
    openedProcess = processId;
    processEnded = false;
    return OpenProcess(access & ~PROCESS_TERMINATE, inherit, processId);
}

BOOL WINAPI FakeGetProcessTimes(HANDLE process, FILETIME* created, FILETIME* exited, FILETIME* kernel, FILETIME* user)
{
    const BOOL read = GetProcessTimes(process, created, exited, kernel, user);
    if (fakeTermination.createdLater)
        ++created->dwHighDateTime;
    return read;
}

// Starts the opened process's end, unless a failure is due; where it is to end, its rows leave the tables.
BOOL WINAPI FakeTerminateProcess(HANDLE, UINT)
{
    processEnded = fakeTermination.ends;
    if (processEnded)
        EndProcessRows(openedProcess);
    if (fakeTermination.terminateError != NO_ERROR) {
        SetLastError(fakeTermination.terminateError);
        return FALSE;
    }
    return TRUE;
}

// Answers at once whether the process has ended.
DWORD WINAPI FakeMsgWait(DWORD, const HANDLE*, BOOL, DWORD, DWORD)
{
    return processEnded ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

// Gives a field another value until the end of the scope.
template <class Value>
class Replaced {
public:
    Replaced(Value& target, Value value) : field(target), saved(target) { field = value; }
    ~Replaced() { field = saved; }
    Replaced(const Replaced&) = delete;
    Replaced& operator=(const Replaced&) = delete;

private:
    Value& field;
    Value saved;
};
}

class CommandsTest : public MainWindowTest {
protected:
    // Starts ListeningChild.exe and lists its real TCP rows as owned by it, with a UDP row of the system beside them;
    // answers its port, or 0 when it did not come up.
    WORD ServeLiveListener(ChildProcess& child)
    {
        const WORD port = StartListeningChild(child);
        if (!port)
            return 0;
        liveListener = {port, child.Id()};
        fakeSystem.processIds.push_back(child.Id());
        fakeSystem.ownerUdp = {{Address(127, 0, 0, 1), kUdpPort, 4}};
        app.collector.allocateAndGetTcpExTableFromStack = LiveTcpExTable;
        return port;
    }

    // Whether the last refresh read an endpoint of the port: its row is listed and not marked vanished.
    bool Listed(WORD localPort) const
    {
        const int row = RowOfLocalPort(localPort);
        return row >= 0 && !app.connectionList.IsVanished(row);
    }

    void MakeCurrent(WORD localPort)
    {
        int row = RowOfLocalPort(localPort);
        ASSERT_GE(row, 0) << "no row of port " << localPort;
        SelectRow(row);
        ASSERT_EQ(row, app.connectionList.CurrentItem());
    }

    // Everything the list shows: each row's texts and item data, in order, and the selection.
    std::string ListSnapshot() const
    {
        std::string snapshot;
        for (int row = 0; row < RowCount(); ++row) {
            for (int column = 0; column < ConnectionFormat::kColumnCount; ++column)
                snapshot += CellText(row, column) + "|";
            snapshot += std::to_string(RowParam(row)) + "\n";
        }
        return snapshot + "selected " + std::to_string(SelectedRow());
    }
};

// Kill asks by ID and bracketed path, or by ID alone, and No leaves the list as it was; a process that cannot be ended
// gets an error box saying why, and nothing is tried or refreshed.
TEST_F(CommandsTest, KillAsksOrSaysWhyItCannotAndWithoutYesLeavesTheListAsItWas)
{
    struct KillCase {
        const char* name;
        WORD port;
        ExpectKind expect;
        int press;
        std::string text;
    };
    const KillCase cases[] = {
        {"a process of the test", kListeningPort, ExpectQuestion, IDNO,
         KillQuestion(GetCurrentProcessId(), ChildProcess::TestExecutablePath())},
        {"a process of the test on its IPv6 connection", kIpv6Port, ExpectQuestion, IDNO,
         KillQuestion(GetCurrentProcessId(), ChildProcess::TestExecutablePath())},
        {"a service host, with the services that ending it stops", kServicePort, ExpectQuestion, IDNO,
         KillQuestion(kServiceProcess, "svchost.exe") + "\r\n\r\nThis ends the process and stops the services "
                                                        "Dnscache, NlaSvc."},
        {"a process without a name", kUnnamedPort, ExpectQuestion, IDNO,
         "Kill process ID " + std::to_string(kUnnamedProcess) + "?"},
        {"the idle process", kIdleProcessPort, ExpectError, IDOK,
         "Cannot terminate process ID 0: it belongs to the system"},
        {"the system", kSystemPort, ExpectError, IDOK, "Cannot terminate process ID 4: it belongs to the system"},
        {"a process the snapshot does not hold", kUnlistedPort, ExpectError, IDOK,
         "Cannot terminate process ID " + std::to_string(kUnlistedProcess) + ": it was not in the process list read "
         "at the last refresh (it has started since, or ended)"},
    };
    FillSystem();
    fakeServices.services = {{kServiceProcess, L"NlaSvc"}, {kServiceProcess, L"Dnscache"}};
    OpenWindow();
    WORD newPort = 7000;
    for (const KillCase& kill : cases) {
        SCOPED_TRACE(kill.name);
        MakeCurrent(kill.port);
        std::string before = ListSnapshot();
        AddSystemEndpoint(++newPort);
        MessageBoxWatcher watcher{kill.press};
        Command(CMD_KILL_PROCESS);
        const auto& boxes = watcher.Finish();
        ASSERT_EQ(1u, boxes.size());
        kill.expect(boxes[0], window, kill.text);
        EXPECT_EQ(before, ListSnapshot()) << "nothing was ended, so nothing is refreshed";
    }
}

TEST_F(CommandsTest, KillOfALiveProcessWithoutANameAsksByIdAloneAndEndsIt)
{
    ChildProcess child;
    const WORD port = ServeLiveListener(child);
    ASSERT_NE(0, port);
    UnreadablePaths unreadable;
    OpenWindow();
    MakeCurrent(port);
    ASSERT_EQ("", CellText(app.connectionList.CurrentItem(), 0)) << "the row has no name";
    MessageBoxWatcher watcher{IDYES};
    Command(CMD_KILL_PROCESS);
    const auto& boxes = watcher.Finish();
    ASSERT_EQ(1u, boxes.size());
    ExpectQuestion(boxes[0], window, "Kill process ID " + std::to_string(child.Id()) + "?");
    DWORD exitCode = 0;
    EXPECT_TRUE(child.WaitForExit(kChildWaitMs, &exitCode));
    EXPECT_EQ(0xDEADu, exitCode);
    EXPECT_FALSE(Listed(port));
}

TEST_F(CommandsTest, KillQuestionHoldsAPathOfTwoHundredFiftyNineCharactersInFull)
{
    LongImageNames longNames;
    FillSystem();
    OpenWindow();
    MakeCurrent(kListeningPort);
    MessageBoxWatcher watcher{IDNO};
    Command(CMD_KILL_PROCESS);
    const auto& boxes = watcher.Finish();
    ASSERT_EQ(1u, boxes.size());
    ASSERT_EQ(259u, kLongPath.size());
    ExpectQuestion(boxes[0], window, KillQuestion(GetCurrentProcessId(), kLongPath));
}

TEST_F(CommandsTest, KillOfAProcessThatEndedWhileAskedSaysSoAndRefreshes)
{
    std::unique_ptr<ChildProcess> child(new ChildProcess);
    const WORD port = StartListeningChild(*child);
    ASSERT_NE(0, port);
    const DWORD childId = child->Id();
    FillSystem();
    fakeSystem.processIds.push_back(childId);
    fakeSystem.ownerTcp.push_back({MIB_TCP_STATE_LISTEN, Address(127, 0, 0, 1), port, 0, 0, childId});
    OpenWindow();
    MakeCurrent(port);
    MessageBoxWatcher watcher({[&child, childId](HWND box) {
                                   child.reset();
                                   WaitUntilGone(childId);
                                   fakeSystem.ownerTcp.pop_back();
                                   MessageBoxWatcher::Press(IDYES)(box);
                               },
                               MessageBoxWatcher::Press(IDOK)});
    Command(CMD_KILL_PROCESS);
    const auto& boxes = watcher.Finish();
    ASSERT_EQ(2u, boxes.size());
    ExpectQuestion(boxes[0], window, KillQuestion(childId, ChildProcess::PathOf(kListeningChild)));
    ExpectInformation(boxes[1], window, "Process ID " + std::to_string(childId) + " has already ended.");
    EXPECT_FALSE(Listed(port));
    EXPECT_TRUE(Listed(kListeningPort));
}

// After Yes a kill says what stopped it, if anything: nothing when the process ended, an information box when it had
// ended already (its ID perhaps taken by another program, which is left running) or is still ending, the want of
// rights or a protected process for access denied, as the debug privilege tells, the system's words and the code for
// any other failure; a list refresh follows in every case.
TEST_F(CommandsTest, KillSaysWhatStoppedItAndRefreshes)
{
    struct KillCase {
        const char* name;
        FakeTerminationAnswers answers;
        bool privileged;
        ExpectKind expect;      // the box after the question; none when null
        std::string text;
        bool listedAfter;
    };
    const std::string self = std::to_string(GetCurrentProcessId());
    const KillCase cases[] = {
        {"the process ends", {NO_ERROR, NO_ERROR, true, false, false}, true, nullptr, "", false},
        {"the process had ended", {ERROR_INVALID_PARAMETER, NO_ERROR, true, false, false}, true, ExpectInformation,
         "Process ID " + self + " has already ended.", false},
        {"the ID belongs to a program started since", {NO_ERROR, NO_ERROR, true, true, false}, true,
         ExpectInformation,
         "Process ID " + self + " has already ended: the ID now belongs to another program, which was left running.",
         true},
        {"the process is still ending after the wait", {NO_ERROR, NO_ERROR, false, false, false}, true,
         ExpectInformation, "Process ID " + self + " is ending, and the list may show it until Windows has ended it.",
         true},
        {"access denied while it was ending, then ended", {NO_ERROR, ERROR_ACCESS_DENIED, true, false, false}, true,
         ExpectInformation, "Process ID " + self + " has already ended.", false},
        {"access denied without the debug privilege", {ERROR_ACCESS_DENIED, NO_ERROR, true, false, false}, false,
         ExpectError, "Ending process ID " + self + " needs administrator rights. Run Quorl as administrator.", true},
        {"access denied with the debug privilege on", {ERROR_ACCESS_DENIED, NO_ERROR, true, false, false}, true,
         ExpectError, "Process ID " + self + " is protected: Windows does not let any program end it.", true},
        {"the process refuses to end for another reason", {NO_ERROR, ERROR_INVALID_HANDLE, false, false, false}, true,
         ExpectError, "Failed to terminate process ID " + self + ": " + ErrorText(ERROR_INVALID_HANDLE) + " (error 6)",
         true},
    };
    const int granted = app.processes.SetDebugPrivilege(app.processes.threadToken, 1);
    app.processes.SetDebugPrivilege(app.processes.threadToken, 0);
    ASSERT_EQ(1, granted) << "the debug privilege can be switched on";
    Replaced<ProcessInspector::OpenProcessFn> open(app.processes.openProcessFn, FakeOpenProcess);
    Replaced<ProcessInspector::GetProcessTimesFn> times(app.processes.getProcessTimesFn, FakeGetProcessTimes);
    Replaced<ProcessInspector::TerminateProcessFn> terminate(app.processes.terminateProcessFn, FakeTerminateProcess);
    Replaced<ProcessInspector::MsgWaitForMultipleObjectsFn> wait(app.processes.msgWaitFn, FakeMsgWait);
    OpenWindow();
    WORD newPort = 7400;
    for (const KillCase& kill : cases) {
        SCOPED_TRACE(kill.name);
        FillSystem();
        fakeTermination = {};
        Command(CMD_REFRESH);
        MakeCurrent(kListeningPort);
        const WORD appearing = ++newPort;
        MessageBoxWatcher watcher({[&kill, appearing](HWND box) {
                                       fakeTermination = kill.answers;
                                       if (kill.answers.openError == ERROR_INVALID_PARAMETER)
                                           EndProcessRows(GetCurrentProcessId());
                                       AddSystemEndpoint(appearing);
                                       MessageBoxWatcher::Press(IDYES)(box);
                                   },
                                   MessageBoxWatcher::Press(IDOK)});
        // Without the thread's token the debug privilege cannot be switched on.
        Replaced<HANDLE> token(app.processes.threadToken, kill.privileged ? app.processes.threadToken : nullptr);
        Command(CMD_KILL_PROCESS);
        const auto& boxes = watcher.Finish();
        ASSERT_EQ(kill.expect ? 2u : 1u, boxes.size());
        ExpectQuestion(boxes[0], window, KillQuestion(GetCurrentProcessId(), ChildProcess::TestExecutablePath()));
        if (kill.expect)
            kill.expect(boxes[1], window, kill.text);
        EXPECT_TRUE(Listed(appearing)) << "no refresh after Yes";
        EXPECT_EQ(kill.listedAfter, Listed(kListeningPort));
    }
}

// The question names the program that the row showed, though the ID names another by then; Kill, seeing a later
// creation time, leaves that one running.
TEST_F(CommandsTest, KillAsksAboutTheRowsProgramAfterItsIdWasTakenAndLeavesTheNewOneRunning)
{
    Replaced<ProcessInspector::OpenProcessFn> open(app.processes.openProcessFn, FakeOpenProcess);
    Replaced<ProcessInspector::GetProcessTimesFn> times(app.processes.getProcessTimesFn, FakeGetProcessTimes);
    Replaced<ProcessInspector::TerminateProcessFn> terminate(app.processes.terminateProcessFn, FakeTerminateProcess);
    Replaced<ProcessInspector::MsgWaitForMultipleObjectsFn> wait(app.processes.msgWaitFn, FakeMsgWait);
    fakeTermination = {};
    FillSystem();
    OpenWindow();
    MakeCurrent(kListeningPort);
    LongImageNames anotherProgram;
    fakeTermination = {NO_ERROR, NO_ERROR, true, true, false};
    MessageBoxWatcher watcher({MessageBoxWatcher::Press(IDYES), MessageBoxWatcher::Press(IDOK)});
    Command(CMD_KILL_PROCESS);
    const auto& boxes = watcher.Finish();
    ASSERT_EQ(2u, boxes.size());
    ExpectQuestion(boxes[0], window, KillQuestion(GetCurrentProcessId(), ChildProcess::TestExecutablePath()));
    ExpectInformation(boxes[1], window, "Process ID " + std::to_string(GetCurrentProcessId()) + " has already ended: "
                                        "the ID now belongs to another program, which was left running.");
    EXPECT_TRUE(Listed(kListeningPort));
}

// A process that lets others end it but not read it: the question says that only its file name in the process list
// tells it apart, and Kill ends it where the list names the row's file, and leaves it where the list names another.
TEST_F(CommandsTest, KillOfAProcessThatCannotBeReadAsksSoAndDecidesByTheListedFileName)
{
    struct NameCase {
        const char* name;
        std::string listed;
        ExpectKind expect;    // the box after the question; none when null
        std::string text;
        bool listedAfter;
    };
    const std::string self = std::to_string(GetCurrentProcessId());
    const std::string path = ChildProcess::TestExecutablePath();
    const std::string file = path.substr(path.rfind('\\') + 1);
    const NameCase cases[] = {
        {"the list names the row's file", file, nullptr, "", false},
        {"the list names another file", "other.exe", ExpectInformation,
         "Process ID " + self + " has already ended: the ID now belongs to another program, which was left running.",
         true},
    };
    Replaced<ProcessInspector::OpenProcessFn> open(app.processes.openProcessFn, FakeOpenProcess);
    Replaced<ProcessInspector::TerminateProcessFn> terminate(app.processes.terminateProcessFn, FakeTerminateProcess);
    Replaced<ProcessInspector::MsgWaitForMultipleObjectsFn> wait(app.processes.msgWaitFn, FakeMsgWait);
    OpenWindow();
    for (const NameCase& name : cases) {
        SCOPED_TRACE(name.name);
        fakeTermination = {};
        FillSystem();
        fakeSystem.processNames.push_back({GetCurrentProcessId(), name.listed});
        Command(CMD_REFRESH);
        MakeCurrent(kListeningPort);
        fakeTermination = {NO_ERROR, NO_ERROR, true, false, true};
        MessageBoxWatcher watcher({MessageBoxWatcher::Press(IDYES), MessageBoxWatcher::Press(IDOK)});
        Command(CMD_KILL_PROCESS);
        const auto& boxes = watcher.Finish();
        ASSERT_EQ(name.expect ? 2u : 1u, boxes.size());
        ExpectQuestion(boxes[0], window, KillQuestion(GetCurrentProcessId(), path) +
                       "\r\n\r\nWindows does not let Quorl read this process's start time or path, so only its file "
                       "name in the process list tells it apart from another program that may have taken its ID since "
                       "the list was read.");
        if (name.expect)
            name.expect(boxes[1], window, name.text);
        EXPECT_EQ(name.listedAfter, Listed(kListeningPort));
    }
}

TEST_F(CommandsTest, KillEndsALiveListenerWithExitCodeDeadAndItsRowsVanishAtTheRefresh)
{
    ChildProcess child;
    const WORD port = ServeLiveListener(child);
    ASSERT_NE(0, port);
    OpenWindow();
    MakeCurrent(port);
    MessageBoxWatcher watcher{IDYES};
    Command(CMD_KILL_PROCESS);
    const auto& boxes = watcher.Finish();
    ASSERT_EQ(1u, boxes.size());
    ExpectQuestion(boxes[0], window, KillQuestion(child.Id(), ChildProcess::PathOf(kListeningChild)));
    DWORD exitCode = 0;
    EXPECT_TRUE(child.WaitForExit(kChildWaitMs, &exitCode));
    EXPECT_EQ(0xDEADu, exitCode);
    EXPECT_FALSE(Listed(port));
    EXPECT_TRUE(Listed(kUdpPort));
}

TEST_F(CommandsTest, CloseAsksWithBothEndpointsAndDeletesOnlyThatEstablishedConnection)
{
    FillSystem();
    const DWORD local = Address(10, 0, 0, 1);
    const DWORD remote = Address(10, 0, 0, 5);
    fakeSystem.plainTcp.push_back({MIB_TCP_STATE_ESTAB, local, kEstablishedPort + 1, remote, 110, 0});
    fakeSystem.plainTcp.push_back({MIB_TCP_STATE_ESTAB, local, kEstablishedPort, Address(10, 0, 0, 6), 110, 0});
    fakeSystem.plainTcp.push_back({MIB_TCP_STATE_ESTAB, local, kEstablishedPort, remote, 111, 0});
    fakeSystem.plainTcp.push_back({MIB_TCP_STATE_TIME_WAIT, local, kEstablishedPort, remote, 110, 0});
    OpenWindow();
    MakeCurrent(kEstablishedPort);
    MessageBoxWatcher watcher({[](HWND box) {
        AddSystemEndpoint(7001);
        MessageBoxWatcher::Press(IDYES)(box);
    }});
    Command(CMD_CLOSE_CONNECTION);
    const auto& boxes = watcher.Finish();
    ASSERT_EQ(1u, boxes.size());
    ExpectQuestion(boxes[0], window, "Close TCP connection?\r\n\r\n10.0.0.1:1049 -> 10.0.0.5:110");
    ASSERT_EQ(1u, fakeSystem.deletedRows.size());
    const MIB_TCPROW& deleted = fakeSystem.deletedRows[0];
    EXPECT_EQ(static_cast<DWORD>(MIB_TCP_STATE_DELETE_TCB), deleted.dwState);
    EXPECT_EQ(local, deleted.dwLocalAddr);
    EXPECT_EQ(htons(kEstablishedPort), deleted.dwLocalPort);
    EXPECT_EQ(remote, deleted.dwRemoteAddr);
    EXPECT_EQ(htons(110), deleted.dwRemotePort);
    EXPECT_TRUE(Listed(7001)) << "no refresh after Yes";
}

// After Yes a close says what stopped it, if anything: nothing when the connection closed, an information box when it
// had gone already (no row matched, or the deletion found none), the want of rights for 5 and 317, the system's words
// and the code for any other refusal; a list refresh follows in every case.
TEST_F(CommandsTest, CloseSaysWhatStoppedItAndRefreshes)
{
    struct CloseCase {
        const char* name;
        DWORD setTcpEntryResult;
        DWORD tableResult;
        bool endsBeforeYes;
        size_t attempts;
        ExpectKind expect;      // the box after the question; none when null
        std::string text;
        bool listedAfter;
    };
    const std::string kNeedsRights = "Closing a connection needs administrator rights. Run Quorl as administrator.";
    const CloseCase cases[] = {
        {"the connection is closed", NO_ERROR, NO_ERROR, false, 1, nullptr, "", false},
        {"the connection ended before the answer", NO_ERROR, NO_ERROR, true, 0, ExpectInformation,
         "The connection has already closed.", false},
        {"the connection ended between the table read and the deletion", ERROR_NOT_FOUND, NO_ERROR, false, 1,
         ExpectInformation, "The connection has already closed.", false},
        {"the system refuses for want of rights", ERROR_ACCESS_DENIED, NO_ERROR, false, 1, ExpectError, kNeedsRights,
         true},
        {"the system refuses with 317, as many versions do", ERROR_MR_MID_NOT_FOUND, NO_ERROR, false, 1, ExpectError,
         kNeedsRights, true},
        {"the system refuses for another reason", ERROR_NOT_SUPPORTED, NO_ERROR, false, 1, ExpectError,
         "Failed to close connection: " + ErrorText(ERROR_NOT_SUPPORTED) + " (error 50)", true},
        {"the table could not be read, so nothing was tried", NO_ERROR, ERROR_INSUFFICIENT_BUFFER, false, 0,
         ExpectError, "The TCP table could not be read: no connection was closed", true},
    };
    OpenWindow();
    WORD newPort = 7100;
    for (const CloseCase& close : cases) {
        SCOPED_TRACE(close.name);
        FillSystem();
        fakeSystem.deletedRows.clear();
        fakeSystem.setTcpEntryResult = close.setTcpEntryResult;
        fakeSystem.plainTcpResult = close.tableResult;
        Command(CMD_REFRESH);
        MakeCurrent(kEstablishedPort);
        const WORD appearing = ++newPort;
        MessageBoxWatcher watcher({[&close, appearing](HWND box) {
                                       if (close.endsBeforeYes)
                                           EndEstablishedConnection();
                                       AddSystemEndpoint(appearing);
                                       MessageBoxWatcher::Press(IDYES)(box);
                                   },
                                   MessageBoxWatcher::Press(IDOK)});
        Command(CMD_CLOSE_CONNECTION);
        const auto& boxes = watcher.Finish();
        ASSERT_EQ(close.expect ? 2u : 1u, boxes.size());
        ExpectQuestion(boxes[0], window, "Close TCP connection?\r\n\r\n10.0.0.1:1049 -> 10.0.0.5:110");
        if (close.expect)
            close.expect(boxes[1], window, close.text);
        EXPECT_EQ(close.attempts, fakeSystem.deletedRows.size());
        EXPECT_TRUE(Listed(appearing)) << "no refresh after Yes";
        EXPECT_EQ(close.listedAfter, Listed(kEstablishedPort));
    }
}

namespace {
// Where the current row is when a command that does not apply arrives: on the row of a port, none after a click
// below the rows, none in an empty list, or none after a refresh that no longer lists the record of the row of a port.
enum class Current { RowOfPort, BelowRows, EmptyList, Vanished };

struct InapplicableCase {
    const char* name;
    UINT command;
    bool plainTables;
    Current current;
    WORD port;
};

const InapplicableCase kInapplicableCases[] = {
    {"KillOnARowWithoutOwner", CMD_KILL_PROCESS, true, Current::RowOfPort, kEstablishedPort},
    {"KillWithNoCurrentRow", CMD_KILL_PROCESS, false, Current::BelowRows, 0},
    {"KillOnAnEmptyList", CMD_KILL_PROCESS, false, Current::EmptyList, 0},
    {"CloseOnAListener", CMD_CLOSE_CONNECTION, false, Current::RowOfPort, kListeningPort},
    {"CloseOnAUdpRow", CMD_CLOSE_CONNECTION, false, Current::RowOfPort, kUdpPort},
    {"CloseOnAnEstablishedIpv6Connection", CMD_CLOSE_CONNECTION, false, Current::RowOfPort, kIpv6Port},
    {"CloseWithNoCurrentRow", CMD_CLOSE_CONNECTION, false, Current::BelowRows, 0},
    {"PropertiesOnARowWithoutOwner", CMD_PROPERTIES, true, Current::RowOfPort, kEstablishedPort},
    {"PropertiesWithNoCurrentRow", CMD_PROPERTIES, false, Current::BelowRows, 0},
    {"PropertiesOfTheIdleProcess", CMD_PROPERTIES, false, Current::RowOfPort, kIdleProcessPort},
    {"PropertiesOfTheSystem", CMD_PROPERTIES, false, Current::RowOfPort, kSystemPort},
    {"PropertiesOfANameWithoutFolder", CMD_PROPERTIES, false, Current::RowOfPort, kServicePort},
    {"KillAfterTheCurrentRecordVanished", CMD_KILL_PROCESS, false, Current::Vanished, kUdpPort},
    {"CloseAfterTheCurrentRecordVanished", CMD_CLOSE_CONNECTION, false, Current::Vanished, kUdpPort},
    {"PropertiesAfterTheCurrentRecordVanished", CMD_PROPERTIES, false, Current::Vanished, kUdpPort},
};

void PrintTo(const InapplicableCase& inapplicable, std::ostream* out)
{
    *out << inapplicable.name;
}
}

class InapplicableCommandTest : public CommandsTest, public ::testing::WithParamInterface<InapplicableCase> {};

TEST_P(InapplicableCommandTest, AsksNothingShowsNothingAndChangesNothing)
{
    const InapplicableCase& inapplicable = GetParam();
    if (inapplicable.current != Current::EmptyList)
        FillSystem();
    if (inapplicable.plainTables)
        UnbindOwnerFunctions();
    OpenWindow();
    if (inapplicable.current == Current::RowOfPort || inapplicable.current == Current::Vanished)
        MakeCurrent(inapplicable.port);
    if (inapplicable.current == Current::Vanished) {
        EndUdpEndpoint();
        RefreshPastVanished();
        ASSERT_EQ(-1, SelectedRow());
        ASSERT_EQ(-1, app.connectionList.CurrentItem());
    }
    if (inapplicable.current == Current::BelowRows) {
        ClickBelowRows();
        ASSERT_EQ(-1, app.connectionList.CurrentItem());
    }
    std::string before = ListSnapshot();
    int shownWindows = ShownWindowCount();
    AddSystemEndpoint(7200);
    MessageBoxWatcher watcher;
    Command(inapplicable.command);
    EXPECT_TRUE(watcher.Finish().empty());
    EXPECT_EQ(before, ListSnapshot());
    EXPECT_EQ(shownWindows, ShownWindowCount());
    EXPECT_TRUE(fakeSystem.deletedRows.empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, InapplicableCommandTest, ::testing::ValuesIn(kInapplicableCases),
                         [](const ::testing::TestParamInfo<InapplicableCase>& info) { return info.param.name; });

TEST_F(CommandsTest, AfterAHeaderClickSortsTheListCopyLineAndKillTakeTheHighlightedRow)
{
    struct SortCase {
        const char* name;
        WORD port;    // the row clicked
        int column;   // the header clicked
        std::string line;
        std::string answer;  // what Kill says about the row's process
    };
    // Listed by local port, ascending: 53, 139, 445. The header click turns its column's direction round.
    const SortCase cases[] = {
        {"the bottom row rises to the top by Local Port, descending", kIdleProcessPort, 3,
         "System Idle Process TCP  0.0.0.0         445    0.0.0.0         0      0     Listening\r\n",
         "Cannot terminate process ID 0: it belongs to the system"},
        {"the top row sinks by PID, ascending", kUdpPort, 6,
         "System UDP  127.0.0.1       53     0.0.0.0         0      4     \r\n",
         "Cannot terminate process ID 4: it belongs to the system"},
    };
    fakeSystem.ownerTcp = {
        {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), kSystemPort, Address(0, 0, 0, 0), 0, 4},
        {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), kIdleProcessPort, Address(0, 0, 0, 0), 0, 0},
    };
    fakeSystem.ownerUdp = {{Address(127, 0, 0, 1), kUdpPort, 4}};
    OpenWindow();
    for (const SortCase& sort : cases) {
        SCOPED_TRACE(sort.name);
        app.sortColumn = 3;
        app.connectionList.SetSortAscending(3, 1);
        app.connectionList.SetSortAscending(6, 0);
        RefreshAfresh();
        ClickRow(RowOfLocalPort(sort.port));
        const int before = SelectedRow();
        ASSERT_EQ(before, app.connectionList.CurrentItem());
        ClickColumnHeader(sort.column);
        const int highlighted = SelectedRow();
        ASSERT_NE(before, highlighted) << "the sort is to move the clicked row";
        ASSERT_EQ(std::to_string(sort.port), CellText(highlighted, 3));
        EXPECT_EQ(highlighted, app.connectionList.CurrentItem());
        ASSERT_TRUE(TestClipboard::Put(window, "before"));
        Command(CMD_COPY_LINE);
        EXPECT_EQ(sort.line, TestClipboard::Read().text);
        MessageBoxWatcher watcher{IDOK};
        Command(CMD_KILL_PROCESS);
        const auto& boxes = watcher.Finish();
        ASSERT_EQ(1u, boxes.size());
        ExpectError(boxes[0], window, sort.answer);
    }
}

TEST_F(CommandsTest, OnlyTheLowWordSelectsACommandAndEveryIdentifierIsAnsweredOne)
{
    struct IdentifierCase {
        const char* name;
        WPARAM wParam;
        bool refreshes;
    };
    static const IdentifierCase kCases[] = {
        {"Esc's IDCANCEL", IDCANCEL, false},
        {"identifier 0", 0, false},
        {"just below the toggles", CMD_SHOW_TCP - 1, false},
        {"just above the copies", CMD_COPY_ALL + 1, false},
        {"no command's identifier", 999, false},
        {"refresh's identifier in the high word only", MAKEWPARAM(999, CMD_REFRESH), false},
        {"refresh with a notification code", MAKEWPARAM(CMD_REFRESH, 1), true},
    };
    FillSystem();
    OpenWindow();
    WORD newPort = 7300;
    for (const IdentifierCase& identifier : kCases) {
        SCOPED_TRACE(identifier.name);
        const WORD appearing = ++newPort;
        AddSystemEndpoint(appearing);
        MessageBoxWatcher watcher;
        EXPECT_EQ(1, MainDialogProc(window, WM_COMMAND, identifier.wParam, 0));
        Pump();
        EXPECT_TRUE(watcher.Finish().empty());
        EXPECT_EQ(identifier.refreshes, Listed(appearing));
        EXPECT_TRUE(IsWindowVisible(window));
    }
}

TEST_F(CommandsTest, DoubleClickPostsPropertiesWhichDoesNothingForARowWithoutOwner)
{
    FillSystem();
    UnbindOwnerFunctions();
    OpenWindow();
    DoubleClickRow(1);
    MSG posted = {};
    ASSERT_TRUE(PeekMessageA(&posted, window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(static_cast<WPARAM>(CMD_PROPERTIES), posted.wParam);
    EXPECT_EQ(reinterpret_cast<LPARAM>(window), posted.lParam);
    EXPECT_EQ(1, app.connectionList.CurrentItem());
    std::string before = ListSnapshot();
    int shownWindows = ShownWindowCount();
    MessageBoxWatcher watcher;
    DispatchMessageA(&posted);
    Pump();
    EXPECT_TRUE(watcher.Finish().empty());
    EXPECT_EQ(before, ListSnapshot());
    EXPECT_EQ(shownWindows, ShownWindowCount());
}
