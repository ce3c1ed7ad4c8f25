// ConnectionTable: growth 32, 40, 48, reserved room, indexes and bytes kept, bounds of At, Equals, Assign, lookup.
#include <gtest/gtest.h>
#include <cstring>
#include "app/ConnectionTable.h"

namespace {
// A zero-filled record whose fields all derive from n, so each appended record is distinct.
ConnectionRecord NumberedRecord(int n)
{
    ConnectionRecord record;
    // Clears padding and the bytes behind the name too. HoldsNumbered and Equals compare whole
    // records bytewise, so leftover stack contents would make equal records differ.
    std::memset(&record, 0, sizeof(record));
    record.family = AF_INET;
    record.localAddress.ipv4 = 0x0100007F + n;
    record.localPort = static_cast<WORD>(1000 + n);
    record.processId = n;
    record.tcpState = 5;
    wsprintfA(record.processName, "process%d.exe", n);
    return record;
}

// Appends the records from up to but not including to. The table must already hold exactly from
// records, because each Append has to return n as the new index. A failed ASSERT leaves only this
// helper and not the calling test.
void AppendNumbered(ConnectionTable& table, int from, int to)
{
    for (int n = from; n < to; ++n)
        ASSERT_EQ(n, table.Append(NumberedRecord(n)));
}

bool HoldsNumbered(const ConnectionTable& table, int n)
{
    ConnectionRecord expected = NumberedRecord(n);
    const ConnectionRecord* record = table.At(n);
    // A null from At counts as "not held", so an index outside the table yields false and no null
    // pointer is read.
    return record && std::memcmp(record, &expected, sizeof(expected)) == 0;
}
}

TEST(ConnectionTable, EmptyTableHasNoRecordUntilTheFirstAppendAllocatesThirtyTwo)
{
    ConnectionTable table(0, 0);
    EXPECT_EQ(nullptr, table.At(0));
    EXPECT_EQ(nullptr, table.records);
    EXPECT_EQ(8, table.growStep);
    // Append returns the index of the new record. The first allocation takes 32 places at once,
    // although the growth step is 8.
    EXPECT_EQ(0, table.Append(NumberedRecord(0)));
    EXPECT_EQ(32, table.capacity);
    EXPECT_EQ(1, table.count);
}

TEST(ConnectionTable, GrowsEightAtATimeAndKeepsIndexesAndBytes)
{
    struct Step { int appended; int capacity; };
    // Each step gives the total number of appends and the capacity after them. Growth comes only
    // with the record that no longer fits: 40 records still fit into 40, the 41st makes it 48, and
    // the 49th makes it 56.
    static const Step kSteps[] = {{32, 32}, {33, 40}, {40, 40}, {41, 48}, {49, 56}};
    ConnectionTable table(0, 0);
    int appended = 0;
    for (const Step& step : kSteps) {
        AppendNumbered(table, appended, step.appended);
        appended = step.appended;
        EXPECT_EQ(step.capacity, table.capacity) << "after " << appended << " appends";
        EXPECT_EQ(appended, table.count);
    }
    // Checked after all the growing, so records appended early have been through each enlargement
    // of the storage.
    for (int n = 0; n < appended; ++n)
        EXPECT_TRUE(HoldsNumbered(table, n)) << "record " << n;
}

TEST(ConnectionTable, ReserveAllocatesOnceKeepsTheRecordsNeverShrinksAndGrowthGoesOnByEight)
{
    ConnectionTable table(0, 0);
    table.Reserve(100);
    EXPECT_EQ(100, table.capacity);
    EXPECT_EQ(0, table.count);
    // Kept to compare addresses later: as long as the pointer stays the same, the storage has not
    // been moved and pointers from At remain usable.
    const ConnectionRecord* storage = table.records;
    AppendNumbered(table, 0, 100);
    EXPECT_EQ(storage, table.records) << "appends within the reserve move nothing";
    table.Reserve(50);
    EXPECT_EQ(100, table.capacity);
    EXPECT_EQ(storage, table.records) << "a smaller reserve changes nothing";
    table.Reserve(150);
    EXPECT_EQ(150, table.capacity);
    AppendNumbered(table, 100, 151);
    // Reserve takes the number exactly, without rounding it to the step. The 151st record then
    // goes beyond 150 and adds one step of 8, which makes 158.
    EXPECT_EQ(158, table.capacity) << "past the reserve the table grows 8 at a time";
    for (int n = 0; n < 151; ++n)
        EXPECT_TRUE(HoldsNumbered(table, n)) << "record " << n;
}

TEST(ConnectionTable, AtAnswersNullOutsideTheRecordsInUse)
{
    ConnectionTable table(0, 0);
    AppendNumbered(table, 0, 3);
    EXPECT_EQ(nullptr, table.At(-1));
    // Three records are in use but 32 places are allocated, so index 3 lies within the storage.
    // The bound is the count and not the capacity.
    EXPECT_EQ(nullptr, table.At(3));
    EXPECT_TRUE(HoldsNumbered(table, 2));
}

TEST(ConnectionTable, ClearDropsTheStorageAndTheNextAppendStartsAgainAtThirtyTwo)
{
    ConnectionTable table(0, 0);
    AppendNumbered(table, 0, 40);
    table.Clear();
    EXPECT_EQ(0, table.count);
    EXPECT_EQ(0, table.capacity);
    EXPECT_EQ(nullptr, table.At(0));
    EXPECT_EQ(8, table.growStep);
    EXPECT_EQ(0, table.Append(NumberedRecord(7)));
    // Without storage the table starts again with 32 places and not with one growth step. The step
    // itself survives Clear.
    EXPECT_EQ(32, table.capacity);
}

