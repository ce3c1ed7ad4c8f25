// The real IP Helper tables: sockets this test opens on the loopback appear in every enumeration.
#include "RecordingSource.h"
#include <gtest/gtest.h>
#include <algorithm>

namespace {
const DWORD kLoopback = IPv4(127, 0, 0, 1);

// Opens a socket bound to an ephemeral loopback port; answers the socket and its port in host order.
SOCKET OpenLoopbackSocket(int type, DWORD* port)
{
    SOCKET handle = socket(AF_INET, type, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = kLoopback;
    int length = sizeof(address);
    if (handle == INVALID_SOCKET || bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return handle;
    *port = ntohs(address.sin_port);
    return handle;
}

class NetTableLiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(1, source.Start(2, 0));
        listener = OpenLoopbackSocket(SOCK_STREAM, &tcpPort);
        datagrams = OpenLoopbackSocket(SOCK_DGRAM, &udpPort);
        ASSERT_NE(0u, tcpPort);
        ASSERT_NE(0u, udpPort);
        ASSERT_EQ(0, listen(listener, 1));
    }

    void TearDown() override
    {
        closesocket(listener);
        closesocket(datagrams);
    }

    // The recorded calls for this loopback endpoint.
    std::vector<HookCall> CallsFor(bool udp, DWORD localPort) const
    {
        std::vector<HookCall> found;
        std::copy_if(source.calls.begin(), source.calls.end(), std::back_inserter(found), [=](const HookCall& call) {
            return call.udp == udp && call.localAddress == kLoopback && call.localPort == localPort;
        });
        return found;
    }

    RecordingSource source;
    SOCKET listener = INVALID_SOCKET;
    SOCKET datagrams = INVALID_SOCKET;
    DWORD tcpPort = 0;
    DWORD udpPort = 0;
};
}

TEST_F(NetTableLiveTest, OwnListenerAndUdpSocketAppearInEveryEnumeration)
{
    struct Case {
        const char* name;
        int (NetTableSource::*enumerate)();
        bool udp;
        bool extendedOnly;  // the XP owner tables unbound, so the extended ones serve
        bool owners;
    };
    const Case cases[] = {
        {"plain TCP", &NetTableSource::EnumTcp, false, false, false},
        {"TCP with owners", &NetTableSource::EnumTcpEx, false, false, true},
        {"TCP with owners from the extended table", &NetTableSource::EnumTcpEx, false, true, true},
        {"plain UDP", &NetTableSource::EnumUdp, true, false, false},
        {"UDP with owners", &NetTableSource::EnumUdpEx, true, false, true},
        {"UDP with owners from the extended table", &NetTableSource::EnumUdpEx, true, true, true},
    };
    const NetTableSource::AllocateAndGetExTableFn xpTcp = source.allocateAndGetTcpExTableFromStack;
    const NetTableSource::AllocateAndGetExTableFn xpUdp = source.allocateAndGetUdpExTableFromStack;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source.calls.clear();
        source.allocateAndGetTcpExTableFromStack = c.extendedOnly ? nullptr : xpTcp;
        source.allocateAndGetUdpExTableFromStack = c.extendedOnly ? nullptr : xpUdp;
        int count = (source.*c.enumerate)();
        EXPECT_EQ(static_cast<int>(source.calls.size()), count);
        std::vector<HookCall> found = CallsFor(c.udp, c.udp ? udpPort : tcpPort);
        ASSERT_EQ(1u, found.size());
        EXPECT_EQ(c.udp ? 0u : DWORD(MIB_TCP_STATE_LISTEN), found[0].state);
        EXPECT_EQ(0u, found[0].remotePort);
        if (!c.owners) {
            EXPECT_EQ(kNoOwner, found[0].processId);
        }
    }
}

TEST_F(NetTableLiveTest, EstablishedConnectionShowsBothEndsWithTheirPorts)
{
    DWORD clientPort = 0;
    SOCKET client = OpenLoopbackSocket(SOCK_STREAM, &clientPort);
    sockaddr_in server = {};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = kLoopback;
    server.sin_port = htons(static_cast<u_short>(tcpPort));
    ASSERT_EQ(0, connect(client, reinterpret_cast<sockaddr*>(&server), sizeof(server)));
    SOCKET accepted = accept(listener, nullptr, nullptr);
    EXPECT_NE(INVALID_SOCKET, accepted);

    EXPECT_LT(0, source.EnumTcp());
    const std::vector<HookCall> clientEnd = {{false, kLoopback, clientPort, kLoopback, tcpPort, kNoOwner, 5}};
    EXPECT_EQ(clientEnd, CallsFor(false, clientPort));
    const std::vector<HookCall> found = CallsFor(false, tcpPort);
    const HookCall serverEnd = {false, kLoopback, tcpPort, kLoopback, clientPort, kNoOwner, 5};
    EXPECT_NE(found.end(), std::find(found.begin(), found.end(), serverEnd));

    closesocket(accepted);
    closesocket(client);
}

TEST_F(NetTableLiveTest, ClosingAConnectionThatDoesNotExistAnswersZero)
{
    EXPECT_EQ(0, source.CloseTcpConnection(kLoopback, tcpPort, kLoopback, 1, MIB_TCP_STATE_ESTAB));
}
