// Enumerations against fake tables of both families: rows as hook calls, owner sources in order, empty and failing
// tables, a system without IPv6.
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

// The second row's port field has 0x12 and 0x34 in its upper bytes; only the first two bytes
// count, 0x00 * 256 + 0x89 = 137, which is the port kUdpWithOwners expects.
const MIB_UDPROW_OWNER_PID kUdpRows[] = {
    {IPv4(127, 0, 0, 1), WirePort(0x00, 0x35), 0},
    {IPv4(0, 0, 0, 0), WirePort(0x00, 0x89, 0x12, 0x34), 99},
};

// The same kinds of rows of IPv6: link-local addresses carry their zones, port fields their stale upper bytes.
std::vector<MIB_TCP6ROW_OWNER_PID> Tcp6Rows()
{
    // Tcp6Row takes ports as plain numbers. The listener gets a remote port of 0x1234 on purpose:
    // kTcp6WithOwners expects 0 there, since a listener has no peer and its remote port must not
    // be passed on.
    std::vector<MIB_TCP6ROW_OWNER_PID> rows = {
        Tcp6Row(MIB_TCP_STATE_ESTAB, "::1", 80, "2001:db8::2", 443, 0),
        Tcp6Row(MIB_TCP_STATE_LISTEN, "::", 8080, "2001:db8::3", 0x1234, 4242),
        Tcp6Row(MIB_TCP_STATE_TIME_WAIT, "fe80::5%12", 50000, "fe80::9%12", 22, 7),
    };
    // The same port as the row was built with, 0xC3 * 256 + 0x50 = 50000, but now with 0xAB and
    // 0xCD above it. A reader that takes the whole field instead of its low two bytes would no
    // longer get 50000.
    rows[2].dwLocalPort = WirePort(0xC3, 0x50, 0xAB, 0xCD);
    rows[2].dwRemotePort = WirePort(0x00, 0x16, 0xFF, 0xFF);
    return rows;
}

std::vector<MIB_UDP6ROW_OWNER_PID> Udp6Rows()
{
    std::vector<MIB_UDP6ROW_OWNER_PID> rows = {Udp6Row("::1", 53, 0), Udp6Row("fe80::1%3", 137, 99)};
    // Still port 137, with the upper bytes filled so that the conversion has something to ignore.
    rows[1].dwLocalPort = WirePort(0x00, 0x89, 0x12, 0x34);
    return rows;
}

const std::vector<HookCall> kTcpWithOwners = {
    {false, "127.0.0.1", 80, "10.0.0.2", 443, 0, MIB_TCP_STATE_ESTAB},
    {false, "0.0.0.0", 8080, "10.0.0.3", 0, 4242, MIB_TCP_STATE_LISTEN},
    {false, "192.168.1.5", 50000, "192.168.1.9", 22, 7, MIB_TCP_STATE_TIME_WAIT},
};

// A UDP row has no remote end and no state, so the hook gets the unspecified address, port 0 and
// state 0 for them.
const std::vector<HookCall> kUdpWithOwners = {
    {true, "127.0.0.1", 53, "0.0.0.0", 0, 0, 0},
    {true, "0.0.0.0", 137, "0.0.0.0", 0, 99, 0},
};

// The zones stay in the text: fe80::5%12 is expected, not fe80::5. The listener's remote port is 0
// here as well, just as for IPv4.
const std::vector<HookCall> kTcp6WithOwners = {
    {false, "::1", 80, "2001:db8::2", 443, 0, MIB_TCP_STATE_ESTAB},
    {false, "::", 8080, "2001:db8::3", 0, 4242, MIB_TCP_STATE_LISTEN},
    {false, "fe80::5%12", 50000, "fe80::9%12", 22, 7, MIB_TCP_STATE_TIME_WAIT},
};

const std::vector<HookCall> kUdp6WithOwners = {
    {true, "::1", 53, "::", 0, 0, 0},
    {true, "fe80::1%3", 137, "::", 0, 99, 0},
};

