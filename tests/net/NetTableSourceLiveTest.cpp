// The real IP Helper tables: sockets this test opens on the loopback of either family appear in every enumeration.
#include "RecordingSource.h"
#include <gtest/gtest.h>
#include <algorithm>

namespace {
// The loopback of a family: its address text and the socket address at a port (host order).
struct Loopback {
    int family;
    const char* text;
};
// The order matters: index 0 is IPv4 and 1 is IPv6, both in the fixture's sockets and in the
// loopback field of the test cases.
const Loopback kLoopbacks[] = {{AF_INET, "127.0.0.1"}, {AF_INET6, "::1"}};

sockaddr_storage SocketAddress(const Loopback& loopback, DWORD port)
{
    // sockaddr_storage is large enough and suitably aligned for either family. Zeroing it also
    // leaves the IPv6 flow label and scope id at 0.
    sockaddr_storage address = {};
    if (loopback.family == AF_INET6) {
        sockaddr_in6& ipv6 = reinterpret_cast<sockaddr_in6&>(address);
        ipv6.sin6_family = AF_INET6;
        ipv6.sin6_addr = in6addr_loopback;
        ipv6.sin6_port = htons(static_cast<u_short>(port));
    } else {
        sockaddr_in& ipv4 = reinterpret_cast<sockaddr_in&>(address);
        ipv4.sin_family = AF_INET;
        ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ipv4.sin_port = htons(static_cast<u_short>(port));
    }
    return address;
}

int AddressLength(const Loopback& loopback)
{
    // The length of the family's own structure, not of sockaddr_storage, so that bind and connect
    // get the size that fits the address.
    return loopback.family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

// Opens a socket bound to an ephemeral loopback port; answers the socket and its port in host order.
SOCKET OpenLoopbackSocket(const Loopback& loopback, int type, DWORD* port)
{
    // On failure the port is left as it was, so callers start it at 0 and take 0 to mean that
    // nothing was opened. A handle whose bind failed is still returned and has to be closed by the
    // caller.
    SOCKET handle = socket(loopback.family, type, 0);
    sockaddr_storage address = SocketAddress(loopback, 0);
    int length = AddressLength(loopback);
    // The order counts: binding to port 0 lets the system choose a port, and only then can
    // getsockname write the chosen one back into address.
    if (handle == INVALID_SOCKET || bind(handle, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return handle;
    *port = ntohs(loopback.family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                              : reinterpret_cast<sockaddr_in&>(address).sin_port);
    return handle;
}

// A listener and a UDP socket on the loopback of each family.
class NetTableLiveTest : public ::testing::Test {
protected:
    // The defaults describe sockets that were never opened, so TearDown can go over both entries
    // even if SetUp stopped early.
    struct Sockets {
        SOCKET listener = INVALID_SOCKET;
        SOCKET datagrams = INVALID_SOCKET;
        DWORD tcpPort = 0;
        DWORD udpPort = 0;
    };

    void SetUp() override
    {
        // Comes before the sockets because nothing else in this fixture starts Winsock, and socket
        // fails until that is done.
        ASSERT_EQ(1, source.Start(2, 0));
        for (int at = 0; at < 2; ++at) {
            Sockets& opened = sockets[at];
            opened.listener = OpenLoopbackSocket(kLoopbacks[at], SOCK_STREAM, &opened.tcpPort);
            opened.datagrams = OpenLoopbackSocket(kLoopbacks[at], SOCK_DGRAM, &opened.udpPort);
            if (kLoopbacks[at].family == AF_INET6 && opened.tcpPort == 0)
                continue;    // a system without IPv6: its cases are passed over
            ASSERT_NE(0u, opened.tcpPort) << kLoopbacks[at].text;
            ASSERT_NE(0u, opened.udpPort) << kLoopbacks[at].text;
            // Lets a client's connect complete before accept is called, which the connection test
            // relies on as it does both on one thread.
            ASSERT_EQ(0, listen(opened.listener, 1));
        }
    }

    // Whether the loopback's sockets are open; only IPv6's may not be, on a system without it.
    bool Opened(int loopback) const
    {
        // The TCP port is enough to tell: where it is not 0, SetUp has also asserted the UDP port.
        return sockets[loopback].tcpPort != 0;
    }

    void TearDown() override
    {
        // GoogleTest runs this after a failed SetUp too. Closing INVALID_SOCKET merely returns an
        // error, which is ignored.
        for (Sockets& opened : sockets) {
            closesocket(opened.listener);
            closesocket(opened.datagrams);
        }
    }

    // The recorded calls for this loopback endpoint, their addresses without the zone that the table may give the
    // loopback (Wine gives ::1 one; only a link-local address's zone is shown).
    std::vector<HookCall> CallsFor(bool udp, const Loopback& loopback, DWORD localPort) const
    {
        std::vector<HookCall> found;
        // Taken by value, since the zones are cut from the copy and the recorded calls must stay
        // as they came.
        for (HookCall call : source.calls) {
            call.localAddress = WithoutZone(call.localAddress);
            call.remoteAddress = WithoutZone(call.remoteAddress);
            if (call.udp == udp && call.localAddress == loopback.text && call.localPort == localPort)
                found.push_back(call);
        }
        return found;
    }

    static std::string WithoutZone(const std::string& address)
    {
        // Without a '%' find gives npos and substr returns the whole text, so IPv4 addresses pass
        // unchanged; fe80::1%3 becomes fe80::1.
        return address.substr(0, address.find('%'));
    }

    RecordingSource source;
    Sockets sockets[2];
};
}

// The tables are the system's own and hold other programs' rows too, so the test checks the total
// only against the recorded calls and then looks for its own ports.
TEST_F(NetTableLiveTest, OwnListenerAndUdpSocketAppearInEveryEnumerationOfTheirFamily)
{
    struct Case {
        const char* name;
        int (NetTableSource::*enumerate)();
        int loopback;
        bool udp;
        bool extendedOnly;  // the XP owner tables unbound, so the extended ones serve
        bool owners;
    };
    const Case cases[] = {
        {"plain TCP", &NetTableSource::EnumTcp, 0, false, false, false},
        {"TCP with owners", &NetTableSource::EnumTcpEx, 0, false, false, true},
        {"TCP with owners from the extended table", &NetTableSource::EnumTcpEx, 0, false, true, true},
        {"plain UDP", &NetTableSource::EnumUdp, 0, true, false, false},
        {"UDP with owners", &NetTableSource::EnumUdpEx, 0, true, false, true},
        {"UDP with owners from the extended table", &NetTableSource::EnumUdpEx, 0, true, true, true},
        {"plain TCPv6", &NetTableSource::EnumTcp6, 1, false, false, false},
        {"TCPv6 with owners", &NetTableSource::EnumTcp6Ex, 1, false, false, true},
        {"TCPv6 with owners from the extended table", &NetTableSource::EnumTcp6Ex, 1, false, true, true},
        {"plain UDPv6", &NetTableSource::EnumUdp6, 1, true, false, false},
        {"UDPv6 with owners", &NetTableSource::EnumUdp6Ex, 1, true, false, true},
        {"UDPv6 with owners from the extended table", &NetTableSource::EnumUdp6Ex, 1, true, true, true},
    };
    // Kept so that a case can put the system's functions back after an earlier one has set them to
    // null.
    const NetTableSource::AllocateAndGetExTableFn xpTcp = source.allocateAndGetTcpExTableFromStack;
    const NetTableSource::AllocateAndGetExTableFn xpUdp = source.allocateAndGetUdpExTableFromStack;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!Opened(c.loopback))
            continue;
        source.calls.clear();
        // Assigned in every case, not just the extended ones, so that the result does not depend
        // on the order of the cases.
        source.allocateAndGetTcpExTableFromStack = c.extendedOnly ? nullptr : xpTcp;
        source.allocateAndGetUdpExTableFromStack = c.extendedOnly ? nullptr : xpUdp;
        int count = (source.*c.enumerate)();
        EXPECT_EQ(static_cast<int>(source.calls.size()), count);
        const Sockets& opened = sockets[c.loopback];
        std::vector<HookCall> found = CallsFor(c.udp, kLoopbacks[c.loopback], c.udp ? opened.udpPort : opened.tcpPort);
        // Exactly one row: a missing socket and a row handed over twice both fail here.
        ASSERT_EQ(1u, found.size());
        // UDP rows have no state and report 0; the TCP socket is only listening, so its remote
        // port below must be 0 as well.
        EXPECT_EQ(c.udp ? 0u : DWORD(MIB_TCP_STATE_LISTEN), found[0].state);
        EXPECT_EQ(0u, found[0].remotePort);
        if (!c.owners) {
            EXPECT_EQ(kNoOwner, found[0].processId);
        }
    }
}

TEST_F(NetTableLiveTest, EstablishedConnectionShowsBothEndsWithTheirPortsInEitherFamily)
{
    struct Case {
        int loopback;
        int (NetTableSource::*enumerate)();
    };
    const Case cases[] = {{0, &NetTableSource::EnumTcp}, {1, &NetTableSource::EnumTcp6}};
    for (const Case& c : cases) {
        const Loopback& loopback = kLoopbacks[c.loopback];
        SCOPED_TRACE(loopback.text);
        if (!Opened(c.loopback))
            continue;
        const DWORD serverPort = sockets[c.loopback].tcpPort;
        DWORD clientPort = 0;
        // Bound before it connects, so that the client's port is known and its row can be found by
        // it.
        SOCKET client = OpenLoopbackSocket(loopback, SOCK_STREAM, &clientPort);
        sockaddr_storage server = SocketAddress(loopback, serverPort);
        ASSERT_EQ(0, connect(client, reinterpret_cast<sockaddr*>(&server), AddressLength(loopback)));
        SOCKET accepted = accept(sockets[c.loopback].listener, nullptr, nullptr);
        EXPECT_NE(INVALID_SOCKET, accepted);

        source.calls.clear();
        EXPECT_LT(0, (source.*c.enumerate)());
        // The same connection has two rows, one for each end, with local and remote ports swapped.
        const std::vector<HookCall> clientEnd = {
            {false, loopback.text, clientPort, loopback.text, serverPort, kNoOwner, 5}};
        EXPECT_EQ(clientEnd, CallsFor(false, loopback, clientPort));
        // The listener has the same local port as the accepted connection, so more than one call
        // can come back here. The test therefore searches for the server's end, while the client's
        // port must give exactly one call.
        const std::vector<HookCall> found = CallsFor(false, loopback, serverPort);
        const HookCall serverEnd = {false, loopback.text, serverPort, loopback.text, clientPort, kNoOwner, 5};
        EXPECT_NE(found.end(), std::find(found.begin(), found.end(), serverEnd));

        closesocket(accepted);
        closesocket(client);
    }
}

TEST_F(NetTableLiveTest, ClosingAConnectionThatDoesNotExistAnswersZero)
{
    // The port belongs to a socket that only listens and has no peer at port 1, so no row matches
    // and nothing is closed.
    EXPECT_EQ(0, source.CloseTcpConnection(IPv4(127, 0, 0, 1), sockets[0].tcpPort, IPv4(127, 0, 0, 1), 1,
                                           MIB_TCP_STATE_ESTAB));
}
