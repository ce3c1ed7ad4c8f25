// Copy line and Copy of the real main window: the clipboard's text byte for byte, and a clipboard left alone.
#include "MainWindowFixture.h"
#include "ChildProcess.h"
#include "FakeServiceManager.h"
#include "TestClipboard.h"
#include "res/resource.h"

namespace {
// The largest DWORD stands for "no owner": the copied line has a dash in place of the ID.
const DWORD kNoOwner = 0xFFFFFFFF;
// Six digits, one more than the PID field's usual five, so it also serves the widening cases.
const DWORD kAbsentProcess = 123456;    // in no snapshot, so its rows have an empty name

const FakeTcpRow kSystemListener = {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), 135, Address(0, 0, 0, 0), 0, 4};
// Process 0 is listed as "System Idle Process", whose 19 characters set the name width wherever
// this row is copied with others.
const FakeTcpRow kIdleListener = {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), 445, Address(0, 0, 0, 0), 0, 0};
const FakeTcpRow kOwnerless = {MIB_TCP_STATE_ESTAB, Address(10, 0, 0, 1), 1050, Address(10, 0, 0, 5), 110, kNoOwner};
const FakeTcpRow kSixDigitListener = {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), 136, Address(0, 0, 0, 0), 0,
                                      kAbsentProcess};
// One below kNoOwner, so it is the largest ID still written in digits, and all ten of them.
const FakeTcpRow kTenDigitListener = {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), 137, Address(0, 0, 0, 0), 0,
                                      4294967294u};
// The largest ID that fits the usual five-character field, just short of widening it.
const FakeTcpRow kFiveDigitListener = {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), 138, Address(0, 0, 0, 0), 0, 99999};
const FakeUdpRow kSystemUdp = {Address(127, 0, 0, 1), 53, 4};

// Holds the clipboard open from a second thread, as another program would, while it lives.
class ClipboardHolder {
public:
    // With hold false no thread is made and the object does nothing, so a test can use the same
    // scope for held and free cases.
    explicit ClipboardHolder(bool hold)
    {
        if (!hold)
            return;
        opened = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread = CreateThread(nullptr, 0, Hold, this, 0, nullptr);
        // The thread sets this event after its attempt, so the holding flag is settled before it
        // is read here.
        WaitForSingleObject(opened, kHoldWaitMs);
        EXPECT_TRUE(holding);
    }
    ~ClipboardHolder()
    {
        if (!thread)
            return;
        // The thread works on this object's members, so it is released and waited for before the
        // handles are closed and the object goes.
        SetEvent(release);
        WaitForSingleObject(thread, kHoldWaitMs);
        CloseHandle(thread);
        CloseHandle(release);
        CloseHandle(opened);
    }

private:
    static DWORD WINAPI Hold(void* self)
    {
        ClipboardHolder& holder = *static_cast<ClipboardHolder*>(self);
        // The clipboard belongs to the thread that opened it, so this same thread must close it
        // below.
        holder.holding = OpenClipboard(nullptr) != FALSE;
        SetEvent(holder.opened);
        // The wait is bounded, so the clipboard is given up after ten seconds even if no release
        // comes.
        WaitForSingleObject(holder.release, kHoldWaitMs);
        if (holder.holding)
            CloseClipboard();
        return 0;
    }

    static const DWORD kHoldWaitMs = 10000;
    HANDLE opened = nullptr;
    HANDLE release = nullptr;
    HANDLE thread = nullptr;
    bool holding = false;
};

// Which row is current when the copy command arrives: the top row, the row of a port, none after a click below the
// rows, or none after a refresh that no longer lists the current row's record.
enum class Current { TopRow, RowOfPort, BelowRows, Vanished };

// One copy command on one set of tables. The last three members have defaults, so cases with
// neither IPv6 rows nor services leave them out.
struct ExportCase {
    const char* name;
    UINT command;
    std::vector<FakeTcpRow> tcp;
    std::vector<FakeUdpRow> udp;
    Current current;
    // Read only with Current::RowOfPort; the other cases give 0.
    WORD port;
    // Fields are the name, type (4 characters), local address (15), local port (6), remote address
    // (15), remote port (6), PID (5) and state, with one space between them. The numbers are least
    // widths: a longer value widens its field, for every line of a full copy. Services, where
    // copied, follow the state after a space.
    std::string expected;
    std::vector<FakeTcp6Row> tcp6 = {};
    std::vector<FakeUdp6Row> udp6 = {};
    std::vector<FakeService> services = {};
};

