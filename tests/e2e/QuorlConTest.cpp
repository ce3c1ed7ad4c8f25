// The real QuorlCon.exe beside the endpoints helper: its rows of both families name it, with -p its path; CSV reads
// back; filters of ports, addresses, families and names, names outside the code page and names that begin with a
// hyphen.
#include <gtest/gtest.h>
#include "ChildProcess.h"
#include "ConsoleRun.h"
#include "CsvRecords.h"
#include "UnspellableFolder.h"
#include "e2e/ClipboardListing.h"
#include "e2e/HelperPorts.h"
#include <functional>

namespace {
const DWORD kStartTimeout = 30000;

// An endpoint of the helper as QuorlCon lists it.
struct OwnedEndpoint {
    const char* what;
    const char* protocol;
    const char* localAddress;
    unsigned localPort;
    const char* remoteAddress;
    unsigned remotePort;
};

class QuorlConSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(helper.Start("EndpointsChild.exe", "", true));
        std::string line;
        ASSERT_TRUE(helper.ReadLine(line, kStartTimeout)) << "the helper reported no ports";
        ASSERT_TRUE(ports.Read(line)) << line;
    }

    // Runs QuorlCon.exe to its end; a fatal failure unless it listed with exit code 0.
    void List(const char* arguments, std::string& output)
    {
        ConsoleRun run;
        ASSERT_TRUE(run.Run("QuorlCon.exe", arguments, ConsoleRun::kPipe)) << "QuorlCon.exe did not end";
        ASSERT_EQ(0u, run.exitCode) << run.errors;
        EXPECT_EQ("", run.errors);
        output = run.output;
    }

    // The one line of the listing for the endpoint; a fatal failure when there is none or more than one.
    void FindLine(const ClipboardListing& listing, const OwnedEndpoint& endpoint, CopiedLine& found) const
    {
        std::vector<CopiedLine> lines = listing.Matching(endpoint.protocol, endpoint.localPort, endpoint.remoteAddress,
                                                         endpoint.remotePort, endpoint.localAddress);
        ASSERT_EQ(1u, lines.size()) << endpoint.what << " on port " << endpoint.localPort;
        found = lines[0];
    }

    // The endpoints the system names the helper the owner of: its client end and UDP socket, and its IPv6 UDP socket
    // where the system has IPv6 (Wine reads the owner of every TCPv6 socket as 0).
    std::vector<OwnedEndpoint> Owned() const
    {
        std::vector<OwnedEndpoint> owned = {
            {"client end", "TCP", "127.0.0.1", ports.client, "127.0.0.1", ports.listener},
            {"UDP socket", "UDP", "127.0.0.1", ports.udp, "0.0.0.0", 0},
        };
        if (ports.HasIpv6())
            owned.push_back({"IPv6 UDP socket", "UDPv6", "::1", ports.udp6, "::", 0});
        return owned;
    }

    // The helper's IPv6 sockets: both listeners, both ends of the connection, the UDP socket.
    std::vector<OwnedEndpoint> Ipv6Endpoints() const
    {
        return {
            {"IPv6 listener on :: alone", "TCPv6", "::", ports.anyListener6, "::", 0},
            {"IPv6 listener on ::1", "TCPv6", "::1", ports.listener6, "::", 0},
            {"IPv6 client end", "TCPv6", "::1", ports.client6, "::1", ports.listener6},
            {"IPv6 accepted server end", "TCPv6", "::1", ports.listener6, "::1", ports.client6},
            {"IPv6 UDP socket", "UDPv6", "::1", ports.udp6, "::", 0},
        };
    }

    ChildProcess helper;
    HelperPorts ports;
};

// The cells of a copied line, in column order.
std::vector<std::string> Cells(const CopiedLine& line)
{
    return {line.name, line.protocol, line.localAddress, line.localPort, line.remoteAddress, line.remotePort,
            line.processId, line.state, line.services};
}
}

TEST_F(QuorlConSession, RowsOfTheHelpersOwnSocketsCarryItsNameAndIdAndWithPathItsFullPath)
{
    std::string names;
    std::string paths;
    ASSERT_NO_FATAL_FAILURE(List("", names));
    ASSERT_NO_FATAL_FAILURE(List("-p", paths));
    ClipboardListing named;
    ClipboardListing pathed;
    ASSERT_EQ("", named.Parse(names));
    ASSERT_EQ("", pathed.Parse(paths));
    const std::string helperPath = ChildProcess::PathOf("EndpointsChild.exe");
    for (const OwnedEndpoint& endpoint : Owned()) {
        CopiedLine byName;
        CopiedLine byPath;
        ASSERT_NO_FATAL_FAILURE(FindLine(named, endpoint, byName));
        ASSERT_NO_FATAL_FAILURE(FindLine(pathed, endpoint, byPath));
        EXPECT_EQ("EndpointsChild.exe", byName.name) << endpoint.what;
        EXPECT_EQ(std::to_string(helper.Id()), byName.processId) << endpoint.what;
        EXPECT_EQ(0, lstrcmpiA(helperPath.c_str(), byPath.name.c_str())) << endpoint.what << ": " << byPath.name;
    }
}

