// ConnectionListView: cell texts of records of both families, their order in every direction, header clicks and the
// address columns' widths in the real list.
#include "MainWindowFixture.h"
#include "AddressPairs.h"
#include "res/resource.h"
#include <algorithm>
#include <cstring>
#include <numeric>

namespace {
// With this process ID the owner column reads "-". It is also the highest unsigned value, so such
// records sort behind each real process ID when ascending.
const DWORD kNoOwner = 0xFFFFFFFF;

// Builds an IPv4 record with an empty remote end. The address is taken in network byte order, as
// Address() in the calls below supplies it, and the port as a plain number.
ConnectionRecord Record(WORD protocol, DWORD localAddress, WORD localPort, DWORD processId, WORD state,
                        const char* name)
{
    ConnectionRecord record;
    std::memset(&record, 0, sizeof(record));
    record.protocol = protocol;
    record.family = AF_INET;
    record.localAddress.ipv4 = localAddress;
    record.localPort = localPort;
    record.processId = processId;
    record.tcpState = state;
    // Copies at most MAX_PATH - 1 characters and terminates the name even when it has to cut it.
    lstrcpynA(record.processName, name, MAX_PATH);
    return record;
}

// Takes the record by value and returns the changed copy, so calls can be nested directly in the
// lists given to Append. The family stays as it is, so this one belongs around an IPv4 record.
ConnectionRecord Remote(ConnectionRecord record, DWORD remoteAddress, WORD remotePort)
{
    record.remoteAddress.ipv4 = remoteAddress;
    record.remotePort = remotePort;
    return record;
}

// An IPv6 record of the local address's text, a zone after %.
ConnectionRecord Record6(WORD protocol, const char* localAddress, WORD localPort, DWORD processId, WORD state,
                         const char* name)
{
    // The 0 is only a placeholder for the IPv4 address. The family, the full address and the zone
    // are replaced below, while port, owner, state and name are kept from here.
    ConnectionRecord record = Record(protocol, 0, localPort, processId, state, name);
    const TextAddress local = ReadAddress(localAddress);
    record.family = AF_INET6;
    record.localAddress = local.address;
    record.localScopeId = local.zone;
    return record;
}

ConnectionRecord Remote6(ConnectionRecord record, const char* remoteAddress, WORD remotePort)
{
    // Only the remote end is filled in. The record must come from Record6, because the family that
    // tells how to read the address is not set here.
    const TextAddress remote = ReadAddress(remoteAddress);
    record.remoteAddress = remote.address;
    record.remoteScopeId = remote.zone;
    record.remotePort = remotePort;
    return record;
}

// Cuts the letters into parts as long as the groups and sorts each part, so letters tied in a group match in any order.
std::string Grouped(const std::string& letters, const std::vector<std::string>& groups)
{
    // For example, the letters AEBCD with the groups A, BE, C, D become "A|BE|C|D", and so do
    // ABECD. The letters AECBD give "A|CE|B|D" and fail, because a letter has crossed into another
    // group.
    std::string text;
    size_t start = 0;
    for (const std::string& group : groups) {
        // The letters must be as many as the groups hold together: substr throws once the start
        // lies past the end of the string.
        std::string part = letters.substr(start, group.size());
        std::sort(part.begin(), part.end());
        text += (text.empty() ? "" : "|") + part;
        start += group.size();
    }
    return text;
}

std::string Joined(const std::vector<std::string>& groups)
{
    // The expected groups go through the same cutting and sorting as the actual letters, so both
    // sides have one form and a case may write the letters of a group in any order.
    return Grouped(std::accumulate(groups.begin(), groups.end(), std::string()), groups);
}

// Works on app.connections and the wrapper's direction flags without a window; leaves both as start-up does.
class ConnectionListViewTest : public ::testing::Test {
protected:
    // app is global and shared with other tests, so the state is reset before a test as well as
    // after it. Neither an earlier test's leftovers nor this one's can reach the next.
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        app.connections.Clear();
        for (int column = 0; column < ReportListView::kSortColumns; ++column)
            app.connectionList.SetSortAscending(column, 0);
        // CompareItems writes this field on each call, so it has to be put back along with the
        // direction flags.
        app.sortColumn = 1;
        app.refreshing = 0;
    }

