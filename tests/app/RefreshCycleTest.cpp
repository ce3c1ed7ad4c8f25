// The refresh cycle in the real window: record order, toggles, fallback tables, owner names, row images, reselection.
#include "MainWindowFixture.h"
#include "ChildProcess.h"
#include "res/resource.h"

namespace {
// Adds nothing to the window fixture but a suite name of its own and a base from which the
// reselection tests derive.
class RefreshCycleTest : public MainWindowTest {
};

// Parentheses and braces differ here: Texts(3, "-") is three equal cells, Texts{"UDP", "TCP"}
// lists the cells one by one.
typedef std::vector<std::string> Texts;

// The processId a record holds when its row came from a table without owners; the list shows it as
// "-".
const DWORD kNoOwner = 0xFFFFFFFF;

// Both ends are on loopback and the remote port is fixed, so rows made here differ only in local
// port, state and owner, which is what the tests compare.
FakeTcpRow Tcp(WORD localPort, DWORD state, DWORD processId)
{
    return {state, Address(127, 0, 0, 1), localPort, Address(127, 0, 0, 1), 80, processId};
}

// UDP rows have no state and no remote end, and these listen on every local address.
FakeUdpRow Udp(WORD localPort, DWORD processId)
{
    return {Address(0, 0, 0, 0), localPort, processId};
}

// The tests name their own process as an owner because it surely runs and its file name,
// app_tests.exe, is known; this is its PID as the list prints it.
std::string OwnId()
{
    return std::to_string(GetCurrentProcessId());
}

// The main window's caption with the notices given between the title and the author.
std::string CaptionWith(const std::string& notices)
{
    // Each notice brings its own leading "  --  ", so an empty text yields the plain caption and
    // several notices can simply be put one after another.
    return "Quorl 1.00" + notices + "  --  " + QUORL_AUTHOR + "  --  " + QUORL_WEB_ADDRESS;
}

std::string Caption(HWND window)
{
    char caption[512] = "";
    GetWindowTextA(window, caption, sizeof(caption));
    return caption;
}
}

// Keeps two orders apart: the record index, set by the order in which tables are read, and the
// row, set by sorting on the protocol column in descending order. Port 445 is record 2 but row 3,
// and port 5353 is record 5 but row 0.
TEST_F(RefreshCycleTest, FirstRefreshIndexesTcpRecordsFirstShowsUdpRowsFirstAndSelectsRowZero)
{
    DWORD self = GetCurrentProcessId();
    fakeSystem.ownerTcp = {Tcp(135, MIB_TCP_STATE_LISTEN, 4), Tcp(49200, MIB_TCP_STATE_ESTAB, self)};
    fakeSystem.ownerTcp6 = {{MIB_TCP_STATE_LISTEN, "::", 445, "::", 0, 4}};
    fakeSystem.ownerUdp = {Udp(500, 4), Udp(53, self)};
    fakeSystem.ownerUdp6 = {{"::1", 5353, self}};
    OpenWindow();
    ASSERT_EQ(6, RowCount());
    EXPECT_EQ((Texts{"UDPv6", "UDP", "UDP", "TCPv6", "TCP", "TCP"}), ColumnTexts(1));
    // Records are numbered in arrival order: the TCP tables, IPv4 then IPv6, then the UDP ones, each in its own order.
    static const char* const kPortOfRecord[] = {"135", "49200", "445", "500", "53", "5353"};
    // Goes from record to row through RowOfRecord, so the numbering is checked whatever place the
    // sort gave each record.
    for (LPARAM index = 0; index < 6; ++index)
        EXPECT_EQ(kPortOfRecord[index], CellText(RowOfRecord(index), 3)) << "record " << index;
    EXPECT_EQ(0, SelectedRow());
    EXPECT_EQ(1, app.sortColumn);
}

