// QuorlCon -w over fake tables that change between reads: the listing, then one stamped line per change with its
// mark, as CSV too, through the filters; its exit codes and what it says of a table that stops and starts reading.
#include "console/ConsoleFixture.h"
#include "CsvRecords.h"
#include "FakeServiceManager.h"
#include <algorithm>

namespace {
// The ports go through htons because the owner tables hold them in network byte order. The remote
// address is taken as already in that order, as Octets gives it, and a listener passes 0 for both
// remote values. Process 4 owns each row.
MIB_TCPROW_OWNER_PID Tcp(DWORD state, WORD localPort, DWORD remote, WORD remotePort)
{
    return {state, Octets(10, 0, 0, 2), htons(localPort), remote, htons(remotePort), 4};
}

MIB_UDPROW_OWNER_PID Udp(WORD localPort)
{
    return {Octets(127, 0, 0, 1), htons(localPort), 4};
}

// Change lines from different reads are compared with this one text, so the tests need a clock
// that stands still during a run.
const char kStamp[] = "2026-12-17 13:01:02.345";
const char kUdp53[] = "System UDP  127.0.0.1       53     0.0.0.0         0      4";

// The listing's line of the row of a local port, as the listing writes it.
std::string Line(WORD port, const char* type, const char* remote, WORD remotePort, const char* state)
{
    char line[256];
    // The widths must stay those of the listing: process 4 fills five columns before the state.
    // They fit a run whose longest type has four letters or fewer; a listed TCPv6 or UDPv6 row
    // widens that field.
    wsprintfA(line, "System %-4s %-15s %-6u %-15s %-6u %-5u %s", type, "10.0.0.2", port, remote, remotePort, 4, state);
    std::string text = line;
    // Lines() drops trailing spaces too, so both sides of a comparison must be trimmed alike.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}
}

class WatchModeTest : public ConsoleFixture {
protected:
    // Tests also call this in mid-test to start over, so it must assign anew whatever a run or a
    // read changes.
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        // The order matters: the reads below reach the connection as element 0 and the listener as
        // element 1.
        tables.tcp = {Tcp(MIB_TCP_STATE_ESTAB, 1049, Octets(10, 0, 0, 5), 110),
                      Tcp(MIB_TCP_STATE_LISTEN, 135, 0, 0)};
        tables.udp = {Udp(53)};
        // A connection opens and one changes state; the listener goes; nothing changes.
        reads = {
            [this] {
                // Appending leaves elements 0 and 1 where the other steps expect them.
                tables.tcp.push_back(Tcp(MIB_TCP_STATE_ESTAB, 50000, Octets(10, 0, 0, 9), 443));
                // Only the state differs while addresses, ports and process stay, so one ~ line is
                // expected and not a - with a +.
                tables.tcp[0].dwState = MIB_TCP_STATE_CLOSE_WAIT;
            },
            [this] { tables.tcp.erase(tables.tcp.begin() + 1); },
            [] {},
        };
    }

    // The listing of the three rows, then the three changes in the listing's order.
    static std::vector<std::string> EveryLine()
    {
        // The + and the ~ come from the same read, and port 50000 leads although its row stands
        // last in the table.
        return {
            kUdp53,
            Line(1049, "TCP", "10.0.0.5", 110, "Established"),
            Line(135, "TCP", "0.0.0.0", 0, "Listening"),
            std::string(kStamp) + " + " + Line(50000, "TCP", "10.0.0.9", 443, "Established"),
            std::string(kStamp) + " ~ " + Line(1049, "TCP", "10.0.0.5", 110, "Close Wait"),
            std::string(kStamp) + " - " + Line(135, "TCP", "0.0.0.0", 0, "Listening"),
        };
    }