// The calls of a plain table: those of the owner table, with no owner.
std::vector<HookCall> WithoutOwners(std::vector<HookCall> calls)
{
    // The list came in by value, so the owner lists that are passed in keep their process ids and
    // can still serve as expectations.
    for (HookCall& call : calls)
        call.processId = kNoOwner;
    return calls;
}

// These four must stay below the lists they copy: globals of one source file are initialised in
// the order they are defined, and a copy taken earlier would be empty.
const std::vector<HookCall> kTcpWithoutOwners = WithoutOwners(kTcpWithOwners);
const std::vector<HookCall> kUdpWithoutOwners = WithoutOwners(kUdpWithOwners);
const std::vector<HookCall> kTcp6WithoutOwners = WithoutOwners(kTcp6WithOwners);
const std::vector<HookCall> kUdp6WithoutOwners = WithoutOwners(kUdp6WithOwners);

// Plain functions of one type let a case table name the operation to run, and let a test recognise
// CloseEveryConnection by comparing pointers.
typedef int (*Operation)(NetTableSource& source);

int EnumTcp(NetTableSource& source) { return source.EnumTcp(); }
int EnumTcpEx(NetTableSource& source) { return source.EnumTcpEx(); }
int EnumUdp(NetTableSource& source) { return source.EnumUdp(); }
int EnumUdpEx(NetTableSource& source) { return source.EnumUdpEx(); }
int EnumTcp6(NetTableSource& source) { return source.EnumTcp6(); }
int EnumTcp6Ex(NetTableSource& source) { return source.EnumTcp6Ex(); }
int EnumUdp6(NetTableSource& source) { return source.EnumUdp6(); }
int EnumUdp6Ex(NetTableSource& source) { return source.EnumUdp6Ex(); }
// Zero in every field matches any connection: the growth test expects one delete request for each
// row that was read, and that number as the answer.
int CloseEveryConnection(NetTableSource& source) { return source.CloseTcpConnection(0, 0, 0, 0, 0); }

// The rows of each table that the fakes hold now; a close counts the rows it deleted too.
size_t TcpRowsOf(const FakeTables& tables) { return tables.tcp.size() + tables.deleteRequests.size(); }
size_t UdpRowsOf(const FakeTables& tables) { return tables.udp.size(); }
size_t Tcp6RowsOf(const FakeTables& tables) { return tables.tcp6.size(); }
size_t Udp6RowsOf(const FakeTables& tables) { return tables.udp6.size(); }

// Fixture for tests that run a RecordingSource against fake tables. A case calls Serve first, then
// adjusts tables, runs an operation and compares the recorded calls, the counters of the fakes and
// the read status left in source.
class NetTableEnumTest : public ::testing::Test {
protected:
    // Start also decides whether the system has IPv6. Serve does not repeat it, so that decision
    // holds for each case of a test unless the test calls Start again.
    void SetUp() override { ASSERT_EQ(1, source.Start(2, 0)); }

    // Fresh fixture rows (or none), answering as told, served by the given fakes; no hook call yet.
    void Serve(int bindings, FakeFetch fetch = FakeFetch::kServes, bool empty = false)
    {
        // Assigning a new object sets the counters, delete requests and failure switches back. A
        // case must therefore set its own switches after Serve, or they are lost here.
        tables = FakeTables();
        if (!empty) {
            tables.tcp.assign(std::begin(kTcpRows), std::end(kTcpRows));
            tables.udp.assign(std::begin(kUdpRows), std::end(kUdpRows));
            tables.tcp6 = Tcp6Rows();
            tables.udp6 = Udp6Rows();
        }
        tables.fetch = fetch;
        // Only the recordings are cleared. Serve itself does not touch lastRead and readError, so
        // a test that checks them against stale values sets those values after this call.
        source.calls.clear();
        source.sizes.clear();
        BindFakes(&source, &tables, bindings);
    }

    // Declared before source and so destroyed after it: the bindings in source lead to these
    // tables, which have to outlive them. The fakes read the object live, which is why changes
    // made after Serve take effect.
    FakeTables tables;
    RecordingSource source;
};
}