// The steps build on each other: both protocols start shown, and each command flips one flag of
// the state the previous step left. Reordering the steps would change what every later one
// expects.
TEST_F(RefreshCycleTest, EachToggleRefreshesUnderTheNewFlagAndBothOffLeaveNothingSelected)
{
    struct Step { UINT command; int showTcp; int showUdp; Texts types; };
    static const Step kSteps[] = {
        {CMD_SHOW_TCP, 0, 1, {"UDPv6", "UDP"}},
        {CMD_SHOW_UDP, 0, 0, {}},
        {CMD_SHOW_TCP, 1, 0, {"TCPv6", "TCP", "TCP"}},
        {CMD_SHOW_UDP, 1, 1, {"UDPv6", "UDP", "TCPv6", "TCP", "TCP"}},
    };
    fakeSystem.ownerTcp = {Tcp(135, MIB_TCP_STATE_LISTEN, 4), Tcp(445, MIB_TCP_STATE_LISTEN, 4)};
    fakeSystem.ownerTcp6 = {{MIB_TCP_STATE_LISTEN, "::", 135, "::", 0, 4}};
    fakeSystem.ownerUdp = {Udp(500, 4)};
    fakeSystem.ownerUdp6 = {{"::", 500, 4}};
    OpenWindow();
    for (const Step& step : kSteps) {
        SCOPED_TRACE(testing::Message() << "after command " << step.command);
        Command(step.command);
        EXPECT_EQ(step.showTcp, app.showTcp);
        EXPECT_EQ(step.showUdp, app.showUdp);
        EXPECT_EQ(step.types, ColumnTexts(1));
        // Counts the records too, so a protocol switched off must be left out of the collected
        // data and not merely out of the list.
        EXPECT_EQ(static_cast<int>(step.types.size()), app.connections.count);
        if (step.types.empty()) {
            EXPECT_EQ(-1, SelectedRow());
        }
    }
}

TEST_F(RefreshCycleTest, PathToggleTurnsEveryProcessNameIntoItsFullPathAndBack)
{
    // Listed below as a running process but given no name anywhere, so its name cell must stay
    // empty while its PID is still shown.
    const DWORD unnamed = 0x7FFFFFF0;
    const DWORD service = 0x7FFFFFF4;  // a process that cannot be opened, named by the system's process list
    fakeSystem.processIds.push_back(unnamed);
    fakeSystem.processIds.push_back(service);
    // Only the service gets a name here. As that is a bare file name with no path behind it, it
    // must read the same with full paths on or off, just as "System" does.
    fakeSystem.processNames = {{service, "svchost.exe"}};
    fakeSystem.ownerTcp = {Tcp(49200, MIB_TCP_STATE_ESTAB, GetCurrentProcessId()), Tcp(139, MIB_TCP_STATE_LISTEN, 4),
                           Tcp(8080, MIB_TCP_STATE_LISTEN, unnamed), Tcp(135, MIB_TCP_STATE_LISTEN, service)};
    struct Step { int showFullPath; Texts namesByRecord; };
    const Step steps[] = {
        {0, {"app_tests.exe", "System", "", "svchost.exe"}},
        {1, {ChildProcess::TestExecutablePath(), "System", "", "svchost.exe"}},
        {0, {"app_tests.exe", "System", "", "svchost.exe"}},
    };
    OpenWindow();
    for (const Step& step : steps) {
        // The command flips the flag, so it is sent only when the step wants the other value. The
        // first step already matches the opening state and checks the list without a command.
        if (step.showFullPath != app.showFullPath)
            Command(CMD_SHOW_PATH);
        SCOPED_TRACE(testing::Message() << "showFullPath " << app.showFullPath);
        Texts names;
        // Reads names by record, not by row, so the expected texts can follow the order of
        // ownerTcp above.
        for (LPARAM index = 0; index < 4; ++index)
            names.push_back(CellText(RowOfRecord(index), 0));
        EXPECT_EQ(step.namesByRecord, names);
        EXPECT_EQ(std::to_string(unnamed), CellText(RowOfRecord(2), 6)) << "a nameless owner keeps its PID";
    }
}