// The remote address has two zero runs of equal length, and the expected text shortens the first:
// 2001:db8::1:0:0:1. At 17 characters it widens the remote field from 15, while fe80::1%12 still
// fits the local one.
const FakeTcp6Row kLinkLocalConnection = {MIB_TCP_STATE_ESTAB, "fe80::1%12", 1050, "2001:db8:0:0:1:0:0:1", 443, 4};
// Eight groups of four digits and seven colons make 39 characters, the longest plain IPv6 text.
// The remote address has 16, one more than the usual field.
const FakeTcp6Row kLongestConnection = {MIB_TCP_STATE_ESTAB, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 1051,
                                        "::ffff:192.0.2.1", 443, 4};
const FakeUdp6Row kSystemUdp6 = {"::", 5353, 4};

// Rows are listed by local port, ascending.
const ExportCase kExportCases[] = {
    {"CopyLineTakesTheCurrentRowItsNameFollowedByOneSpace", CMD_COPY_LINE,
     {kSystemListener, kIdleListener}, {}, Current::RowOfPort, 445,
     "System Idle Process TCP  0.0.0.0         445    0.0.0.0         0      0     Listening\r\n"},
    {"CopyLineRightAfterStartUpTakesTheTopRow", CMD_COPY_LINE,
     {kSystemListener, kIdleListener}, {}, Current::TopRow, 0,
     "System TCP  0.0.0.0         135    0.0.0.0         0      4     Listening\r\n"},
    {"CopyPadsEveryNameToTheLongestAndAUdpLineEndsInASpace", CMD_COPY_ALL,
     {kSystemListener, kIdleListener}, {kSystemUdp}, Current::TopRow, 0,
     "System              UDP  127.0.0.1       53     0.0.0.0         0      4     \r\n"
     "System              TCP  0.0.0.0         135    0.0.0.0         0      4     Listening\r\n"
     "System Idle Process TCP  0.0.0.0         445    0.0.0.0         0      0     Listening\r\n"},
    {"ARowWithoutOwnerHasAPaddedEmptyNameAndADashForItsId", CMD_COPY_ALL,
     {kSystemListener, kOwnerless}, {}, Current::TopRow, 0,
     "System TCP  0.0.0.0         135    0.0.0.0         0      4     Listening\r\n"
     "       TCP  10.0.0.1        1050   10.0.0.5        110    -     Established\r\n"},
    {"ASixDigitIdWidensThePidFieldOfEveryLine", CMD_COPY_ALL,
     {kSystemListener, kSixDigitListener}, {}, Current::TopRow, 0,
     "System TCP  0.0.0.0         135    0.0.0.0         0      4      Listening\r\n"
     "       TCP  0.0.0.0         136    0.0.0.0         0      123456 Listening\r\n"},
    {"ATenDigitIdWidensThePidFieldOfEveryLineToTen", CMD_COPY_ALL,
     {kSystemListener, kSixDigitListener, kTenDigitListener}, {kSystemUdp}, Current::TopRow, 0,
     "System UDP  127.0.0.1       53     0.0.0.0         0      4          \r\n"
     "System TCP  0.0.0.0         135    0.0.0.0         0      4          Listening\r\n"
     "       TCP  0.0.0.0         136    0.0.0.0         0      123456     Listening\r\n"
     "       TCP  0.0.0.0         137    0.0.0.0         0      4294967294 Listening\r\n"},
    {"AFiveDigitIdKeepsThePidFieldAtFive", CMD_COPY_ALL,
     {kSystemListener, kFiveDigitListener}, {}, Current::TopRow, 0,
     "System TCP  0.0.0.0         135    0.0.0.0         0      4     Listening\r\n"
     "       TCP  0.0.0.0         138    0.0.0.0         0      99999 Listening\r\n"},
    {"CopyLineOfAShortIdKeepsFiveWhateverTheOtherRowsIds", CMD_COPY_LINE,
     {kSystemListener, kTenDigitListener}, {}, Current::RowOfPort, 135,
     "System TCP  0.0.0.0         135    0.0.0.0         0      4     Listening\r\n"},
    {"CopyLineOfATenDigitIdWidensItsOwnField", CMD_COPY_LINE,
     {kSystemListener, kTenDigitListener}, {}, Current::RowOfPort, 137,
     " TCP  0.0.0.0         137    0.0.0.0         0      4294967294 Listening\r\n"},
    {"AnIpv6RowWidensTheTypeAndAddressFieldsOfEveryLineSoTheColumnsLineUp", CMD_COPY_ALL,
     {kSystemListener}, {}, Current::TopRow, 0,
     "System TCP   0.0.0.0         135    0.0.0.0           0      4     Listening\r\n"
     "System TCPv6 fe80::1%12      1050   2001:db8::1:0:0:1 443    4     Established\r\n"
     "System UDPv6 ::              5353   ::                0      4     \r\n",
     {kLinkLocalConnection}, {kSystemUdp6}},
    {"CopyLineOfTheLongestIpv6AddressFitsItWhole", CMD_COPY_LINE,
     {kSystemListener}, {}, Current::RowOfPort, 1051,
     "System TCPv6 ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff 1051   ::ffff:192.0.2.1 443    4     Established\r\n",
     {kLongestConnection}},
    {"ServicesFollowTheStatePaddedToItsLongestWhereSomeRowOfTheCopyHostsOne", CMD_COPY_ALL,
     {kSystemListener, kIdleListener}, {kSystemUdp}, Current::TopRow, 0,
     "System              UDP  127.0.0.1       53     0.0.0.0         0      4               Dnscache, NlaSvc\r\n"
     "System              TCP  0.0.0.0         135    0.0.0.0         0      4     Listening Dnscache, NlaSvc\r\n"
     "System Idle Process TCP  0.0.0.0         445    0.0.0.0         0      0     Listening \r\n",
     {}, {}, {{4, L"NlaSvc"}, {4, L"Dnscache"}}},
    {"CopyLineOfARowWithoutServicesIsAsItWasWhereOtherRowsHostSome", CMD_COPY_LINE,
     {kSystemListener, kIdleListener}, {}, Current::RowOfPort, 445,
     "System Idle Process TCP  0.0.0.0         445    0.0.0.0         0      0     Listening\r\n",
     {}, {}, {{4, L"Dnscache"}}},
    {"CopyLineOfAHostingRowEndsInItsServices", CMD_COPY_LINE,
     {kSystemListener, kIdleListener}, {}, Current::RowOfPort, 135,
     "System TCP  0.0.0.0         135    0.0.0.0         0      4     Listening Dnscache\r\n",
     {}, {}, {{4, L"Dnscache"}}},
};

