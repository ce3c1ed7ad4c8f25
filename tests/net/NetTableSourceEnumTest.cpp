// Enumerations against fake tables: rows as hook calls, owner sources in order, empty and failing tables.
#include "FakeIpHelper.h"
#include "RecordingSource.h"
#include <gtest/gtest.h>

namespace {
// Three connections: one owned by process 0, a listener with a stale remote end, ports with upper bytes set.
const MIB_TCPROW_OWNER_PID kTcpRows[] = {
    {MIB_TCP_STATE_ESTAB, IPv4(127, 0, 0, 1), WirePort(0x00, 0x50), IPv4(10, 0, 0, 2), WirePort(0x01, 0xBB), 0},
    {MIB_TCP_STATE_LISTEN, IPv4(0, 0, 0, 0), WirePort(0x1F, 0x90), IPv4(10, 0, 0, 3), WirePort(0x12, 0x34), 4242},
    {MIB_TCP_STATE_TIME_WAIT, IPv4(192, 168, 1, 5), WirePort(0xC3, 0x50, 0xAB, 0xCD), IPv4(192, 168, 1, 9),
     WirePort(0x00, 0x16, 0xFF, 0xFF), 7},
};

const MIB_UDPROW_OWNER_PID kUdpRows[] = {
    {IPv4(127, 0, 0, 1), WirePort(0x00, 0x35), 0},
    {IPv4(0, 0, 0, 0), WirePort(0x00, 0x89, 0x12, 0x34), 99},
};

const std::vector<HookCall> kTcpWithOwners = {
    {false, IPv4(127, 0, 0, 1), 80, IPv4(10, 0, 0, 2), 443, 0, MIB_TCP_STATE_ESTAB},
    {false, IPv4(0, 0, 0, 0), 8080, IPv4(10, 0, 0, 3), 0, 4242, MIB_TCP_STATE_LISTEN},
    {false, IPv4(192, 168, 1, 5), 50000, IPv4(192, 168, 1, 9), 22, 7, MIB_TCP_STATE_TIME_WAIT},
};

const std::vector<HookCall> kTcpWithoutOwners = {
    {false, IPv4(127, 0, 0, 1), 80, IPv4(10, 0, 0, 2), 443, kNoOwner, MIB_TCP_STATE_ESTAB},
    {false, IPv4(0, 0, 0, 0), 8080, IPv4(10, 0, 0, 3), 0, kNoOwner, MIB_TCP_STATE_LISTEN},
    {false, IPv4(192, 168, 1, 5), 50000, IPv4(192, 168, 1, 9), 22, kNoOwner, MIB_TCP_STATE_TIME_WAIT},
};

const std::vector<HookCall> kUdpWithOwners = {
    {true, IPv4(127, 0, 0, 1), 53, 0, 0, 0, 0},
    {true, IPv4(0, 0, 0, 0), 137, 0, 0, 99, 0},
};

const std::vector<HookCall> kUdpWithoutOwners = {
    {true, IPv4(127, 0, 0, 1), 53, 0, 0, kNoOwner, 0},
    {true, IPv4(0, 0, 0, 0), 137, 0, 0, kNoOwner, 0},
};

typedef int (*Operation)(NetTableSource& source);

int EnumTcp(NetTableSource& source) { return source.EnumTcp(); }
int EnumTcpEx(NetTableSource& source) { return source.EnumTcpEx(); }
int EnumUdp(NetTableSource& source) { return source.EnumUdp(); }
int EnumUdpEx(NetTableSource& source) { return source.EnumUdpEx(); }
int CloseEveryConnection(NetTableSource& source) { return source.CloseTcpConnection(0, 0, 0, 0, 0); }

class NetTableEnumTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(1, source.Start(2, 0)); }

    // Fresh fixture rows (or none), answering as told, served by the given fakes; no hook call yet.
    void Serve(int bindings, FakeFetch fetch = FakeFetch::kServes, bool empty = false)
    {
        tables = FakeTables();
        if (!empty) {
            tables.tcp.assign(std::begin(kTcpRows), std::end(kTcpRows));
            tables.udp.assign(std::begin(kUdpRows), std::end(kUdpRows));
        }
        tables.fetch = fetch;
        source.calls.clear();
        source.sizes.clear();
        BindFakes(&source, &tables, bindings);
    }

    FakeTables tables;
    RecordingSource source;
};
}