    static void Append(std::initializer_list<ConnectionRecord> records)
    {
        for (const ConnectionRecord& record : records)
            app.connections.Append(record);
    }

    // The worked example: A, B, C, D are records 0 to 3.
    static void AppendWorkedExample()
    {
        // The four records differ in most columns but share remote address and port, which are all
        // zero. B and A also have names whose order depends on ignoring case: "svchost.exe" comes
        // before "System" only when s and S count as equal.
        Append({Record(kProtocolTcp, Address(192, 168, 0, 10), 139, 4, MIB_TCP_STATE_LISTEN, "System"),
                Record(kProtocolTcp, Address(10, 0, 0, 2), 993, 912, MIB_TCP_STATE_ESTAB, "svchost.exe"),
                Record(kProtocolUdp, Address(0, 0, 0, 0), 500, kNoOwner, 0, ""),
                Record(kProtocolUdp, Address(127, 0, 0, 1), 53, 880, 0, "dns.exe")});
    }

    // Sorted by the column ascending the records' letters come in these groups, each group's letters tied; descending
    // the groups come the other way round.
    static void ExpectOrderBothWays(int column, const std::vector<std::string>& ascending)
    {
        // Reverses the groups and not the letters, since a tie stays a tie in either direction:
        // {"AB", "CD"} turns into {"CD", "AB"}, which reads "CD|AB".
        std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
        app.connectionList.SetSortAscending(column, 1);
        EXPECT_EQ(Joined(ascending), Grouped(SortedLetters(column), ascending)) << "column " << column;
        app.connectionList.SetSortAscending(column, 0);
        // The flag alone turns the order round. SortedLetters asks for "less than zero" in both
        // directions, so CompareItems itself must apply the direction.
        EXPECT_EQ(Joined(descending), Grouped(SortedLetters(column), descending)) << "column " << column;
    }

    // The records' letters in the order CompareItems gives them on the column.
    static std::string SortedLetters(int column)
    {
        // The comparison works on record indexes passed as LPARAM, so the indexes are sorted and
        // the records in the table stay where they are.
        std::vector<LPARAM> indexes;
        for (LPARAM index = 0; index < app.connections.count; ++index)
            indexes.push_back(index);
        // std::sort may leave tied elements in any order, which is why the callers compare through
        // Grouped. The test for "below zero" is false for a tie both ways, as std::sort requires
        // of its comparison.
        std::sort(indexes.begin(), indexes.end(), [column](LPARAM p, LPARAM q) {
            return app.connectionList.CompareItems(p, q, column) < 0;
        });
        std::string letters;
        for (LPARAM index : indexes)
            letters += static_cast<char>('A' + index);
        return letters;
    }
};

}