TEST_F(QuorlConSession, CsvParsesBackIntoTheSameCellsAsTheDefaultLines)
{
    std::string lines;
    std::string csvText;
    ASSERT_NO_FATAL_FAILURE(List("", lines));
    ASSERT_NO_FATAL_FAILURE(List("/C", csvText));
    ClipboardListing listing;
    ASSERT_EQ("", listing.Parse(lines));
    CsvRecords csv;
    ASSERT_EQ("", csv.Parse(csvText));
    for (const OwnedEndpoint& endpoint : Owned()) {
        CopiedLine line;
        ASSERT_NO_FATAL_FAILURE(FindLine(listing, endpoint, line));
        int found = 0;
        for (const std::vector<std::string>& record : csv.Records())
            found += record == Cells(line);
        EXPECT_EQ(1, found) << endpoint.what << " is not among the CSV records:\n" << csvText;
    }
}

namespace {
// The lines of the listing that the test selects, as cells.
std::vector<std::vector<std::string>> SelectedCells(const ClipboardListing& listing,
                                                    const std::function<bool(const CopiedLine&)>& selects)
{
    std::vector<std::vector<std::string>> cells;
    for (const CopiedLine& line : listing.Lines()) {
        if (selects(line))
            cells.push_back(Cells(line));
    }
    return cells;
}
}