// The port tells which table served a row: 1001 and 1002 stand only in the owner tables, 2001 and
// 2002 only in the plain ones. The four cases show that one protocol's fallback does not drag the
// other along.
TEST_F(RefreshCycleTest, AnEmptyOwnerTableFallsBackToThePlainTableOfThatProtocolOnly)
{
    struct Case { const char* name; bool tcpOwned; bool udpOwned; };
    static const Case kCases[] = {
        {"both owner tables filled", true, true},
        {"owner TCP table empty", false, true},
        {"owner UDP table empty", true, false},
        {"both owner tables empty", false, false},
    };
    OpenWindow();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DWORD self = GetCurrentProcessId();
        fakeSystem.ownerTcp = c.tcpOwned ? std::vector<FakeTcpRow>{Tcp(1001, MIB_TCP_STATE_LISTEN, self)}
                                         : std::vector<FakeTcpRow>{};
        fakeSystem.ownerUdp = c.udpOwned ? std::vector<FakeUdpRow>{Udp(1002, self)} : std::vector<FakeUdpRow>{};
        // The plain rows are given this process as owner too, yet must show "-" and no name: a PID
        // in a plain table is not to be used.
        fakeSystem.plainTcp = {Tcp(2001, MIB_TCP_STATE_LISTEN, self)};
        fakeSystem.plainUdp = {Udp(2002, self)};
        // Lists from scratch instead of sending CMD_REFRESH, which keeps a vanished row for one
        // more round; a row of the previous case would then spoil the count of two.
        RefreshAfresh();
        ASSERT_EQ(2, RowCount());
        for (int row = 0; row < 2; ++row) {
            // The sort decides which row is which protocol, so the protocol cell picks the flag
            // that applies. Three characters of the port are enough: "100" for an owner table,
            // "200" for a plain one.
            bool owned = CellText(row, 1) == "TCP" ? c.tcpOwned : c.udpOwned;
            EXPECT_EQ(owned ? "100" : "200", CellText(row, 3).substr(0, 3)) << "row " << row;
            EXPECT_EQ(owned ? OwnId() : "-", CellText(row, 6)) << "row " << row;
            EXPECT_EQ(owned ? "app_tests.exe" : "", CellText(row, 0)) << "row " << row;
        }
    }
}