// Each way of reading a table is run alone, by binding only the function that serves it. Plain
// tables must report kNoOwner; XP and extended tables must hand on the process ids, 0 included.
TEST_F(NetTableEnumTest, EveryRowBecomesOneHookCallInTableOrder)
{
    struct Case {
        const char* name;
        Operation enumerate;
        int bindings;
        // Points to one of the global lists, so that a plain table and its owner tables share the
        // same expected rows and differ in the owner alone.
        const std::vector<HookCall>* expected;
    };
    const Case cases[] = {
        {"plain TCP table: no owners", EnumTcp, kPlain, &kTcpWithoutOwners},
        {"XP TCP table: owners unchanged", EnumTcpEx, kAllocate, &kTcpWithOwners},
        {"extended TCP table: owners unchanged", EnumTcpEx, kExtended, &kTcpWithOwners},
        {"plain UDP table: no owners", EnumUdp, kPlain, &kUdpWithoutOwners},
        {"XP UDP table: owners unchanged", EnumUdpEx, kAllocate, &kUdpWithOwners},
        {"extended UDP table: owners unchanged", EnumUdpEx, kExtended, &kUdpWithOwners},
        {"plain TCPv6 table: no owners", EnumTcp6, kPlain, &kTcp6WithoutOwners},
        {"XP TCPv6 table: owners unchanged", EnumTcp6Ex, kAllocate, &kTcp6WithOwners},
        {"extended TCPv6 table: owners unchanged", EnumTcp6Ex, kExtended, &kTcp6WithOwners},
        {"plain UDPv6 table: no owners", EnumUdp6, kPlain, &kUdp6WithoutOwners},
        {"XP UDPv6 table: owners unchanged", EnumUdp6Ex, kAllocate, &kUdp6WithOwners},
        {"extended UDPv6 table: owners unchanged", EnumUdp6Ex, kExtended, &kUdp6WithOwners},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.bindings);
        // The answer of an enumeration is its number of rows, for example 3 for TCP and 2 for UDP.
        EXPECT_EQ(static_cast<int>(c.expected->size()), c.enumerate(source));
        EXPECT_EQ(*c.expected, source.calls);
        // Comparing the whole list also proves that the size hook came exactly once; for TCP the
        // only entry is {3, 0}.
        EXPECT_EQ((std::vector<SizeCall>{{static_cast<DWORD>(c.expected->size()), 0}}), source.sizes)
            << "the entry count comes once, before the first entry";
    }
}

// Fixes the choice between the two owner tables by counting calls. The extended table is asked
// only when the XP function is not bound or answers that it lacks IPv6.
TEST_F(NetTableEnumTest, OwnerTablesAreTriedXpFirstThenExtendedElseNothing)
{
    struct Case {
        const char* name;
        Operation enumerate;
        int bindings;
        bool xpWithoutIpv6;
        // The XP function hands over a finished table, so one call is enough. The extended one is
        // called twice, for the size and for the rows, hence 2 in extendedCalls.
        int allocateCalls;
        int extendedCalls;
        int count;
    };
    // Everything is bound at once, so that the counters show which table was preferred and not
    // merely which one was there.
    const int all = kPlain | kExtended | kAllocate;
    // In the case where the XP table lacks IPv6, the XP function is called once in vain, then the
    // extended one twice, and its 3 TCP or 2 UDP rows still arrive.
    const Case cases[] = {
        {"TCP: XP table when bound", EnumTcpEx, all, false, 1, 0, 3},
        {"TCP: extended table without the XP one", EnumTcpEx, kPlain | kExtended, false, 0, 2, 3},
        {"TCP: neither owner table", EnumTcpEx, kPlain, false, 0, 0, 0},
        {"UDP: XP table when bound", EnumUdpEx, all, false, 1, 0, 2},
        {"UDP: extended table without the XP one", EnumUdpEx, kPlain | kExtended, false, 0, 2, 2},
        {"UDP: neither owner table", EnumUdpEx, kPlain, false, 0, 0, 0},
        {"TCPv6: XP table when bound", EnumTcp6Ex, all, false, 1, 0, 3},
        {"TCPv6: extended table where the XP one lacks IPv6", EnumTcp6Ex, all, true, 1, 2, 3},
        {"TCPv6: extended table without the XP one", EnumTcp6Ex, kPlain | kExtended, false, 0, 2, 3},
        {"TCPv6: neither owner table", EnumTcp6Ex, kPlain, false, 0, 0, 0},
        {"UDPv6: XP table when bound", EnumUdp6Ex, all, false, 1, 0, 2},
        {"UDPv6: extended table where the XP one lacks IPv6", EnumUdp6Ex, all, true, 1, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.bindings);
        // Has to follow Serve, which replaces tables and with it this switch.
        tables.xpWithoutIpv6 = c.xpWithoutIpv6;
        EXPECT_EQ(c.count, c.enumerate(source));
        EXPECT_NE(NetTableSource::kReadFailed, source.lastRead) << "an owner table that lacks IPv6 is no failed read";
        EXPECT_EQ(c.count, static_cast<int>(source.calls.size()));
        EXPECT_EQ(c.allocateCalls, tables.allocateCalls);
        EXPECT_EQ(c.extendedCalls, tables.extendedCalls);
        // The Ex operations do not fall back to the plain table, even where it is bound and no
        // owner table is. That fallback belongs to EnumTcpTables and its siblings.
        EXPECT_EQ(0, tables.plainCalls);
    }
}

