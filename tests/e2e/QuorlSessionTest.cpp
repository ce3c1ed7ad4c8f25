// The real Quorl.exe driven from outside: its copied list shows a helper's live endpoints through toggles and Enter.
#include "e2e/QuorlSession.h"
#include "res/resource.h"
#include <algorithm>
#include <string>

namespace {
struct ExpectedLine {
    const char* what;
    const char* protocol;
    unsigned localPort;
    const char* remoteAddress;
    unsigned remotePort;
    const char* state;
};

// The helper's endpoints as a copy shows them: the listener, both ends of its connection and the UDP socket.
std::vector<ExpectedLine> HelperLines(unsigned listenerPort, unsigned clientPort, unsigned udpPort)
{
    return {
        {"listener", "TCP", listenerPort, "0.0.0.0", 0, "Listening"},
        {"accepted server end", "TCP", listenerPort, "127.0.0.1", clientPort, "Established"},
        {"client end", "TCP", clientPort, "127.0.0.1", listenerPort, "Established"},
        {"UDP socket, no state", "UDP", udpPort, "0.0.0.0", 0, ""},
    };
}

// The one line of the listing for an expected endpoint; a fatal failure when there is none or more than one.
void FindLine(const ClipboardListing& listing, const ExpectedLine& expected, CopiedLine& found)
{
    std::vector<CopiedLine> lines =
        listing.Matching(expected.protocol, expected.localPort, expected.remoteAddress, expected.remotePort);
    ASSERT_EQ(1u, lines.size()) << expected.what << " on port " << expected.localPort;
    found = lines[0];
}

void ExpectLineWithState(const ClipboardListing& listing, const ExpectedLine& expected)
{
    CopiedLine found;
    ASSERT_NO_FATAL_FAILURE(FindLine(listing, expected, found));
    EXPECT_EQ(expected.state, found.state) << expected.what;
}

// The part of a path after its last backslash.
std::string FileNamePart(const std::string& path)
{
    return path.substr(path.find_last_of('\\') + 1);
}
}

TEST_F(QuorlSession, CopyListsTheListenerBothEstablishedEndsAndTheUdpSocketInListOrder)
{
    char caption[256] = "";
    GetWindowTextA(window, caption, sizeof(caption));
    EXPECT_EQ(0u, std::string(caption).rfind("Quorl 1.00  --  ", 0)) << caption;
    ClipboardListing listing;
    ASSERT_NO_FATAL_FAILURE(CopyAll(listing));
    for (const ExpectedLine& expected : HelperLines(listenerPort, clientPort, udpPort))
        ExpectLineWithState(listing, expected);
    // The first refresh sorts by protocol, descending, and the copy keeps the list's order: UDP lines come first.
    const std::vector<CopiedLine>& lines = listing.Lines();
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end(), [](const CopiedLine& p, const CopiedLine& q) {
        return p.protocol == "UDP" && q.protocol == "TCP";
    }));
}

TEST_F(QuorlSession, UdpOffDropsEveryUdpLineAndUdpOnBringsTheSocketBack)
{
    ClipboardListing withoutUdp;
    Command(CMD_SHOW_UDP);
    ASSERT_NO_FATAL_FAILURE(CopyAll(withoutUdp));
    for (const CopiedLine& line : withoutUdp.Lines())
        EXPECT_EQ("TCP", line.protocol) << line.localAddress << ":" << line.localPort;
    for (const ExpectedLine& expected : HelperLines(listenerPort, clientPort, udpPort)) {
        if (std::string(expected.protocol) == "TCP")
            ExpectLineWithState(withoutUdp, expected);
    }

    ClipboardListing withUdp;
    Command(CMD_SHOW_UDP);
    ASSERT_NO_FATAL_FAILURE(CopyAll(withUdp));
    EXPECT_TRUE(withUdp.HasLocalPort("UDP", udpPort));
}

TEST_F(QuorlSession, PathRebuildsTheListWithEachNameTheFileNameOfItsPath)
{
    ClipboardListing names;
    ASSERT_NO_FATAL_FAILURE(CopyAll(names));
    unsigned newPort = OpenListener();
    ASSERT_NE(0u, newPort) << "the helper opened no further listener";

    ClipboardListing paths;
    Command(CMD_SHOW_PATH);
    ASSERT_NO_FATAL_FAILURE(CopyAll(paths));
    EXPECT_TRUE(paths.HasLocalPort("TCP", newPort)) << "the toggle did not rebuild the list";
    for (const ExpectedLine& expected : HelperLines(listenerPort, clientPort, udpPort)) {
        CopiedLine named;
        CopiedLine pathed;
        ASSERT_NO_FATAL_FAILURE(FindLine(names, expected, named));
        ASSERT_NO_FATAL_FAILURE(FindLine(paths, expected, pathed));
        EXPECT_EQ(named.name, FileNamePart(pathed.name)) << expected.what;
    }
}

TEST_F(QuorlSession, EnterRefreshesSoThatANewListenerAppears)
{
    ClipboardListing first;
    ASSERT_NO_FATAL_FAILURE(CopyAll(first));  // the first refresh has run by now
    unsigned newPort = OpenListener();
    ASSERT_NE(0u, newPort) << "the helper opened no further listener";
    ClipboardListing unrefreshed;
    ASSERT_NO_FATAL_FAILURE(CopyAll(unrefreshed));
    EXPECT_FALSE(unrefreshed.HasLocalPort("TCP", newPort)) << "listed before any refresh";

    ClipboardListing refreshed;
    PressEnter();
    ASSERT_NO_FATAL_FAILURE(CopyAll(refreshed));
    ExpectLineWithState(refreshed, {"new listener", "TCP", newPort, "0.0.0.0", 0, "Listening"});
}