TEST_F(ConnectionListViewTest, EachColumnReadsItsFieldAndUnknownRowsOrColumnsReadNothing)
{
    // A null text means that GetItemText must answer a null pointer, which is different from the
    // empty string expected for an existing column with nothing to show, such as column 8.
    struct Case { const char* name; LPARAM index; int column; const char* text; };
    static const Case kCases[] = {
        {"process name", 0, 0, "svchost.exe"},
        {"TCP protocol", 0, 1, "TCP"},
        {"local address, network order", 0, 2, "192.168.0.10"},
        {"local port", 0, 3, "139"},
        {"remote address", 0, 4, "10.0.0.2"},
        {"remote port", 0, 5, "49152"},
        {"process ID", 0, 6, "912"},
        {"state name", 0, 7, "Established"},
        {"no owner: empty name", 1, 0, ""},
        {"UDP protocol", 1, 1, "UDP"},
        {"UDP remote address", 1, 4, "0.0.0.0"},
        {"UDP remote port", 1, 5, "0"},
        {"no owner: dash", 1, 6, "-"},
        {"UDP state", 1, 7, ""},
        {"highest local address", 2, 2, "255.255.255.255"},
        {"highest local port", 2, 3, "65535"},
        {"highest remote address", 2, 4, "255.255.255.255"},
        {"highest remote port", 2, 5, "65535"},
        {"process ID unsigned", 2, 6, "4294967294"},
        {"another state", 2, 7, "Time Wait"},
        {"TCP over IPv6", 3, 1, "TCPv6"},
        {"link-local address with its zone", 3, 2, "fe80::1%12"},
        {"IPv6 remote address, the first longest zero run shortened", 3, 4, "2001:db8::1:0:0:1"},
        {"IPv6 remote port", 3, 5, "50000"},
        {"IPv6 state", 3, 7, "Established"},
        {"UDP over IPv6", 4, 1, "UDPv6"},
        {"unspecified IPv6 address", 4, 2, "::"},
        {"UDPv6 remote address", 4, 4, "::"},
        {"UDPv6 remote port", 4, 5, "0"},
        {"UDPv6 state", 4, 7, ""},
        {"column -1", 0, -1, nullptr},
        {"a process hosting no service", 0, 8, ""},
        {"column 9", 0, 9, nullptr},
        {"record -1", -1, 0, nullptr},
        {"record past the end", 5, 0, nullptr},
    };
    // The indexes in the cases refer to this order, 0 to 4, so index 5 is the first one past the
    // end. Record 2 has the process ID 0xFFFFFFFE, one below kNoOwner: it must read 4294967294 and
    // not a dash or a negative number.
    Append({Remote(Record(kProtocolTcp, Address(192, 168, 0, 10), 139, 912, MIB_TCP_STATE_ESTAB, "svchost.exe"),
                   Address(10, 0, 0, 2), 49152),
            Record(kProtocolUdp, Address(0, 0, 0, 0), 500, kNoOwner, 0, ""),
            Remote(Record(kProtocolTcp, Address(255, 255, 255, 255), 65535, 0xFFFFFFFE, MIB_TCP_STATE_TIME_WAIT,
                          "System"),
                   Address(255, 255, 255, 255), 65535),
            Remote6(Record6(kProtocolTcp, "fe80::1%12", 443, 4, MIB_TCP_STATE_ESTAB, "System"),
                    "2001:db8:0:0:1:0:0:1", 50000),
            Record6(kProtocolUdp, "::", 5353, 4, 0, "System")});
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The text is checked before the next call, because a formatted text lasts only until
        // another one is written into the same buffer.
        const char* text = app.connectionList.GetItemText(c.index, c.column);
        if (c.text)
            EXPECT_STREQ(c.text, text);
        else
            EXPECT_EQ(nullptr, text);
    }
}

TEST_F(ConnectionListViewTest, NamesPointIntoTheRecordAndFormattedTextsShareOneBuffer)
{
    Append({Record(kProtocolTcp, Address(192, 168, 0, 10), 139, 912, MIB_TCP_STATE_ESTAB, "svchost.exe"),
            Record(kProtocolUdp, Address(0, 0, 0, 0), 500, kNoOwner, 0, "")});
    // Compares the two pointers and not the characters: the name is handed out from the record
    // itself, without a copy.
    EXPECT_EQ(app.connections.At(0)->processName, app.connectionList.GetItemText(0, 0));
    const char* address = app.connectionList.GetItemText(0, 2);
    const char* port = app.connectionList.GetItemText(0, 3);
    // Both calls return the same buffer, so the address text is gone once the port is read, and a
    // caller must use or copy one text before asking for the next.
    EXPECT_EQ(address, port);
    EXPECT_STREQ("-", app.connectionList.GetItemText(1, 6));
    // The pointer fetched for the address now reads "139", written by the port call. The dash
    // asked for in between did not overwrite it.
    EXPECT_STREQ("139", address) << "a constant text leaves the shared buffer alone";
}