// A table of either family that cannot be read whole (it fails, or keeps outgrowing every fetch) shows what was read,
// costs no row of the other tables, and the caption says that rows may be missing, or, where the plain table served,
// that their owners are, until a refresh reads it again; a system without IPv6 (as Winsock told at start) reads no IPv6
// table, and nothing is said, while on a system with IPv6 an IPv6 table that says its family is not supported is
// said as any failure.
TEST_F(RefreshCycleTest, ATableNotReadWholeShowsWhatWasReadAndTheCaptionSaysSo)
{
    // Pairs a pointer to one of the fake's result fields with the code it shall answer, so a case
    // names only the tables that go wrong.
    typedef std::vector<std::pair<DWORD FakeSystem::*, DWORD>> Answers;
    struct Case {
        const char* name;
        Answers answers;  // the tables that answer other than NO_ERROR
        Texts ports;      // local ports shown, in the list's order
        Texts pids;
        const char* notice;
        // Stands last with a default, so only the case of a system without IPv6 has to give it.
        int hasIpv6 = 1;
    };
    const std::string own = OwnId();
    const DWORD unsupported = ERROR_NOT_SUPPORTED;
    const DWORD failure = ERROR_GEN_FAILURE;
    const DWORD growing = ERROR_INSUFFICIENT_BUFFER;
    // Ports come in list order, which is UDPv6, UDP, TCPv6, TCP. A failed owner table costs only
    // the owners as long as its plain table answers: 1001 becomes 2001 with "-" for a PID. When
    // both fail, the row disappears and the notice changes from "owners missing" to "table
    // incomplete".
    const Case cases[] = {
        {"every table read", {}, {"3002", "1002", "3001", "1001"}, {own, own, own, own}, ""},
        {"TCP owners still growing: plain rows", {{&FakeSystem::ownerTcpResult, growing}},
         {"3002", "1002", "3001", "2001"}, {own, own, own, "-"}, "  --  TCP owners missing"},
        {"both IPv4 owner tables failing: plain rows",
         {{&FakeSystem::ownerTcpResult, unsupported}, {&FakeSystem::ownerUdpResult, unsupported}},
         {"3002", "2002", "3001", "2001"}, {own, "-", own, "-"}, "  --  TCP owners missing  --  UDP owners missing"},
        {"no TCP table at all", {{&FakeSystem::ownerTcpResult, unsupported}, {&FakeSystem::plainTcpResult, growing}},
         {"3002", "1002", "3001"}, {own, own, own}, "  --  TCP table incomplete"},
        {"no UDP table at all", {{&FakeSystem::ownerUdpResult, unsupported}, {&FakeSystem::plainUdpResult, unsupported}},
         {"3002", "3001", "1001"}, {own, own, own}, "  --  UDP table incomplete"},
        {"TCPv6 owners fail: plain rows", {{&FakeSystem::ownerTcp6Result, failure}},
         {"3002", "1002", "4001", "1001"}, {own, own, "-", own}, "  --  TCPv6 owners missing"},
        {"no UDPv6 table at all", {{&FakeSystem::ownerUdp6Result, failure}, {&FakeSystem::plainUdp6Result, growing}},
         {"1002", "3001", "1001"}, {own, own, own}, "  --  UDPv6 table incomplete"},
        {"every table lost",
         {{&FakeSystem::ownerTcpResult, unsupported}, {&FakeSystem::plainTcpResult, unsupported},
          {&FakeSystem::ownerUdpResult, unsupported}, {&FakeSystem::plainUdpResult, unsupported},
          {&FakeSystem::ownerTcp6Result, failure}, {&FakeSystem::plainTcp6Result, failure},
          {&FakeSystem::ownerUdp6Result, failure}, {&FakeSystem::plainUdp6Result, failure}},
         {}, {}, "  --  TCP table incomplete  --  TCPv6 table incomplete  --  UDP table incomplete  --  UDPv6 table "
         "incomplete"},
        {"a system without IPv6", {}, {"1002", "1001"}, {own, own}, "", 0},
        {"IPv6 tables whose family is not supported, on a system with IPv6",
         {{&FakeSystem::ownerTcp6Result, unsupported}, {&FakeSystem::plainTcp6Result, unsupported},
          {&FakeSystem::ownerUdp6Result, unsupported}, {&FakeSystem::plainUdp6Result, unsupported}},
         {"1002", "1001"}, {own, own}, "  --  TCPv6 table incomplete  --  UDPv6 table incomplete"},
        {"read again", {}, {"3002", "1002", "3001", "1001"}, {own, own, own, own}, ""},
    };
    // Every result field a case may set must be listed here, or its failure would carry over into
    // the cases that follow.
    DWORD FakeSystem::* const kResults[] = {
        &FakeSystem::ownerTcpResult,  &FakeSystem::plainTcpResult,  &FakeSystem::ownerUdpResult,
        &FakeSystem::plainUdpResult,  &FakeSystem::ownerTcp6Result, &FakeSystem::plainTcp6Result,
        &FakeSystem::ownerUdp6Result, &FakeSystem::plainUdp6Result,
    };
    const DWORD self = GetCurrentProcessId();
    // The first digit of a port names its table: 1 owner and 2 plain for IPv4, 3 owner and 4 plain
    // for IPv6. The last digit is 1 for TCP and 2 for UDP, so 4001 can only be a TCPv6 row without
    // its owner.
    fakeSystem.ownerTcp = {Tcp(1001, MIB_TCP_STATE_LISTEN, self)};
    fakeSystem.plainTcp = {Tcp(2001, MIB_TCP_STATE_LISTEN, self)};
    fakeSystem.ownerUdp = {Udp(1002, self)};
    fakeSystem.plainUdp = {Udp(2002, self)};
    fakeSystem.ownerTcp6 = {{MIB_TCP_STATE_LISTEN, "::", 3001, "::", 0, self}};
    fakeSystem.plainTcp6 = {{MIB_TCP_STATE_LISTEN, "::", 4001, "::", 0, self}};
    fakeSystem.ownerUdp6 = {{"::", 3002, self}};
    fakeSystem.plainUdp6 = {{"::", 4002, self}};
    OpenWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's failures before setting this one's. The closing case "read
        // again" relies on it to show that notices disappear once the tables can be read.
        for (DWORD FakeSystem::*result : kResults)
            fakeSystem.*result = NO_ERROR;
        for (const auto& answer : c.answers)
            fakeSystem.*answer.first = answer.second;
        // Set anew for each case because the window is opened only once. The IPv6 tables stay
        // filled throughout, so in the case without IPv6 it is this flag alone that keeps ports
        // 3001 and 3002 out.
        app.collector.hasIpv6 = c.hasIpv6;
        RefreshAfresh();
        EXPECT_EQ(c.ports, ColumnTexts(3));
        EXPECT_EQ(c.pids, ColumnTexts(6));
        // Compares the whole caption, so a notice too many fails as surely as one that is missing.
        EXPECT_EQ(CaptionWith(c.notice), Caption(window));
    }
}