TEST_F(QuorlConSession, ItsNameItsIdAndItsPortEachSelectExactlyItsRows)
{
    std::string everything;
    ASSERT_NO_FATAL_FAILURE(List("", everything));
    ClipboardListing all;
    ASSERT_EQ("", all.Parse(everything));
    const std::string id = std::to_string(helper.Id());
    const std::string port = std::to_string(ports.client);
    const auto ownedByHelper = [&id](const CopiedLine& line) { return line.processId == id; };
    const auto atClientPort = [&port](const CopiedLine& line) {
        return line.localPort == port || line.remotePort == port;
    };
    const struct {
        std::string argument;
        std::function<bool(const CopiedLine&)> selects;
    } cases[] = {
        {"EndpointsChild", ownedByHelper},
        {"endpointschild.EXE", ownedByHelper},
        {id, ownedByHelper},
        {":" + port, atClientPort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        std::string text;
        ASSERT_NO_FATAL_FAILURE(List(c.argument.c_str(), text));
        ClipboardListing selected;
        ASSERT_EQ("", selected.Parse(text));
        CopiedLine clientEnd;
        ASSERT_NO_FATAL_FAILURE(FindLine(selected, Owned()[0], clientEnd));
        EXPECT_EQ(SelectedCells(all, c.selects), SelectedCells(selected, [](const CopiedLine&) { return true; }));
    }
}

TEST_F(QuorlConSession, ANameThatOwnsNothingWritesNothingAndExits4)
{
    ConsoleRun run;
    ASSERT_TRUE(run.Run("QuorlCon.exe", "NoSuchProgram.exe", ConsoleRun::kPipe)) << "QuorlCon.exe did not end";
    EXPECT_EQ(4u, run.exitCode) << run.errors;
    EXPECT_EQ("", run.output);
    EXPECT_EQ("", run.errors);
}

// Every IPv6 socket that the helper opened, which Wine opened on Linux (where `ss -tuan` lists them), is listed with its
// canonical addresses and its type; -6 lists them and -4 none.
TEST_F(QuorlConSession, ListsEveryIpv6SocketOfTheHelperWithCanonicalAddressesAndTheirTypes)
{
    if (!ports.HasIpv6())
        GTEST_SKIP() << "this system has no IPv6";
    for (const char* arguments : {"", "-6"}) {
        SCOPED_TRACE(arguments);
        std::string text;
        ASSERT_NO_FATAL_FAILURE(List(arguments, text));
        ClipboardListing listing;
        ASSERT_EQ("", listing.Parse(text));
        for (const OwnedEndpoint& endpoint : Ipv6Endpoints()) {
            CopiedLine line;
            ASSERT_NO_FATAL_FAILURE(FindLine(listing, endpoint, line));
        }
    }
    std::string ipv4;
    ASSERT_NO_FATAL_FAILURE(List("-4", ipv4));
    ClipboardListing listing;
    ASSERT_EQ("", listing.Parse(ipv4));
    for (const CopiedLine& line : listing.Lines())
        EXPECT_TRUE(line.protocol == "TCP" || line.protocol == "UDP") << line.protocol << " " << line.localAddress;
}

// A port finds a listener bound to :: alone, which the IPv4 tables do not hold; an address finds its rows whatever
// form it is written in.
TEST_F(QuorlConSession, APortFindsTheListenerOnIpv6AloneAndAnAddressItsRowsInAnyForm)
{
    if (!ports.HasIpv6())
        GTEST_SKIP() << "this system has no IPv6";
    const std::vector<OwnedEndpoint> endpoints = Ipv6Endpoints();
    const std::string anyPort = std::to_string(ports.anyListener6);
    const struct {
        std::string argument;
        std::vector<OwnedEndpoint> expected;
        std::function<bool(const CopiedLine&)> selects;    // what every line listed has
    } cases[] = {
        {":" + anyPort, {endpoints[0]},
         [&anyPort](const CopiedLine& line) { return line.localPort == anyPort || line.remotePort == anyPort; }},
        {"0:0:0:0:0:0:0:1", {endpoints[1], endpoints[2], endpoints[3], endpoints[4]},
         [](const CopiedLine& line) { return line.localAddress == "::1" || line.remoteAddress == "::1"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        std::string text;
        ASSERT_NO_FATAL_FAILURE(List(("-6 " + c.argument).c_str(), text));
        ClipboardListing listing;
        ASSERT_EQ("", listing.Parse(text));
        for (const CopiedLine& line : listing.Lines())
            EXPECT_TRUE(c.selects(line)) << line.protocol << " " << line.localAddress << " " << line.localPort;
        for (const OwnedEndpoint& endpoint : c.expected) {
            CopiedLine line;
            ASSERT_NO_FATAL_FAILURE(FindLine(listing, endpoint, line));
        }
    }
}

namespace {
const DWORD kNamedTimeout = 30000;
const DWORD kPollInterval = 250;

// A copy of the endpoints helper under another file name, in a folder of its own, holding its endpoints.
class RenamedHelper {
public:
    explicit RenamedHelper(const std::wstring& fileName)
    {
        const std::wstring copy = folder.CopyAs("EndpointsChild.exe", fileName);
        started = !copy.empty() && helper.StartAt(copy, L"hold");
    }

    UnspellableFolder folder;
    ChildProcess helper;
    bool started = false;
};

// Runs QuorlCon.exe until it lists a row, since the system names a helper's sockets only once it has used them, or
// until the time is up; the last run's exit code and output are in run.
void ListWhenNamed(const char* arguments, ConsoleRun& run)
{
    for (DWORD waited = 0; waited <= kNamedTimeout; waited += kPollInterval) {
        ASSERT_TRUE(run.Run("QuorlCon.exe", arguments, ConsoleRun::kPipe)) << "QuorlCon.exe did not end";
        if (run.exitCode == 0)
            return;
        Sleep(kPollInterval);
    }
}

// Whether every line of the listing belongs to the process, and there is one at least.
bool OnlyRowsOf(const std::string& text, DWORD processId)
{
    ClipboardListing listing;
    if (!listing.Parse(text).empty() || listing.Lines().empty())
        return false;
    for (const CopiedLine& line : listing.Lines()) {
        if (line.processId != std::to_string(processId))
            return false;
    }
    return true;
}
}

// A program named in characters that the code page lacks: its own name selects its rows only, a name of other
// characters none, and a console shows its name whole.
TEST(QuorlConNames, AProgramNamedOutsideTheCodePageIsSelectedByItsOwnCharactersAndAConsoleShowsItsName)
{
    RenamedHelper named(L"\u65E5\u672C.exe");
    ASSERT_TRUE(named.started) << "the helper did not start as 日本.exe";
    ConsoleRun run;
    ASSERT_NO_FATAL_FAILURE(ListWhenNamed(u8"\u65E5\u672C", run));
    EXPECT_EQ(0u, run.exitCode) << "no row named 日本.exe: " << run.errors;
    EXPECT_TRUE(OnlyRowsOf(run.output, named.helper.Id())) << run.output;

    ASSERT_TRUE(run.Run("QuorlCon.exe", u8"\u4E2D\u6587", ConsoleRun::kPipe));
    EXPECT_EQ(4u, run.exitCode) << run.errors;
    EXPECT_EQ("", run.output);

    ASSERT_TRUE(run.Run("QuorlCon.exe", u8"\u65E5\u672C", ConsoleRun::kConsole));
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    EXPECT_EQ(0u, run.output.find(u8"\u65E5\u672C.exe ")) << run.output;
}

TEST(QuorlConNames, AProgramWhoseNameBeginsWithAHyphenIsSelectedAfterTwoHyphens)
{
    RenamedHelper hyphened(L"-x.exe");
    ASSERT_TRUE(hyphened.started) << "the helper did not start as -x.exe";
    ConsoleRun run;
    ASSERT_NO_FATAL_FAILURE(ListWhenNamed("-- -x", run));
    EXPECT_EQ(0u, run.exitCode) << "no row named -x.exe: " << run.errors;
    EXPECT_TRUE(OnlyRowsOf(run.output, hyphened.helper.Id())) << run.output;

    ASSERT_TRUE(run.Run("QuorlCon.exe", "-x", ConsoleRun::kPipe));
    EXPECT_EQ(2u, run.exitCode) << "without --, -x reads as an option";
}