TEST_F(ConnectionListViewTest, WorkedExampleSortsByEachColumnInBothDirections)
{
    struct Case { int column; std::vector<std::string> ascending; };
    // The values behind the letters, for instance: ports 53, 139, 500, 993 give D, A, C, B, and
    // process IDs 4, 880, 912, 0xFFFFFFFF give A, D, B, C. The state column goes by number and not
    // by name: 0 for both UDP records, then listening with 2 and established with 5. By name,
    // Established would come before a listening state.
    const Case cases[] = {
        {0, {"C", "D", "B", "A"}},
        {1, {"AB", "CD"}},
        {2, {"C", "B", "D", "A"}},
        {3, {"D", "A", "C", "B"}},
        {6, {"A", "D", "B", "C"}},
        {7, {"CD", "A", "B"}},
    };
    AppendWorkedExample();
    for (const Case& c : cases)
        ExpectOrderBothWays(c.column, c.ascending);
}

// Records of both families: IPv4 addresses before IPv6 ones, IPv6 by its bytes as a number, then its zone; the types
// TCP, TCPv6, UDP, UDPv6.
TEST_F(ConnectionListViewTest, MixedFamiliesSortIpv4FirstAndTheTypesInTheirOrder)
{
    struct Case { int column; std::vector<std::string> ascending; };
    const Case cases[] = {
        {1, {"A", "BE", "C", "D"}},
        {2, {"C", "A", "D", "B", "E"}},
        {4, {"C", "A", "D", "B", "E"}},
    };
    Append({Remote(Record(kProtocolTcp, Address(10, 0, 0, 1), 1001, 4, MIB_TCP_STATE_ESTAB, ""), Address(10, 0, 0, 2),
                   80),
            Remote6(Record6(kProtocolTcp, "::1", 1002, 4, MIB_TCP_STATE_ESTAB, ""), "::ffff:10.0.0.2", 80),
            Record(kProtocolUdp, Address(0, 0, 0, 0), 1003, 4, 0, ""),
            Record6(kProtocolUdp, "::", 1004, 4, 0, ""),
            Remote6(Record6(kProtocolTcp, "fe80::1%12", 1005, 4, MIB_TCP_STATE_ESTAB, ""), "fe80::1%3", 80)});
    for (const Case& c : cases)
        ExpectOrderBothWays(c.column, c.ascending);
}

TEST_F(ConnectionListViewTest, NamesDifferingOnlyInCaseTieInBothDirections)
{
    // Ports and process IDs differ on purpose of the check: a comparison that fell back on another
    // column to break the tie would not answer 0.
    Append({Record(kProtocolTcp, 0, 1, 1, 0, "SVCHOST.EXE"), Record(kProtocolTcp, 0, 2, 2, 0, "svchost.exe")});
    for (int ascending = 0; ascending < 2; ++ascending) {
        app.connectionList.SetSortAscending(0, ascending);
        EXPECT_EQ(0, app.connectionList.CompareItems(0, 1, 0)) << "ascending " << ascending;
    }
}

TEST_F(ConnectionListViewTest, EveryComparisonMakesItsColumnTheSortColumnEvenOnATie)
{
    struct Case { const char* name; int column; };
    static const Case kCases[] = {{"tied remote ports", 5}, {"column without a field", 9}, {"negative column", -1}};
    AppendWorkedExample();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Set back before each case, so the value found afterwards can only come from this
        // comparison and not from the case before.
        app.sortColumn = 1;
        EXPECT_EQ(0, app.connectionList.CompareItems(0, 1, c.column));
        // The column is stored as given, even -1 or 9, for which there is nothing to compare.
        // Comparing items is therefore not free of side effects.
        EXPECT_EQ(c.column, app.sortColumn);
    }
}

namespace {
// Unlike the fixture above, these tests drive the real list in a window: rows come from the faked
// system tables, and the order is read back from the list's cells.
class ConnectionListHeaderTest : public MainWindowTest {
protected:
    void OpenWithPorts()
    {
        // The ports are served out of order and across two protocols, so a list that merely kept
        // the order of arrival would fail. The tables are filled before the window opens, since
        // the tests click without refreshing first.
        fakeSystem.ownerUdp = {{0, 500, 4}, {0, 53, 4}, {0, 4500, 4}, {0, 137, 4}};
        fakeSystem.ownerTcp = {{MIB_TCP_STATE_LISTEN, 0, 135, 0, 0, 4}};
        OpenWindow();
    }