// GoogleTest finds this by the argument's type and prints the case's name instead of its raw
// bytes.
void PrintTo(const ExportCase& copy, std::ostream* out)
{
    *out << copy.name;
}
}

class ClipboardExportTest : public MainWindowTest {
protected:
    // Lists the rows by local port, ascending, so that every test knows their order.
    void OpenSortedByPort()
    {
        // Column 3 is the local port. The order is set before the window opens, so the first
        // listing already follows it.
        app.sortColumn = 3;
        app.connectionList.SetSortAscending(3, 1);
        OpenWindow();
    }

    // Gives a listed row's record an owner, as a refresh would on a system that runs that process.
    void SetOwner(WORD localPort, DWORD processId, const char* name)
    {
        // The row's item parameter leads to its record, which is changed in place. The row must
        // therefore be listed, so call this after the window is open.
        ConnectionRecord* record = app.connections.At(RowParam(RowOfLocalPort(localPort)));
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(nullptr, record);
        record->processId = processId;
        lstrcpynA(record->processName, name, MAX_PATH);
    }
};

class ClipboardLinesTest : public ClipboardExportTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ClipboardLinesTest, HoldTheRowsAsFixedWidthText)
{
    const ExportCase& copy = GetParam();
    // The tables and services are filled before the window opens, because the rows come from them.
    fakeSystem.ownerTcp = copy.tcp;
    fakeSystem.ownerUdp = copy.udp;
    fakeSystem.ownerTcp6 = copy.tcp6;
    fakeSystem.ownerUdp6 = copy.udp6;
    fakeServices.services = copy.services;
    OpenSortedByPort();
    // A TopRow case selects nothing, so it also checks which row is current straight after
    // start-up.
    if (copy.current == Current::RowOfPort)
        SelectRow(RowOfLocalPort(copy.port));
    if (copy.current == Current::BelowRows)
        ClickBelowRows();
    // Known text goes in first, so a copy that did nothing shows up as "before" and not as an
    // earlier case's matching text.
    ASSERT_TRUE(TestClipboard::Put(window, "before"));
    Command(copy.command);
    TestClipboard::Content copied = TestClipboard::Read();
    EXPECT_EQ(copy.expected, copied.text);
    // The block needs one byte more than the text for its NUL. It may be larger, since the system
    // can round an allocation up, and then the rest must be zero.
    EXPECT_GE(copied.blockSize, copy.expected.size() + 1);
    EXPECT_TRUE(copied.zeroTail);
}

// The case name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(ClipboardExport, ClipboardLinesTest, ::testing::ValuesIn(kExportCases),
                         [](const ::testing::TestParamInfo<ExportCase>& info) { return info.param.name; });