TEST(ConnectionTable, InitialCountAboveTheCapacityIsIgnored)
{
    ConnectionTable table(4, 10);
    EXPECT_EQ(4, table.capacity);
    EXPECT_EQ(0, table.count);
    AppendNumbered(table, 0, 5);
    // The fifth record adds one step of 8 to the capacity of 4. The first allocation of 32 applies
    // only to a table that has no storage yet.
    EXPECT_EQ(12, table.capacity);
}

TEST(ConnectionTable, InitialCountWithinTheCapacityGivesZeroRecords)
{
    ConnectionTable table(4, 2);
    ConnectionRecord zero;
    std::memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(2, table.count);
    ASSERT_NE(nullptr, table.At(1));
    EXPECT_EQ(0, std::memcmp(table.At(0), &zero, sizeof(zero)));
    EXPECT_EQ(0, std::memcmp(table.At(1), &zero, sizeof(zero)));
    // The zeroed records count as used, so the next record goes behind them at index 2.
    EXPECT_EQ(2, table.Append(NumberedRecord(2)));
}

TEST(ConnectionTable, EqualsComparesEveryByteOfTheRecordsInUse)
{
    ConnectionTable empty1(0, 0), empty2(0, 0);
    // Two empty tables do not count as equal, so a caller cannot take 0 here as proof that the
    // contents differ.
    EXPECT_EQ(0, empty1.Equals(empty2));

    ConnectionTable a(0, 0), b(0, 0);
    AppendNumbered(a, 0, 3);
    AppendNumbered(b, 0, 3);
    EXPECT_EQ(1, a.Equals(b));

    // A byte behind the name's terminating NUL still counts.
    b.At(1)->processName[200] = 'x';
    // The names still read the same as strings, which shows that the difference found next comes
    // from the bytes and not from the text.
    EXPECT_STREQ(a.At(1)->processName, b.At(1)->processName);
    EXPECT_EQ(0, a.Equals(b));

    ConnectionTable shorter(0, 0);
    AppendNumbered(shorter, 0, 2);
    EXPECT_EQ(0, a.Equals(shorter));
}

TEST(ConnectionTable, AssignCopiesCapacityAndRecordsButKeepsItsGrowthStep)
{
    ConnectionTable source(0, 0);
    AppendNumbered(source, 0, 33);
    ConnectionTable copy(0, 0);
    // A step other than the usual 8 makes it visible whether Assign overwrites it.
    copy.growStep = 16;
    AppendNumbered(copy, 0, 1);
    copy.Assign(source);
    EXPECT_EQ(40, copy.capacity);
    EXPECT_EQ(33, copy.count);
    EXPECT_EQ(16, copy.growStep);
    EXPECT_EQ(1, copy.Equals(source));
    // The copy has storage of its own, so changing or clearing one table leaves the other's
    // records alone.
    EXPECT_NE(source.records, copy.records);
}

TEST(ConnectionTable, AssignFromATableWithoutStorageLeavesAnEmptyTable)
{
    ConnectionTable empty(0, 0);
    ConnectionTable table(0, 0);
    AppendNumbered(table, 0, 5);
    table.Assign(empty);
    // The five records the table held before are dropped: assigning replaces the contents and does
    // not add to them.
    EXPECT_EQ(nullptr, table.records);
    EXPECT_EQ(0, table.capacity);
    EXPECT_EQ(0, table.count);
}

TEST(ConnectionTable, FindEndpointMatchesProtocolFamilyAddressesZonesPortsAndOwnerButNotStateOrName)
{
    struct EndpointCase {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        // Each one changes a single field of the record sought.
        void (*change)(ConnectionRecord& sought);
        // The index of the first matching record, or -1 when there is none.
        LPARAM expected;
    };
    static const EndpointCase kCases[] = {
        {"the same endpoint", [](ConnectionRecord&) {}, 2},
        {"another TCP state", [](ConnectionRecord& r) { r.tcpState = 8; }, 2},
        {"another name", [](ConnectionRecord& r) { lstrcpyA(r.processName, "renamed.exe"); }, 2},
        {"another protocol", [](ConnectionRecord& r) { r.protocol = kProtocolUdp; }, -1},
        {"another family", [](ConnectionRecord& r) { r.family = AF_INET6; }, -1},
        {"another local address", [](ConnectionRecord& r) { r.localAddress.ipv4 += 0x01000000; }, -1},
        {"another last byte of a 16-byte address", [](ConnectionRecord& r) { r.localAddress.bytes[15] = 1; }, -1},
        {"another local zone", [](ConnectionRecord& r) { r.localScopeId = 12; }, -1},
        {"another local port", [](ConnectionRecord& r) { r.localPort = 5; }, -1},
        {"another remote address", [](ConnectionRecord& r) { r.remoteAddress.ipv4 = 0x0200000A; }, -1},
        {"another remote zone", [](ConnectionRecord& r) { r.remoteScopeId = 3; }, -1},
        {"another remote port", [](ConnectionRecord& r) { r.remotePort = 81; }, -1},
        {"another process", [](ConnectionRecord& r) { r.processId = 77; }, -1},
    };
    ConnectionTable table(0, 0);
    AppendNumbered(table, 0, 4);
    table.Append(NumberedRecord(2));  // a second record of the same endpoint: the first one is found
    for (const EndpointCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that the changes of earlier cases do not add up.
        ConnectionRecord sought = NumberedRecord(2);
        c.change(sought);
        EXPECT_EQ(c.expected, table.FindEndpoint(sought));
    }
    ConnectionTable empty(0, 0);
    EXPECT_EQ(-1, empty.FindEndpoint(NumberedRecord(0)));
}