TEST_F(NetTableEnumTest, EveryRowBecomesOneHookCallInTableOrder)
{
    struct Case {
        const char* name;
        Operation enumerate;
        int bindings;
        const std::vector<HookCall>* expected;
    };
    const Case cases[] = {
        {"plain TCP table: no owners", EnumTcp, kPlain, &kTcpWithoutOwners},
        {"XP TCP table: owners unchanged", EnumTcpEx, kAllocate, &kTcpWithOwners},
        {"extended TCP table: owners unchanged", EnumTcpEx, kExtended, &kTcpWithOwners},
        {"plain UDP table: no owners", EnumUdp, kPlain, &kUdpWithoutOwners},
        {"XP UDP table: owners unchanged", EnumUdpEx, kAllocate, &kUdpWithOwners},
        {"extended UDP table: owners unchanged", EnumUdpEx, kExtended, &kUdpWithOwners},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.bindings);
        EXPECT_EQ(static_cast<int>(c.expected->size()), c.enumerate(source));
        EXPECT_EQ(*c.expected, source.calls);
        EXPECT_EQ((std::vector<SizeCall>{{static_cast<DWORD>(c.expected->size()), 0}}), source.sizes)
            << "the entry count comes once, before the first entry";
    }
}

TEST_F(NetTableEnumTest, OwnerTablesAreTriedXpFirstThenExtendedElseNothing)
{
    struct Case {
        const char* name;
        Operation enumerate;
        int bindings;
        int allocateCalls;
        int extendedCalls;
        int count;
    };
    const Case cases[] = {
        {"TCP: XP table when bound", EnumTcpEx, kPlain | kExtended | kAllocate, 1, 0, 3},
        {"TCP: extended table without the XP one", EnumTcpEx, kPlain | kExtended, 0, 2, 3},
        {"TCP: neither owner table", EnumTcpEx, kPlain, 0, 0, 0},
        {"UDP: XP table when bound", EnumUdpEx, kPlain | kExtended | kAllocate, 1, 0, 2},
        {"UDP: extended table without the XP one", EnumUdpEx, kPlain | kExtended, 0, 2, 2},
        {"UDP: neither owner table", EnumUdpEx, kPlain, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.bindings);
        EXPECT_EQ(c.count, c.enumerate(source));
        EXPECT_EQ(c.count, static_cast<int>(source.calls.size()));
        EXPECT_EQ(c.allocateCalls, tables.allocateCalls);
        EXPECT_EQ(c.extendedCalls, tables.extendedCalls);
        EXPECT_EQ(0, tables.plainCalls);
    }
}

TEST_F(NetTableEnumTest, EmptyOrFailingTablesAnswerWithoutHooksAndAreNotReadAgain)
{
    struct Reader {
        const char* name;
        Operation run;
        int bindings;
        int sizeQueries;
        int unreadAnswer;   // what a table that cannot be read gives
    };
    const Reader readers[] = {
        {"plain TCP", EnumTcp, kPlain, 1, 0},
        {"plain UDP", EnumUdp, kPlain, 1, 0},
        {"extended TCP", EnumTcpEx, kExtended, 1, 0},
        {"extended UDP", EnumUdpEx, kExtended, 1, 0},
        {"XP TCP", EnumTcpEx, kAllocate, 0, 0},
        {"XP UDP", EnumUdpEx, kAllocate, 0, 0},
        {"closing every connection", CloseEveryConnection, kPlain | kSetEntry, 1, NetTableSource::kTableUnread},
    };
    struct Condition {
        const char* name;
        FakeFetch fetch;
        bool empty;
    };
    const Condition conditions[] = {
        {"empty table", FakeFetch::kServes, true},
        {"failing fetch", FakeFetch::kFails, false},
    };
    for (const Reader& reader : readers) {
        for (const Condition& condition : conditions) {
            SCOPED_TRACE(std::string(reader.name) + ", " + condition.name);
            Serve(reader.bindings, condition.fetch, condition.empty);
            source.lastRead = condition.empty ? NetTableSource::kReadFailed : NetTableSource::kReadWhole;
            source.readError = condition.empty ? ERROR_NOT_SUPPORTED : NO_ERROR;
            EXPECT_EQ(condition.empty ? 0 : reader.unreadAnswer, reader.run(source));
            if (reader.run != CloseEveryConnection) {
                EXPECT_EQ(condition.empty ? NetTableSource::kReadWhole : NetTableSource::kReadFailed, source.lastRead)
                    << "an empty table is read whole";
                EXPECT_EQ(condition.empty ? NO_ERROR : ERROR_NOT_SUPPORTED, source.readError)
                    << "a failed read keeps the system's code";
            }
            EXPECT_TRUE(source.calls.empty());
            EXPECT_TRUE(tables.deleteRequests.empty());
            EXPECT_EQ(reader.sizeQueries, tables.sizeQueries);
        }
    }
}