    // The output's lines without their line ends, each as written; a trailing space is dropped.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        size_t start = 0;
        // Each step skips the two characters of CR LF. Text after the last line end is left out.
        for (size_t end; (end = output.find("\r\n", start)) != std::string::npos; start = end + 2) {
            std::string line = output.substr(start, end - start);
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(WatchModeTest, ListsTheRowsThenWritesOneStampedLinePerChangeWithItsMarkAndEndsWithZero)
{
    ASSERT_EQ(ConsoleProgram::kSucceeded, Run({"-w"}));
    EXPECT_EQ(EveryLine(), Lines());
    EXPECT_EQ("", errors);
    EXPECT_TRUE(reads.empty()) << "it read until it was asked to stop";
}

TEST_F(WatchModeTest, WithCsvTheTimeAndTheChangeLeadEveryRecord)
{
    ASSERT_EQ(ConsoleProgram::kSucceeded, Run({"-c", "-w", "5", "-t"}));
    CsvRecords csv;
    ASSERT_EQ("", csv.Parse(output));
    const std::vector<std::vector<std::string>>& records = csv.Records();
    // The header, two TCP rows of the listing and three changes; -t keeps the UDP row out. The 5
    // is the interval, not a process ID.
    ASSERT_EQ(6u, records.size());
    EXPECT_EQ((std::vector<std::string>{"Time", "Change", "Process Name", "Type", "Local IP", "Local Port",
                                        "Remote IP", "Remote Port", "PID", "State", "Services"}),
              records[0]);
    const std::vector<std::vector<std::string>> expected = {
        {kStamp, "", "System", "TCP", "10.0.0.2", "1049", "10.0.0.5", "110", "4", "Established", ""},
        {kStamp, "", "System", "TCP", "10.0.0.2", "135", "0.0.0.0", "0", "4", "Listening", ""},
        {kStamp, "+", "System", "TCP", "10.0.0.2", "50000", "10.0.0.9", "443", "4", "Established", ""},
        {kStamp, "~", "System", "TCP", "10.0.0.2", "1049", "10.0.0.5", "110", "4", "Close Wait", ""},
        {kStamp, "-", "System", "TCP", "10.0.0.2", "135", "0.0.0.0", "0", "4", "Listening", ""},
    };
    EXPECT_EQ(expected, std::vector<std::vector<std::string>>(records.begin() + 1, records.end()));
}

TEST_F(WatchModeTest, FiltersApplyToTheChangesAndAFilterThatMatchesNothingYetWaits)
{
    struct Case {
        const char* name;
        std::vector<const char*> arguments;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a port that appears later: nothing listed, then its line", {"-w", "1", ":443"},
         {std::string(kStamp) + " + " + Line(50000, "TCP", "10.0.0.9", 443, "Established")}},
        {"UDP only: the listing's row, no TCP change", {"-u", "-w"}, {kUdp53}},
        {"a process ID after the seconds: every row is process 4's", {"-w", "2", "4"}, EveryLine()},
        {"a name", {"-w", "system"}, EveryLine()},
        {"a port that vanishes", {"-w", ":135"},
         {Line(135, "TCP", "0.0.0.0", 0, "Listening"),
          std::string(kStamp) + " - " + Line(135, "TCP", "0.0.0.0", 0, "Listening")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The run before has used up the reads and altered the tables, so each case needs fresh
        // ones.
        SetUp();
        EXPECT_EQ(ConsoleProgram::kSucceeded, Run(c.arguments)) << "no exit 4 while watching";
        EXPECT_EQ(c.lines, Lines());
    }
}

// A service's name selects the rows of its process while it runs, and the line of a row that went when it stopped.
TEST_F(WatchModeTest, AServiceNameSelectsTheRowThatVanishedWithTheService)
{
    fakeServices.services = {{4, L"LanmanServer"}};
    // This replaces the second read, so the listener and the service go together and the row can
    // match only by the service it had before.
    reads[1] = [this] {
        tables.tcp.erase(tables.tcp.begin() + 1);
        fakeServices.services.clear();
    };
    ASSERT_EQ(ConsoleProgram::kSucceeded, Run({"-w", "lanmanserver"}));
    const std::vector<std::string> lines = Lines();
    // Three listed rows, two changes of the first read and the vanished listener. The connections
    // that stay lose their service as well, yet add no line.
    ASSERT_EQ(6u, lines.size()) << output;
    // Three spaces precede the service: two pad Listening to the eleven letters of Established,
    // one separates the fields.
    EXPECT_EQ(std::string(kStamp) + " - " + Line(135, "TCP", "0.0.0.0", 0, "Listening   LanmanServer"), lines[5]);
}

TEST_F(WatchModeTest, ASecondsValueOutsideOneToAnHourIsAUsageErrorAndAFailedWriteEndsWithThree)
{
    // 0 and 3601 lie just outside the range, and 000 is zero despite its three digits.
    for (const char* seconds : {"0", "3601", "99999", "000"}) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(ConsoleProgram::kUsageError, Run({"-w", seconds}));
        EXPECT_EQ("", output);
        EXPECT_NE(std::string::npos, errors.find("no interval")) << errors;
    }
    EXPECT_EQ(ConsoleProgram::kSucceeded, Run({"-w", "3600"}));
    // The accepted run above went through the reads, so the next one starts from a new fixture.
    SetUp();
    HANDLE refusing = INVALID_HANDLE_VALUE;
    EXPECT_EQ(ConsoleProgram::kOutputFailed, Run({"-w"}, refusing));
    EXPECT_NE(std::string::npos, errors.find("could not be written")) << errors;
}

TEST_F(WatchModeTest, ATableThatStopsReadingIsSaidOnceAndOnceWhenItReadsAgainAndItsRowsStayMeanwhile)
{
    tables.tcp6 = {};
    reads = {
        [this] { tables.ipv6 = ERROR_ACCESS_DENIED; },
        [this] { tables.udp.push_back(Udp(54)); },
        [this] { tables.ipv6 = NO_ERROR; },
    };
    // This row gives the failing table something that could wrongly be reported as gone.
    tables.udp6 = {{{}, 0, htons(5353), 4}};
    ASSERT_EQ(ConsoleProgram::kSucceeded, Run({"-w"}));
    // The one IPv6 result stands for TCPv6 and UDPv6: two tables, each with a line on stopping and
    // one on reading again, make 4. Repeating the failure at the second read would give 6.
    EXPECT_EQ(4, std::count(errors.begin(), errors.end(), '\n')) << errors;
    EXPECT_NE(std::string::npos, errors.find("QuorlCon: the UDPv6 table could not be read")) << errors;
    EXPECT_NE(std::string::npos, errors.find("QuorlCon: the UDPv6 table reads again")) << errors;
    EXPECT_EQ(std::string::npos, output.find(" - ")) << "no row of the unread table reported gone";
    // The listed UDPv6 row widens the type field to five, hence three spaces after UDP. Port 54
    // opens while IPv6 still fails, so the other tables must go on being compared.
    EXPECT_NE(std::string::npos, output.find(std::string(kStamp) + " + System UDP   127.0.0.1       54")) << output;
}