    // Reads the port column from the list and turns the texts into numbers. The expected order is
    // numeric: as text, "4500" would come before "500".
    std::vector<int> Ports() const
    {
        std::vector<int> ports;
        for (const std::string& text : ColumnTexts(3))
            ports.push_back(std::stoi(text));
        return ports;
    }
};
}

TEST_F(ConnectionListHeaderTest, HeaderClicksSortAscendingThenDescendingAndRefreshesKeepTheOrder)
{
    OpenWithPorts();
    ClickColumnHeader(3);
    EXPECT_EQ((std::vector<int>{53, 135, 137, 500, 4500}), Ports());
    EXPECT_EQ(3, app.sortColumn);
    ClickColumnHeader(3);
    EXPECT_EQ((std::vector<int>{4500, 500, 137, 135, 53}), Ports());
    // The new row arrives last in its table, yet must appear between 4500 and 500. The refresh has
    // to sort again by the column and direction chosen before, without turning the direction
    // round.
    fakeSystem.ownerUdp.push_back({0, 1900, 4});
    Command(CMD_REFRESH);
    EXPECT_EQ((std::vector<int>{4500, 1900, 500, 137, 135, 53}), Ports());
}

TEST_F(ConnectionListHeaderTest, HeaderClickDuringARefreshSortsByThatColumnInItsCurrentDirection)
{
    OpenWithPorts();
    // While this flag is set, a click must sort without flipping the direction. The flag for
    // column 3 is still 0, so the ports come out descending, where an ordinary first click would
    // make them ascending.
    app.refreshing = 1;
    ClickColumnHeader(3);
    app.refreshing = 0;
    EXPECT_EQ(0, app.connectionList.IsSortAscending(3));
    EXPECT_EQ((std::vector<int>{4500, 500, 137, 135, 53}), Ports());
    EXPECT_EQ(3, app.sortColumn);
}

namespace {
// Two listed TCP rows at ports 1001 and 1002 whose address at one end is each of the pair's, in its family's table,
// the higher address first; the other end is 0.0.0.0 or :: as the row's family has it.
void ServeAddressPair(const AddressPair& pair, bool local)
{
    // Both TCP tables are emptied, as the previous pair may have used the other family. The pair's
    // two addresses may also belong to different families, which then puts one row in each table.
    fakeSystem.ownerTcp.clear();
    fakeSystem.ownerTcp6.clear();
    // The higher address is served first, so the ascending order differs from the order of arrival
    // and cannot come about without sorting.
    const char* addresses[] = {pair.higher, pair.lower};
    for (int row = 0; row < 2; ++row) {
        // Different ports keep the two rows distinct endpoints even when the pair's addresses are
        // equal.
        const WORD port = static_cast<WORD>(1001 + row);
        const char* text = addresses[row];
        if (ReadAddress(text).family == AF_INET) {
            const DWORD address = DottedQuad(text);
            // The IPv4 table takes addresses as numbers, while the IPv6 one below takes them as
            // texts. A 0 or "::" fills the end that is not under test.
            fakeSystem.ownerTcp.push_back({MIB_TCP_STATE_ESTAB, local ? address : 0, port, local ? 0 : address, 80, 4});
        } else {
            fakeSystem.ownerTcp6.push_back({MIB_TCP_STATE_ESTAB, local ? text : "::", port, local ? "::" : text, 80, 4});
        }
    }
}
}

