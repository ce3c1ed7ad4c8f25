// Deleting TCP connections against a fake table: matching criteria, the row handed over, refusals, absent rows.
#include "FakeIpHelper.h"
#include "RecordingSource.h"
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {
const DWORD kLoopback = IPv4(127, 0, 0, 1);

// A listener on port 80, both ends of one loopback connection to it, and a connection in TIME_WAIT.
const MIB_TCPROW_OWNER_PID kConnections[] = {
    {MIB_TCP_STATE_LISTEN, IPv4(0, 0, 0, 0), WirePort(0x00, 0x50), IPv4(0, 0, 0, 0), 0, 4},
    {MIB_TCP_STATE_ESTAB, kLoopback, WirePort(0x00, 0x50), kLoopback, WirePort(0xC3, 0x50), 4},
    {MIB_TCP_STATE_ESTAB, kLoopback, WirePort(0xC3, 0x50), kLoopback, WirePort(0x00, 0x50), 8},
    {MIB_TCP_STATE_TIME_WAIT, kLoopback, WirePort(0xC3, 0x51), IPv4(10, 0, 0, 2), WirePort(0x01, 0xBB), 0},
};

// The same rows as a system may give them: the upper half of every port field holds whatever was there.
const MIB_TCPROW_OWNER_PID kConnectionsWithStalePortBytes[] = {
    {MIB_TCP_STATE_LISTEN, IPv4(0, 0, 0, 0), WirePort(0x00, 0x50, 0xCC, 0xCC), IPv4(0, 0, 0, 0),
     WirePort(0, 0, 0x12, 0x34), 4},
    {MIB_TCP_STATE_ESTAB, kLoopback, WirePort(0x00, 0x50, 0xFF, 0xFF), kLoopback, WirePort(0xC3, 0x50, 0x01, 0x00), 4},
    {MIB_TCP_STATE_ESTAB, kLoopback, WirePort(0xC3, 0x50, 0xAB, 0xCD), kLoopback, WirePort(0x00, 0x50, 0x00, 0x80), 8},
    {MIB_TCP_STATE_TIME_WAIT, kLoopback, WirePort(0xC3, 0x51, 0x7F, 0x00), IPv4(10, 0, 0, 2),
     WirePort(0x01, 0xBB, 0xEE, 0xEE), 0},
};

class NetTableCloseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(1, source.Start(2, 0));
        tables.tcp.assign(std::begin(kConnections), std::end(kConnections));
        BindFakes(&source, &tables, kPlain | kSetEntry);
    }

    FakeTables tables;
    RecordingSource source;
};
}

// Only the 16-bit port values count, so rows whose port fields carry stale upper bytes match alike.
TEST_F(NetTableCloseTest, DeletesEveryMatchingRowWithStateDeleteTcb)
{
    struct Case {
        const char* name;
        DWORD localAddress, localPort, remoteAddress, remotePort, state;
        int refusedRow;
        DWORD refusal;      // what SetTcpEntry answers for the refused row
        int deleted;
        std::vector<int> requested;
        DWORD closeError;
    };
    const Case cases[] = {
        {"every criterion 0 matches every row", 0, 0, 0, 0, 0, -1, 0, 4, {0, 1, 2, 3}, 0},
        {"full endpoint and state 5 match one row", kLoopback, 80, kLoopback, 50000, 5, -1, 0, 1, {1}, 0},
        {"a local port alone matches listener and connection", 0, 80, 0, 0, 0, -1, 0, 2, {0, 1}, 0},
        {"a different state matches nothing", kLoopback, 80, kLoopback, 50000, MIB_TCP_STATE_LISTEN, -1, 0, 0, {}, 0},
        {"an endpoint not in the table matches nothing", kLoopback, 80, kLoopback, 50002, 5, -1, 0, 0, {}, 0},
        {"a refused row is not counted, the rest still tried", 0, 0, 0, 0, 0, 1, ERROR_ACCESS_DENIED, 3,
         {0, 1, 2, 3}, ERROR_ACCESS_DENIED},
        {"the system's code for a refusal is kept as it came", kLoopback, 80, kLoopback, 50000, 5, 1,
         ERROR_MR_MID_NOT_FOUND, 0, {1}, ERROR_MR_MID_NOT_FOUND},
    };
    struct Table {
        const char* name;
        const MIB_TCPROW_OWNER_PID* rows;
    };
    const Table tableKinds[] = {
        {"clean port fields", kConnections},
        {"port fields with stale upper bytes", kConnectionsWithStalePortBytes},
    };
    for (const Table& kind : tableKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
            tables.tcp.assign(kind.rows, kind.rows + std::size(kConnections));
            tables.deleteRequests.clear();
            tables.refused = c.refusedRow < 0 ? nullptr : &kind.rows[c.refusedRow];
            tables.refusal = c.refusal;
            source.closeError = 1;
            EXPECT_EQ(c.deleted, source.CloseTcpConnection(c.localAddress, c.localPort, c.remoteAddress,
                                                           c.remotePort, c.state));
            EXPECT_EQ(c.closeError, source.closeError);
            ASSERT_EQ(c.requested.size(), tables.deleteRequests.size());
            for (size_t i = 0; i < c.requested.size(); ++i)
                EXPECT_EQ(Fields(kind.rows[c.requested[i]], MIB_TCP_STATE_DELETE_TCB),
                          Fields(tables.deleteRequests[i]));
        }
    }
    EXPECT_TRUE(source.calls.empty());
}

// The second close finds no row, which is no refusal: nothing is left to close.
TEST_F(NetTableCloseTest, AConnectionClosedOnceIsGoneTheSecondTime)
{
    EXPECT_EQ(1, source.CloseTcpConnection(kLoopback, 50000, kLoopback, 80, MIB_TCP_STATE_ESTAB));
    source.closeError = ERROR_ACCESS_DENIED;
    EXPECT_EQ(0, source.CloseTcpConnection(kLoopback, 50000, kLoopback, 80, MIB_TCP_STATE_ESTAB));
    EXPECT_EQ(0u, source.closeError);
    EXPECT_EQ(1u, tables.deleteRequests.size());
}

TEST_F(NetTableCloseTest, WithoutSetTcpEntryNothingIsRead)
{
    BindFakes(&source, &tables, kPlain);
    EXPECT_EQ(NetTableSource::kTableUnread, source.CloseTcpConnection(0, 0, 0, 0, 0));
    EXPECT_EQ(0, tables.plainCalls);
}