// A busy system opens connections between the size query and the fetch. The fetch asks room to spare, so a table that
// grew a little is read at once and one that grew by a burst at the second fetch; one that keeps outgrowing every
// fetch is given up after a few and said to be unread.
TEST_F(NetTableEnumTest, ATableThatGrowsBeforeTheFetchIsReadWithRoomToSpareOrSaidUnread)
{
    struct Reader {
        const char* name;
        Operation run;
        int bindings;
        bool udp;
        int unreadAnswer;
    };
    const Reader readers[] = {
        {"plain TCP", EnumTcp, kPlain, false, 0},
        {"plain UDP", EnumUdp, kPlain, true, 0},
        {"extended TCP", EnumTcpEx, kExtended, false, 0},
        {"extended UDP", EnumUdpEx, kExtended, true, 0},
        {"closing every connection", CloseEveryConnection, kPlain | kSetEntry, false, NetTableSource::kTableUnread},
    };
    const int attempts = NetTableSource::kTableFetchAttempts;
    // More rows of each kind than the room to spare holds, for the smallest row (8 bytes).
    const int burst = NetTableSource::kTableSlackBytes / 8 + 100;
    struct Growth {
        const char* name;
        int growths;
        int growthRows;
        bool doubles;
        int fetches;
        bool read;
    };
    const Growth growths[] = {
        {"a row after the size query", 1, 1, false, 1, true},
        {"a row after every call", -1, 1, false, 1, true},
        {"a burst after the size query", 1, burst, false, 2, true},
        {"a burst doubling after every call", -1, burst, true, attempts, false},
    };
    ASSERT_GE(attempts, 2);
    ASSERT_LE(attempts, 10) << "a small fixed bound";
    for (const Reader& reader : readers) {
        for (const Growth& growth : growths) {
            SCOPED_TRACE(std::string(reader.name) + ", " + growth.name);
            Serve(reader.bindings, FakeFetch::kGrows);
            tables.growths = growth.growths;
            tables.growthRows = growth.growthRows;
            tables.growthDoubles = growth.doubles;
            const int answer = reader.run(source);
            // A table stops growing once it has been read: the rows it holds now, and those closed, are the rows read.
            const size_t tcpRows = tables.tcp.size() + tables.deleteRequests.size();
            const int rowsAtTheRead = static_cast<int>(reader.udp ? tables.udp.size() : tcpRows);
            EXPECT_EQ(growth.read ? rowsAtTheRead : reader.unreadAnswer, answer);
            EXPECT_EQ(1, tables.sizeQueries) << "the size is asked once; a fetch that fails tells the new one";
            EXPECT_EQ(growth.fetches, tables.fetches);
            if (reader.run != CloseEveryConnection) {
                EXPECT_EQ(growth.read ? NetTableSource::kReadWhole : NetTableSource::kReadFailed, source.lastRead);
                EXPECT_EQ(growth.read ? NO_ERROR : ERROR_INSUFFICIENT_BUFFER, source.readError);
            }
            const size_t handed = source.calls.size() + tables.deleteRequests.size();
            EXPECT_EQ(growth.read ? static_cast<size_t>(rowsAtTheRead) : 0u, handed) << "every row read, once";
        }
    }
}