TEST_F(ConnectionListHeaderTest, AddressColumnsSortIpv4FirstThenAsNumbersThenByZoneAndEqualAddressesTie)
{
    struct AddressColumn { int column; bool local; };
    static const AddressColumn kColumns[] = {{2, true}, {4, false}};
    OpenWindow();
    for (const AddressColumn& column : kColumns) {
        for (const AddressPair& pair : kAddressPairs) {
            SCOPED_TRACE(testing::Message() << pair.name << ", column " << column.column);
            const bool tie = std::string(pair.lower) == pair.higher;
            ServeAddressPair(pair, column.local);
            RefreshAfresh();
            // A click flips the direction, so starting from descending makes the first click below
            // ascending and the second descending, whatever happened before.
            app.connectionList.SetSortAscending(column.column, 0);
            ClickColumnHeader(column.column);
            EXPECT_EQ((std::vector<std::string>{pair.lower, pair.higher}), ColumnTexts(column.column));
            // Row 0 must compare as coming before row 1, hence -1.
            EXPECT_EQ(tie ? 0 : -1, app.connectionList.CompareItems(RowParam(0), RowParam(1), column.column))
                << "ascending";
            ClickColumnHeader(column.column);
            EXPECT_EQ((std::vector<std::string>{pair.higher, pair.lower}), ColumnTexts(column.column));
            // Still -1, although the higher address is now on top: CompareItems answers in terms
            // of the current direction, so the upper row comes first either way.
            EXPECT_EQ(tie ? 0 : -1, app.connectionList.CompareItems(RowParam(0), RowParam(1), column.column))
                << "descending";
        }
    }
}

namespace {
// The widths of the two address columns.
std::vector<int> AddressColumnWidths()
{
    return {app.connectionList.GetColumnWidth(2), app.connectionList.GetColumnWidth(4)};
}

// The width a column needs for the text: the text's and the room the list leaves around it.
int Fitting(const char* text)
{
    // The 12 pixels must agree with the margin the list itself adds when it fits a column, because
    // the widths are compared for equality.
    return app.connectionList.GetStringWidth(text) + 12;
}

const char kLongAddress[] = "2001:db8:1111:2222:3333:4444:5555:6666";
const char kZonedAddress[] = "fe80::1234:5678:9abc:def0%4294967295";
}

// The address columns keep their widths for short addresses, widen to fit the widest address listed, and never
// narrow: a width the user chose stays, and a refresh without IPv6 rows keeps what a refresh with them gave.
TEST_F(ConnectionListHeaderTest, AddressColumnsWidenToTheWidestAddressListedAndNeverNarrow)
{
    fakeSystem.ownerTcp = {{MIB_TCP_STATE_ESTAB, Address(10, 0, 0, 1), 1001, Address(10, 0, 0, 2), 80, 4}};
    OpenWindow();
    // Checks the premise: only if the short address fits into 100 do unchanged widths show that
    // nothing was widened. The font decides the text's width, so it is measured.
    ASSERT_LT(Fitting("10.0.0.1"), 100);
    EXPECT_EQ((std::vector<int>{100, 100}), AddressColumnWidths()) << "short addresses fit the columns as they are";
    fakeSystem.ownerTcp6 = {{MIB_TCP_STATE_ESTAB, "::1", 1002, kLongAddress, 443, 4}};
    Command(CMD_REFRESH);
    ASSERT_GT(Fitting(kLongAddress), 100);
    // Each column is fitted by itself. The local address ::1 is short, so column 2 stays at 100
    // while column 4 grows.
    EXPECT_EQ((std::vector<int>{100, Fitting(kLongAddress)}), AddressColumnWidths())
        << "the remote column fits the long address";
    app.connectionList.SetColumnWidth(2, 300);
    fakeSystem.ownerTcp6.clear();
    Command(CMD_REFRESH);
    EXPECT_EQ((std::vector<int>{300, Fitting(kLongAddress)}), AddressColumnWidths())
        << "the user's width and the fitted one stay";
    // Makes the column narrower than its addresses need, to show that a width set by hand is kept
    // only as long as the listed texts fit.
    app.connectionList.SetColumnWidth(4, 50);
    fakeSystem.ownerTcp = {
        {MIB_TCP_STATE_ESTAB, Address(10, 0, 0, 1), 1001, Address(255, 255, 255, 255), 80, 4}};
    fakeSystem.ownerUdp6 = {{kZonedAddress, 5353, 4}};
    Command(CMD_REFRESH);
    EXPECT_EQ((std::vector<int>{std::max(300, Fitting(kZonedAddress)), Fitting("255.255.255.255")}),
              AddressColumnWidths())
        << "a column made narrower than its widest address widens again, for IPv4 too";
}