// Runs each reader against an empty table and against a failing one. Both give no hook calls and
// no delete requests; they differ in lastRead, in readError and, for closing, in the answer.
TEST_F(NetTableEnumTest, EmptyOrFailingTablesAnswerWithoutHooksAndAreNotReadAgain)
{
    struct Reader {
        const char* name;
        Operation run;
        int bindings;
        // Plain and extended tables are asked for their size once, and neither an empty table nor
        // a failure may lead to a second query. The XP functions allocate the table themselves, so
        // they have no size query.
        int sizeQueries;
        // Enumerations answer 0 for an empty table and an unread one alike, and lastRead tells the
        // two apart. Closing has the separate answer kTableUnread.
        int unreadAnswer;   // what a table that cannot be read gives
        DWORD failure;      // the code the failing fetch answers (IPv6: one that is no lack of IPv6)
    };
    const Reader readers[] = {
        {"plain TCP", EnumTcp, kPlain, 1, 0, ERROR_NOT_SUPPORTED},
        {"plain UDP", EnumUdp, kPlain, 1, 0, ERROR_NOT_SUPPORTED},
        {"extended TCP", EnumTcpEx, kExtended, 1, 0, ERROR_NOT_SUPPORTED},
        {"extended UDP", EnumUdpEx, kExtended, 1, 0, ERROR_NOT_SUPPORTED},
        {"XP TCP", EnumTcpEx, kAllocate, 0, 0, ERROR_NOT_SUPPORTED},
        {"XP UDP", EnumUdpEx, kAllocate, 0, 0, ERROR_NOT_SUPPORTED},
        {"plain TCPv6", EnumTcp6, kPlain, 1, 0, ERROR_GEN_FAILURE},
        {"plain UDPv6", EnumUdp6, kPlain, 1, 0, ERROR_GEN_FAILURE},
        {"extended TCPv6", EnumTcp6Ex, kExtended, 1, 0, ERROR_GEN_FAILURE},
        {"extended UDPv6", EnumUdp6Ex, kExtended, 1, 0, ERROR_GEN_FAILURE},
        {"XP TCPv6", EnumTcp6Ex, kAllocate, 0, 0, ERROR_GEN_FAILURE},
        {"XP UDPv6", EnumUdp6Ex, kAllocate, 0, 0, ERROR_GEN_FAILURE},
        {"closing every connection", CloseEveryConnection, kPlain | kSetEntry, 1, NetTableSource::kTableUnread,
         ERROR_NOT_SUPPORTED},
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
            // For IPv6 the failure has to be a code that does not mean a missing family, so the
            // fake is told which one to give. The IPv4 readers expect ERROR_NOT_SUPPORTED, which
            // kFails gives without help.
            if (condition.fetch == FakeFetch::kFails && reader.failure != ERROR_NOT_SUPPORTED)
                tables.ipv6 = reader.failure;
            // Both fields start with the opposite of what is expected: a failed read before the
            // empty table, a whole one before the failure. An operation that leaves them untouched
            // therefore cannot pass.
            source.lastRead = condition.empty ? NetTableSource::kReadFailed : NetTableSource::kReadWhole;
            source.readError = condition.empty ? ERROR_NOT_SUPPORTED : NO_ERROR;
            EXPECT_EQ(condition.empty ? 0 : reader.unreadAnswer, reader.run(source));
            // Closing is judged by its answer alone; the read status is checked for enumerations
            // only.
            if (reader.run != CloseEveryConnection) {
                EXPECT_EQ(condition.empty ? NetTableSource::kReadWhole : NetTableSource::kReadFailed, source.lastRead)
                    << "an empty table is read whole";
                EXPECT_EQ(condition.empty ? NO_ERROR : reader.failure, source.readError)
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
        // Picks the fake table that the operation reads, since its length after the run is the
        // expected answer.
        size_t (*rowsOf)(const FakeTables& tables);
        int unreadAnswer;
    };
    const Reader readers[] = {
        {"plain TCP", EnumTcp, kPlain, TcpRowsOf, 0},
        {"plain UDP", EnumUdp, kPlain, UdpRowsOf, 0},
        {"extended TCP", EnumTcpEx, kExtended, TcpRowsOf, 0},
        {"extended UDP", EnumUdpEx, kExtended, UdpRowsOf, 0},
        {"plain TCPv6", EnumTcp6, kPlain, Tcp6RowsOf, 0},
        {"plain UDPv6", EnumUdp6, kPlain, Udp6RowsOf, 0},
        {"extended TCPv6", EnumTcp6Ex, kExtended, Tcp6RowsOf, 0},
        {"extended UDPv6", EnumUdp6Ex, kExtended, Udp6RowsOf, 0},
        {"closing every connection", CloseEveryConnection, kPlain | kSetEntry, TcpRowsOf, NetTableSource::kTableUnread},
    };
    // Taken from the class, so the test follows the constant when it changes; the assertions below
    // only keep it between 2 and 10.
    const int attempts = NetTableSource::kTableFetchAttempts;
    // More rows of each kind than the room to spare holds, for the smallest row (8 bytes).
    const int burst = NetTableSource::kTableSlackBytes / 8 + 100;
    struct Growth {
        const char* name;
        // How many times the table grows: 1 means only after the size query, -1 means after every
        // call until the table has been read.
        int growths;
        int growthRows;
        bool doubles;
        int fetches;
        bool read;
    };
    // A single row fits in the slack, so one fetch is enough even if the table grows after every
    // call. One burst costs a failed fetch that tells the new size, then a good one. Doubling
    // makes each burst larger than the last, so all attempts are used up.
    const Growth growths[] = {
        {"a row after the size query", 1, 1, false, 1, true},
        {"a row after every call", -1, 1, false, 1, true},
        {"a burst after the size query", 1, burst, false, 2, true},
        {"a burst doubling after every call", -1, burst, true, attempts, false},
    };
    // The single-burst case needs a second fetch, so fewer than two attempts could never pass it.
    ASSERT_GE(attempts, 2);
    ASSERT_LE(attempts, 10) << "a small fixed bound";
    for (const Reader& reader : readers) {
        for (const Growth& growth : growths) {
            SCOPED_TRACE(std::string(reader.name) + ", " + growth.name);
            Serve(reader.bindings, FakeFetch::kGrows);
            // Set after Serve, which starts from tables that have no growth configured.
            tables.growths = growth.growths;
            tables.growthRows = growth.growthRows;
            tables.growthDoubles = growth.doubles;
            const int answer = reader.run(source);
            // A table stops growing once it has been read: the rows it holds now, and those closed, are the rows read.
            const int rowsAtTheRead = static_cast<int>(reader.rowsOf(tables));
            EXPECT_EQ(growth.read ? rowsAtTheRead : reader.unreadAnswer, answer);
            EXPECT_EQ(1, tables.sizeQueries) << "the size is asked once; a fetch that fails tells the new one";
            EXPECT_EQ(growth.fetches, tables.fetches);
            if (reader.run != CloseEveryConnection) {
                EXPECT_EQ(growth.read ? NetTableSource::kReadWhole : NetTableSource::kReadFailed, source.lastRead);
                // After the last attempt the code of the outgrown fetch remains, so a caller can
                // tell this from other failures.
                EXPECT_EQ(growth.read ? NO_ERROR : ERROR_INSUFFICIENT_BUFFER, source.readError);
            }
            // Enumerations fill calls and closing fills deleteRequests, so the sum counts the rows
            // handled by either. A table that is given up must yield none, not part of its rows.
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
        // A combination of flags, and 0 when no table could be asked. For example, read | failed |
        // withoutOwners means that the owner table failed and the plain one then supplied the
        // rows.
        int outcome;
        int plainCalls;   // calls of the plain table: its size query and fetch when it is read
        size_t hooks;
        // Stays that of the owner table even when the plain table is read well afterwards, so the
        // successful second read must not clear it.
        DWORD readError;
    };
    const int read = NetTableSource::kTablesRead;
    const int failed = NetTableSource::kTablesFailed;
    const int withoutOwners = NetTableSource::kTablesWithoutOwners;
    // kTablesWithoutOwners is about rows, not about which table was read: with the owner table
    // failing and the plain one empty, no row came without its owner and the flag stays off.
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
        // Fails the owner tables only, leaving the plain one readable, whereas FakeFetch::kFails
        // makes both fail.
        tables.tcpOwnersFail = c.ownersFail;
        EXPECT_EQ(c.outcome, source.EnumTcpTables());
        EXPECT_EQ(c.plainCalls, tables.plainCalls);
        EXPECT_EQ(c.hooks, source.calls.size());
        EXPECT_EQ(c.readError, source.readError);
    }
    // UDP is checked on two paths only, rows with owners and the fallback after a failure; its
    // expected flags are the same as for TCP.
    Serve(kExtended | kPlain);
    EXPECT_EQ(read, source.EnumUdpTables());
    EXPECT_EQ(2u, source.calls.size()) << "the UDP owner table's two rows";
    Serve(kExtended | kPlain);
    tables.udpOwnersFail = true;
    EXPECT_EQ(read | failed | withoutOwners, source.EnumUdpTables());
    EXPECT_EQ(kUdpWithoutOwners, source.calls) << "the UDP plain table's two rows";
}

// A function that is not bound is a table the system does not offer. Enumerations then report
// kReadNothing, which differs from both an empty table and a failed read, while closing says the
// table is unread.
TEST_F(NetTableEnumTest, UnboundTablesAnswerZeroWithoutHooksAndCloseTriesNothing)
{
    const Operation operations[] = {EnumTcp, EnumTcpEx, EnumUdp, EnumUdpEx, EnumTcp6, EnumTcp6Ex, EnumUdp6, EnumUdp6Ex};
    Serve(0);
    for (Operation run : operations) {
        // Left over from an imagined earlier failure; each operation has to clear both fields even
        // though it reads nothing.
        source.lastRead = NetTableSource::kReadFailed;
        source.readError = ERROR_NOT_SUPPORTED;
        EXPECT_EQ(0, run(source));
        EXPECT_EQ(NetTableSource::kReadNothing, source.lastRead) << "a table the system does not offer is no failed read";
        EXPECT_EQ(0u, source.readError);
    }
    EXPECT_EQ(NetTableSource::kTableUnread, CloseEveryConnection(source));
    EXPECT_TRUE(source.calls.empty());
}

// The IPv6 tables are read as the IPv4 ones: owners first, the plain table when the owner table gives nothing, how
// the read went; the owner table of XP that lacks IPv6 passes to the extended one.
TEST_F(NetTableEnumTest, TheIpv6TablesAreReadOwnersFirstAndSayHowTheReadWent)
{
    struct Case {
        const char* name;
        int bindings;
        bool empty;
        bool ownersFail;
        // The code with which every IPv6 table fails, or NO_ERROR when they work. ownersFail, in
        // contrast, affects the owner table alone.
        DWORD ipv6;
        int outcome;
        int plainCalls;
        const std::vector<HookCall>* calls;
        DWORD readError;
    };
    const int read = NetTableSource::kTablesRead;
    const int failed = NetTableSource::kTablesFailed;
    const int withoutOwners = NetTableSource::kTablesWithoutOwners;
    // Has to live as long as the cases, which keep its address.
    const std::vector<HookCall> none;
    const Case cases[] = {
        {"owner table with rows", kExtended | kPlain, false, false, NO_ERROR, read, 0, &kTcp6WithOwners, NO_ERROR},
        {"owner table empty: plain table read too", kExtended | kPlain, true, false, NO_ERROR, read, 2, &none,
         NO_ERROR},
        {"no owner table: plain table", kPlain, false, false, NO_ERROR, read | withoutOwners, 2, &kTcp6WithoutOwners,
         NO_ERROR},
        {"owner table fails: plain table", kExtended | kPlain, false, true, NO_ERROR, read | failed | withoutOwners, 2,
         &kTcp6WithoutOwners, ERROR_GEN_FAILURE},
        {"both tables fail", kExtended | kPlain, false, false, ERROR_GEN_FAILURE, failed, 2, &none, ERROR_GEN_FAILURE},
        {"XP owner table fails: plain table", kAllocate | kPlain, false, true, NO_ERROR,
         read | failed | withoutOwners, 2, &kTcp6WithoutOwners, ERROR_GEN_FAILURE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.bindings, FakeFetch::kServes, c.empty);
        tables.tcpOwnersFail = c.ownersFail;
        // A general failure, because ERROR_NOT_SUPPORTED could be taken for a table that lacks
        // IPv6 and would not test a failed read.
        tables.ownersFailure = ERROR_GEN_FAILURE;
        tables.ipv6 = c.ipv6;
        EXPECT_EQ(c.outcome, source.EnumTcp6Tables());
        EXPECT_EQ(c.plainCalls, tables.plainCalls);
        EXPECT_EQ(*c.calls, source.calls);
        EXPECT_EQ(c.readError, source.readError);
    }
    Serve(kExtended | kPlain);
    EXPECT_EQ(read, source.EnumUdp6Tables());
    EXPECT_EQ(kUdp6WithOwners, source.calls);
    // With only the plain table bound nothing has failed, so the outcome has kTablesWithoutOwners
    // but not kTablesFailed.
    Serve(kPlain);
    EXPECT_EQ(read | withoutOwners, source.EnumUdp6Tables());
    EXPECT_EQ(kUdp6WithoutOwners, source.calls);
}

namespace {
// What the faked Winsock answers a request for a socket: 0 a socket (of IPv4, which every system has), else that error.
int socketRefusal = 0;
// Recorded by FakeSocket, so that the test can check which family Start asked for; the test resets
// it before each Start.
int socketFamilyAsked = 0;

// Stands in for Winsock's socket and so has its signature and calling convention. It has no
// parameter for test data, which is why its answer and its record are globals.
SOCKET WSAAPI FakeSocket(int family, int type, int protocol)
{
    socketFamilyAsked = family;
    if (socketRefusal == 0)
        return socket(AF_INET, type, protocol);
    // Callers learn the reason of a refusal from the thread's last Winsock error, so it has to be
    // set before INVALID_SOCKET is returned.
    WSASetLastError(socketRefusal);
    return INVALID_SOCKET;
}
}

// Whether the system has IPv6 is decided once, at start, from a socket of the family: WSAEAFNOSUPPORT means that IPv6
// is not installed (XP where it never was), and then no IPv6 table is read and nothing failed, while the IPv4 tables
// are read as ever. With a socket, or any other refusal, an IPv6 table that cannot be read is a failure, whatever
// its read answers (XP's owner tables lacking the family included).
TEST_F(NetTableEnumTest, Ipv6PresenceIsDecidedAtStartFromASocketOfTheFamily)
{
    struct Presence {
        const char* name;
        int refusal;
        bool hasIpv6;
    };
    // Only WSAEAFNOSUPPORT counts as a system without IPv6. WSAENOBUFS says nothing about the
    // family, so IPv6 is still taken to be there.
    const Presence presences[] = {
        {"family not supported", WSAEAFNOSUPPORT, false},
        {"a socket", 0, true},
        {"no buffers", WSAENOBUFS, true},
    };
    struct Case {
        const char* name;
        int bindings;
        bool xpWithoutIpv6;
    };
    const Case cases[] = {
        {"extended and plain tables", kExtended | kPlain, false},
        {"XP owner tables and plain ones", kAllocate | kPlain, false},
        {"XP owner tables lacking IPv6, extended ones too", kAllocate | kExtended, true},
        {"XP owner tables lacking IPv6 alone", kAllocate, true},
    };
    // Pairs the two families of one protocol, so that the IPv4 read can be checked on the same
    // fakes right after the IPv6 one.
    struct Protocol {
        int (NetTableSource::*ipv4)();
        int (NetTableSource::*ipv6)();
        size_t ipv4Rows;
    };
    const Protocol protocols[] = {
        {&NetTableSource::EnumTcpTables, &NetTableSource::EnumTcp6Tables, 3},
        {&NetTableSource::EnumUdpTables, &NetTableSource::EnumUdp6Tables, 2},
    };
    for (const Presence& presence : presences) {
        SCOPED_TRACE(presence.name);
        socketRefusal = presence.refusal;
        socketFamilyAsked = 0;
        // Must be in place before Start, which asks for the socket. This second Start replaces the
        // decision made in SetUp.
        source.socketFn = FakeSocket;
        ASSERT_EQ(1, source.Start(2, 0));
        EXPECT_EQ(AF_INET6, socketFamilyAsked);
        EXPECT_EQ(presence.hasIpv6, source.hasIpv6 != 0);
        for (const Case& c : cases) {
            for (const Protocol& protocol : protocols) {
                SCOPED_TRACE(c.name);
                Serve(c.bindings);
                // Set in both situations. Without IPv6 the tables would still fail if they were
                // asked, so an outcome of 0 proves that the decision at start was used and not the
                // answer of a table.
                tables.ipv6 = ERROR_NOT_SUPPORTED;
                tables.xpWithoutIpv6 = c.xpWithoutIpv6;
                const int ipv6Outcome = (source.*protocol.ipv6)();
                // The sum over all three kinds of function, so that it is 0 only if none of them
                // was called.
                const int asked = tables.extendedCalls + tables.plainCalls + tables.allocateCalls;
                if (presence.hasIpv6) {
                    EXPECT_EQ(NetTableSource::kTablesFailed, ipv6Outcome);
                    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), source.readError);
                    EXPECT_GT(asked, 0);
                } else {
                    EXPECT_EQ(0, ipv6Outcome) << "neither read nor failed";
                    EXPECT_EQ(NetTableSource::kReadNothing, source.lastRead);
                    EXPECT_EQ(0u, source.readError);
                    EXPECT_EQ(0, asked) << "no IPv6 table is asked for";
                }
                EXPECT_TRUE(source.calls.empty());
                // Needs no new Serve: the IPv6 read has just been shown to leave no calls, so the
                // count below is that of the IPv4 rows alone, 3 for TCP or 2 for UDP.
                const int ipv4Outcome = (source.*protocol.ipv4)();
                EXPECT_TRUE(ipv4Outcome & NetTableSource::kTablesRead);
                EXPECT_EQ(protocol.ipv4Rows, source.calls.size());
            }
        }
    }
}