// A protocol's tables: the owner table, the plain one when the owner table gives nothing, whether a table was read
// whole or a read failed, whether the rows came without their owners, and the code of the later read that failed.
TEST_F(NetTableEnumTest, AProtocolsTablesAreReadOwnersFirstAndSayHowTheReadWent)
{
    struct Case {
        const char* name;
        int bindings;
        FakeFetch fetch;
        bool ownersFail;
        bool empty;
        int outcome;
        int plainCalls;   // calls of the plain table: its size query and fetch when it is read
        size_t hooks;
        DWORD readError;
    };
    const int read = NetTableSource::kTablesRead;
    const int failed = NetTableSource::kTablesFailed;
    const int withoutOwners = NetTableSource::kTablesWithoutOwners;
    const Case cases[] = {
        {"owner table with rows", kExtended | kPlain, FakeFetch::kServes, false, false, read, 0, 3, NO_ERROR},
        {"owner table empty: plain table read too", kExtended | kPlain, FakeFetch::kServes, false, true, read, 2, 0,
         NO_ERROR},
        {"no owner table: plain table", kPlain, FakeFetch::kServes, false, false, read | withoutOwners, 2, 3, NO_ERROR},
        {"owner table fails: plain table", kExtended | kPlain, FakeFetch::kServes, true, false,
         read | failed | withoutOwners, 2, 3, ERROR_NOT_SUPPORTED},
        {"XP owner table fails: plain table", kAllocate | kPlain, FakeFetch::kServes, true, false,
         read | failed | withoutOwners, 2, 3, ERROR_NOT_SUPPORTED},
        {"owner table fails, plain table empty", kExtended | kPlain, FakeFetch::kServes, true, true, read | failed, 2,
         0, ERROR_NOT_SUPPORTED},
        {"both tables fail", kExtended | kPlain, FakeFetch::kFails, false, false, failed, 2, 0, ERROR_NOT_SUPPORTED},
        {"the owner table fails and there is no plain one", kExtended, FakeFetch::kFails, false, false, failed, 0, 0,
         ERROR_NOT_SUPPORTED},
        {"no table at all", 0, FakeFetch::kServes, false, false, 0, 0, 0, NO_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.bindings, c.fetch, c.empty);
        tables.tcpOwnersFail = c.ownersFail;
        EXPECT_EQ(c.outcome, source.EnumTcpTables());
        EXPECT_EQ(c.plainCalls, tables.plainCalls);
        EXPECT_EQ(c.hooks, source.calls.size());
        EXPECT_EQ(c.readError, source.readError);
    }
    Serve(kExtended | kPlain);
    EXPECT_EQ(read, source.EnumUdpTables());
    EXPECT_EQ(2u, source.calls.size()) << "the UDP owner table's two rows";
    Serve(kExtended | kPlain);
    tables.udpOwnersFail = true;
    EXPECT_EQ(read | failed | withoutOwners, source.EnumUdpTables());
    EXPECT_EQ(kUdpWithoutOwners, source.calls) << "the UDP plain table's two rows";
}

TEST_F(NetTableEnumTest, UnboundTablesAnswerZeroWithoutHooksAndCloseTriesNothing)
{
    const Operation operations[] = {EnumTcp, EnumTcpEx, EnumUdp, EnumUdpEx};
    Serve(0);
    for (Operation run : operations) {
        source.lastRead = NetTableSource::kReadFailed;
        source.readError = ERROR_NOT_SUPPORTED;
        EXPECT_EQ(0, run(source));
        EXPECT_EQ(NetTableSource::kReadNothing, source.lastRead) << "a table the system does not offer is no failed read";
        EXPECT_EQ(0u, source.readError);
    }
    EXPECT_EQ(NetTableSource::kTableUnread, CloseEveryConnection(source));
    EXPECT_TRUE(source.calls.empty());
}