TEST_F(ClipboardExportTest, WorkedExampleOfTwoLinesFillsABlockOf163Bytes)
{
    // The absent process leaves both names empty, and SetOwner then supplies the example's names
    // and IDs. That also removes the six-digit IDs, so the PID field is back to five.
    fakeSystem.ownerTcp = {
        {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), 135, Address(0, 0, 0, 0), 0, kAbsentProcess},
        {MIB_TCP_STATE_ESTAB, Address(192, 168, 1, 20), 1049, Address(10, 0, 0, 5), 110, kAbsentProcess},
    };
    OpenSortedByPort();
    SetOwner(135, 868, "svchost.exe");
    SetOwner(1049, 2412, "mail.exe");
    Command(CMD_COPY_ALL);
    TestClipboard::Content copied = TestClipboard::Read();
    const std::string first = "svchost.exe TCP  0.0.0.0         135    0.0.0.0         0      868   Listening\r\n";
    const std::string second = "mail.exe    TCP  192.168.1.20    1049   10.0.0.5        110    2412  Established\r\n";
    // Name 11, type 4, address 15, port 6, address 15, port 6, PID 5 and "Listening" 9 make 71;
    // seven spaces and CR LF bring it to 80. "Established" is two longer, hence 82 below.
    ASSERT_EQ(80u, first.size());
    ASSERT_EQ(82u, second.size());
    EXPECT_EQ(first + second, copied.text);
    // 80 + 82 characters and the closing NUL.
    EXPECT_GE(copied.blockSize, 163u);
    EXPECT_TRUE(copied.zeroTail);
}

TEST_F(ClipboardExportTest, CopiesLeaveTheClipboardAsItWasWithNothingToCopyOrTheClipboardHeld)
{
    struct KeptCase {
        const char* name;
        UINT command;
        std::vector<FakeTcpRow> tcp;
        Current current;
        bool heldElsewhere;
    };
    const KeptCase cases[] = {
        {"copy of an empty list", CMD_COPY_ALL, {}, Current::TopRow, false},
        {"copy line of an empty list", CMD_COPY_LINE, {}, Current::TopRow, false},
        {"copy line with no row current", CMD_COPY_LINE, {kSystemListener, kIdleListener}, Current::BelowRows, false},
        {"copy line after the current row's record vanished", CMD_COPY_LINE, {kSystemListener, kIdleListener},
         Current::Vanished, false},
        {"a clipboard that another holds open", CMD_COPY_ALL, {kSystemListener, kIdleListener}, Current::TopRow, true},
    };
    // One window serves all the cases; each then puts its own table in place and refreshes.
    OpenSortedByPort();
    for (const KeptCase& kept : cases) {
        SCOPED_TRACE(kept.name);
        fakeSystem.ownerTcp = kept.tcp;
        RefreshAfresh();
        // No UDP endpoints are set in this test, so the TCP rows are all there is to count.
        ASSERT_EQ(kept.tcp.size(), static_cast<size_t>(RowCount()));
        if (kept.current == Current::BelowRows)
            ClickBelowRows();
        if (kept.current == Current::Vanished) {
            // Record 1 is the second TCP row, the very one that pop_back takes out of the table,
            // so the refresh loses the current row's record and one row stays.
            SelectRow(RowOfRecord(1));
            fakeSystem.ownerTcp.pop_back();
            RefreshPastVanished();
            ASSERT_EQ(1, RowCount());
        }
        // Must come before the holder, which would keep this call from opening the clipboard as
        // well.
        ASSERT_TRUE(TestClipboard::Put(window, "kept as it was"));
        {
            // The inner scope ends the hold before the clipboard is read back; otherwise Read
            // could not open it.
            ClipboardHolder holder(kept.heldElsewhere);
            Command(kept.command);
        }
        EXPECT_EQ("kept as it was", TestClipboard::Read().text);
    }
}

TEST_F(ClipboardExportTest, WithFullPathsTheNameWidthIsTheLongestPath)
{
    const std::string ownId = std::to_string(GetCurrentProcessId());
    // The expected text pads the ID to five characters, and a longer one would make the count of
    // spaces below wrap round.
    ASSERT_LE(ownId.size(), 5u);
    fakeSystem.ownerTcp = {kSystemListener};
    // The test's own process is used because it really runs, so its full path can be found and is
    // known here.
    fakeSystem.ownerTcp.push_back({MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), 139, Address(0, 0, 0, 0), 0,
                                   GetCurrentProcessId()});
    OpenSortedByPort();
    Command(CMD_SHOW_PATH);
    Command(CMD_COPY_ALL);
    const std::string path = ChildProcess::TestExecutablePath();
    // "System" has 6 characters, so with a path of 40 it is followed by 34 spaces, and then by the
    // one that separates the fields.
    EXPECT_EQ("System" + std::string(path.size() - 6, ' ') +
                  " TCP  0.0.0.0         135    0.0.0.0         0      4     Listening\r\n" + path +
                  " TCP  0.0.0.0         139    0.0.0.0         0      " + ownId +
                  std::string(5 - ownId.size(), ' ') + " Listening\r\n",
              TestClipboard::Read().text);
}