TEST_F(RefreshCycleTest, WithoutOwnerFunctionsEveryRowReadsNoOwnerAndGetsNoImage)
{
    // Done before the window opens, so that the very first refresh already has to do without owner
    // tables.
    UnbindOwnerFunctions();
    fakeSystem.plainTcp = {Tcp(135, MIB_TCP_STATE_LISTEN, 4), Tcp(49200, MIB_TCP_STATE_ESTAB, 4)};
    fakeSystem.plainUdp = {Udp(500, 4)};
    OpenWindow();
    ASSERT_EQ(3, RowCount());
    EXPECT_EQ(Texts(3, "-"), ColumnTexts(6));
    EXPECT_EQ(Texts(3, ""), ColumnTexts(0));
    // Looks at the records behind the cells: they must hold the no-owner value although the plain
    // rows were filled with PID 4.
    for (LPARAM index = 0; index < 3; ++index)
        EXPECT_EQ(kNoOwner, app.connections.At(index)->processId);
    EXPECT_EQ(0, ImageList_GetImageCount(app.rowImages));
    EXPECT_EQ(CaptionWith("  --  TCP owners missing  --  UDP owners missing"), Caption(window));
    Command(CMD_SHOW_UDP);
    EXPECT_EQ(CaptionWith("  --  TCP owners missing"), Caption(window)) << "a protocol not shown says nothing";
}

// The image belongs to the process, not to the row, so two TCP rows and one UDP row of the same
// owner must all point at image 0.
TEST_F(RefreshCycleTest, AProcessWithSeveralEndpointsGetsOneRowEachAndOneSharedImageAfresh)
{
    DWORD self = GetCurrentProcessId();
    fakeSystem.ownerTcp = {Tcp(49200, MIB_TCP_STATE_ESTAB, self), Tcp(49201, MIB_TCP_STATE_ESTAB, self)};
    fakeSystem.ownerUdp = {Udp(5353, self)};
    OpenWindow();
    // The first pass checks the refresh made on opening, the second the one sent at the end of the
    // first. Images left over from the earlier refresh would raise the count to 2 on the second
    // pass.
    for (int refresh = 0; refresh < 2; ++refresh) {
        SCOPED_TRACE(testing::Message() << "refresh " << refresh + 1);
        ASSERT_EQ(3, RowCount());
        EXPECT_EQ(Texts(3, "app_tests.exe"), ColumnTexts(0));
        EXPECT_EQ(1, ImageList_GetImageCount(app.rowImages));
        std::vector<int> images;
        for (int row = 0; row < 3; ++row) {
            LVITEMA item = {};
            item.mask = LVIF_IMAGE;
            item.iItem = row;
            SendMessageA(app.listWindow, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
            images.push_back(item.iImage);
        }
        EXPECT_EQ((std::vector<int>{0, 0, 0}), images);
        Command(CMD_REFRESH);
    }
}

namespace {
// A row as the reselection tests name it: its protocol, local port and PID as the list shows them.
struct RowKey {
    const char* protocol;
    WORD port;
    DWORD processId;
};

// What the tables hold before and after a refresh, the row made current before it, and the row highlighted after
// it (a null protocol for none).
struct ReselectCase {
    const char* name;
    std::vector<FakeTcpRow> tcpBefore;
    std::vector<FakeUdpRow> udpBefore;
    RowKey current;
    std::vector<FakeTcpRow> tcpAfter;
    std::vector<FakeUdpRow> udpAfter;
    RowKey expected;
    // The IPv6 tables come last with empty defaults, so cases that concern IPv4 alone can leave
    // them out.
    std::vector<FakeTcp6Row> tcp6Before = {};
    std::vector<FakeTcp6Row> tcp6After = {};
};
}

class ReselectionTest : public RefreshCycleTest {
protected:
    // Finds the first row with this key, or -1. The key leaves out the address, so "fe80::1%12"
    // and "fe80::1%13" with equal port and PID look alike to it; elsewhere a table must not hold
    // two rows with the same three values.
    int RowOf(const RowKey& key) const
    {
        for (int row = 0; row < RowCount(); ++row) {
            if (CellText(row, 1) == key.protocol && CellText(row, 3) == std::to_string(key.port)
                && CellText(row, 6) == std::to_string(key.processId))
                return row;
        }
        return -1;
    }

    // Focus is a state apart from the highlight, and it is the row from which the arrow keys move,
    // so it needs a check of its own.
    bool IsFocused(int row) const
    {
        return (SendMessageA(app.listWindow, LVM_GETITEMSTATE, row, LVIS_FOCUSED) & LVIS_FOCUSED) != 0;
    }
};

// A row is known again by its endpoint (family, address with zone, port and process), not by its
// record index, its row or its TCP state. Each case lists the tables before, makes one row
// current, swaps the tables, refreshes, and looks where the highlight went.
TEST_F(ReselectionTest, ARefreshHighlightsAndFocusesTheRowOfTheSameEndpointOrNoneWhenItIsGone)
{
    const DWORD self = GetCurrentProcessId();
    // The first case moves UDP port 500 from record 2 to record 4, since one more TCP row comes
    // first and the UDP rows swap. In the case where the endpoint is gone, record 2 still exists
    // but is now TCP port 445, so a selection kept by index would land on the wrong row.
    const ReselectCase cases[] = {
        {"the endpoint moved to another record and another row",
         {Tcp(135, MIB_TCP_STATE_LISTEN, 4), Tcp(139, MIB_TCP_STATE_LISTEN, 4)}, {Udp(500, 4), Udp(4500, 4)},
         {"UDP", 500, 4},
         {Tcp(135, MIB_TCP_STATE_LISTEN, 4), Tcp(139, MIB_TCP_STATE_LISTEN, 4), Tcp(445, MIB_TCP_STATE_LISTEN, 4)},
         {Udp(4500, 4), Udp(500, 4)},
         {"UDP", 500, 4}},
        {"the endpoint changed its TCP state",
         {Tcp(49200, MIB_TCP_STATE_ESTAB, self), Tcp(49201, MIB_TCP_STATE_ESTAB, self)}, {},
         {"TCP", 49201, self},
         {Tcp(49100, MIB_TCP_STATE_ESTAB, self), Tcp(49201, MIB_TCP_STATE_CLOSE_WAIT, self)}, {},
         {"TCP", 49201, self}},
        {"two endpoints that differ only in their process",
         {Tcp(8080, MIB_TCP_STATE_LISTEN, 4), Tcp(8080, MIB_TCP_STATE_LISTEN, self)}, {},
         {"TCP", 8080, self},
         {Tcp(8080, MIB_TCP_STATE_LISTEN, self), Tcp(8080, MIB_TCP_STATE_LISTEN, 4)}, {},
         {"TCP", 8080, self}},
        {"the endpoint is gone though its record index is still there",
         {Tcp(135, MIB_TCP_STATE_LISTEN, 4), Tcp(139, MIB_TCP_STATE_LISTEN, 4)}, {Udp(500, 4)},
         {"UDP", 500, 4},
         {Tcp(135, MIB_TCP_STATE_LISTEN, 4), Tcp(139, MIB_TCP_STATE_LISTEN, 4), Tcp(445, MIB_TCP_STATE_LISTEN, 4)}, {},
         {nullptr, 0, 0}},
        {"the same endpoint of another process is another endpoint",
         {Tcp(8080, MIB_TCP_STATE_LISTEN, self)}, {Udp(500, 4)},
         {"TCP", 8080, self},
         {Tcp(8080, MIB_TCP_STATE_LISTEN, 4)}, {Udp(500, 4)},
         {nullptr, 0, 0}},
        {"an IPv6 endpoint moved to another record and another row",
         {Tcp(8080, MIB_TCP_STATE_LISTEN, self)}, {},
         {"TCPv6", 8080, self},
         {Tcp(135, MIB_TCP_STATE_LISTEN, 4), Tcp(8080, MIB_TCP_STATE_LISTEN, self)}, {},
         {"TCPv6", 8080, self},
         {{MIB_TCP_STATE_LISTEN, "::", 8080, "::", 0, self}},
         {{MIB_TCP_STATE_LISTEN, "::", 8080, "::", 0, self}}},
        {"the same port and owner in the other family is another endpoint",
         {Tcp(8080, MIB_TCP_STATE_LISTEN, self)}, {},
         {"TCPv6", 8080, self},
         {Tcp(8080, MIB_TCP_STATE_LISTEN, self)}, {},
         {nullptr, 0, 0},
         {{MIB_TCP_STATE_LISTEN, "::", 8080, "::", 0, self}}},
        {"an IPv6 address in another zone is another endpoint",
         {}, {},
         {"TCPv6", 8080, self},
         {}, {},
         {nullptr, 0, 0},
         {{MIB_TCP_STATE_LISTEN, "fe80::1%12", 8080, "::", 0, self}},
         {{MIB_TCP_STATE_LISTEN, "fe80::1%13", 8080, "::", 0, self}}},
    };
    for (const ReselectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All three tables are assigned in every case, even when empty, so no row of the previous
        // case remains.
        fakeSystem.ownerTcp = c.tcpBefore;
        fakeSystem.ownerUdp = c.udpBefore;
        fakeSystem.ownerTcp6 = c.tcp6Before;
        // Only the first case opens the window, once its tables are filled. Later ones reuse it,
        // and listing afresh clears away the rows and the selection the case before left.
        if (!window)
            OpenWindow();
        RefreshAfresh();
        const int before = RowOf(c.current);
        ASSERT_GE(before, 0);
        SelectRow(before);
        fakeSystem.ownerTcp = c.tcpAfter;
        fakeSystem.ownerUdp = c.udpAfter;
        fakeSystem.ownerTcp6 = c.tcp6After;
        Command(CMD_REFRESH);
        // A vanished endpoint takes two refreshes to go: after the first its row is still there,
        // highlighted and marked as vanished, and only after the second is nothing selected.
        if (!c.expected.protocol) {
            const int vanished = SelectedRow();
            ASSERT_EQ(before, RowOf(c.current)) << "the vanished row stays where it was for one refresh";
            EXPECT_EQ(before, vanished);
            EXPECT_TRUE(app.connectionList.IsVanished(vanished));
            Command(CMD_REFRESH);
        }
        const int expected = c.expected.protocol ? RowOf(c.expected) : -1;
        // Without this check a row that failed to appear would give -1, which equals the answer
        // for no selection, and the comparisons below would pass.
        ASSERT_TRUE(!c.expected.protocol || expected >= 0);
        EXPECT_EQ(expected, SelectedRow());
        // The list window's highlight and the program's own idea of the current row are kept
        // separately and must agree, also on -1 for none.
        EXPECT_EQ(expected, app.connectionList.CurrentItem());
        if (expected >= 0) {
            EXPECT_TRUE(IsFocused(expected));
        }
    }
}

// Tells two kinds of refresh apart: an ordinary one respects that the user has no row current,
// while one that builds the list anew starts again at row 0, as on opening.
TEST_F(ReselectionTest, WithNoRowCurrentARefreshLeavesNoneAndListingAfreshHighlightsAndFocusesRowZero)
{
    fakeSystem.ownerTcp = {Tcp(135, MIB_TCP_STATE_LISTEN, 4), Tcp(139, MIB_TCP_STATE_LISTEN, 4)};
    OpenWindow();
    EXPECT_EQ(0, SelectedRow()) << "the first refresh";
    EXPECT_TRUE(IsFocused(0));
    ClickBelowRows();
    ASSERT_EQ(-1, app.connectionList.CurrentItem());
    // Adds an endpoint so that the refresh has a change to show and could be tempted to select
    // something.
    fakeSystem.ownerTcp.push_back(Tcp(445, MIB_TCP_STATE_LISTEN, 4));
    Command(CMD_REFRESH);
    EXPECT_EQ(-1, SelectedRow()) << "a refresh after a click below the rows";
    EXPECT_EQ(-1, app.connectionList.CurrentItem());
    // Here the path toggle serves as the command that lists everything afresh; the paths
    // themselves are not looked at.
    Command(CMD_SHOW_PATH);
    EXPECT_EQ(0, SelectedRow()) << "the list made afresh under the path toggle";
    EXPECT_EQ(0, app.connectionList.CurrentItem());
    EXPECT_TRUE(IsFocused(0));
}

TEST_F(ReselectionTest, ListedAfreshTheReselectedRowIsScrolledIntoViewAndADownKeyPressMovesFromIt)
{
    // Eighty rows, ports 2000 to 2079, are there to make the list longer than its window, so that
    // a row can be out of view at all.
    for (WORD port = 2000; port < 2080; ++port)
        fakeSystem.ownerUdp.push_back(Udp(port, 4));
    // Sorting by port ascending is set before the window opens, so the last row is surely the one
    // with port 2079.
    app.sortColumn = 3;
    app.connectionList.SetSortAscending(3, 1);
    OpenWindow();
    const int last = RowCount() - 1;
    SelectRow(last);
    // Scrolls back to the top, so the selected last row is no longer in view and only the refresh
    // can bring it back.
    SendMessageA(app.listWindow, LVM_ENSUREVISIBLE, 0, FALSE);
    const std::string port = CellText(last, 3);
    // Removing port 2000 moves every row up by one: port 2079 goes from row 79 to row 78. Keeping
    // the old row number would point past the end of the list.
    fakeSystem.ownerUdp.erase(fakeSystem.ownerUdp.begin());
    RefreshAfresh();
    const int highlighted = SelectedRow();
    ASSERT_EQ(RowCount() - 1, highlighted);
    ASSERT_EQ(port, CellText(highlighted, 3));
    RECT row = {};
    // LVM_GETITEMRECT reads from left which rectangle is wanted before it overwrites the
    // structure, so this must be set before the call.
    row.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessageA(app.listWindow, LVM_GETITEMRECT, highlighted, reinterpret_cast<LPARAM>(&row)));
    RECT client = {};
    GetClientRect(app.listWindow, &client);
    RECT header = {};
    GetClientRect(reinterpret_cast<HWND>(SendMessageA(app.listWindow, LVM_GETHEADER, 0, 0)), &header);
    // The column header covers the top of the list's client area, so a row counts as visible only
    // if it begins below the header, not merely at 0 or more.
    EXPECT_GE(row.top, header.bottom);
    EXPECT_LE(row.bottom, client.bottom);
    // Up comes first because the highlighted row is the last one, from which Down could not move.
    // Had the focus stayed on another row, Up would start there and miss the row just above.
    PressKey(VK_UP);
    EXPECT_EQ(highlighted - 1, SelectedRow()) << "Up moves from the highlighted row";
    PressKey(VK_DOWN);
    EXPECT_EQ(highlighted, SelectedRow());
}
