// Snapshot of process IDs: what a refresh keeps and replaces, and how far it grows on a system with many processes.
#include "FakePsapiFixture.h"
#include "ChildProcess.h"

using SnapshotTest = FakePsapiFixture;

static std::vector<DWORD> Snapshot(const ProcessInspector& inspector)
{
    return std::vector<DWORD>(inspector.processIds.begin(), inspector.processIds.begin() + inspector.processCount);
}

// As many made-up process IDs as asked for, none of them a running process's.
static std::vector<DWORD> ManyIds(size_t count)
{
    std::vector<DWORD> ids;
    for (DWORD id = 0x100000; ids.size() < count; id += 4)
        ids.push_back(id);
    return ids;
}

TEST_F(SnapshotTest, KeepsTheIdsInTheOrderTheSystemReportsThem)
{
    EXPECT_EQ(3u, TakeSnapshot({40, 8, 1200}));
    EXPECT_EQ(std::vector<DWORD>({40, 8, 1200}), Snapshot(inspector));
    EXPECT_EQ(1, fake.enumCalls);
}

TEST_F(SnapshotTest, ASuccessfulRefreshReplacesTheWholeSnapshot)
{
    TakeSnapshot(ManyIds(600));
    EXPECT_EQ(1u, TakeSnapshot({12}));
    EXPECT_EQ(std::vector<DWORD>({12}), Snapshot(inspector));
}

TEST_F(SnapshotTest, AFailingEnumerationKeepsThePreviousSnapshot)
{
    struct FailureCase {
        const char* name;
        int enumFailsAfter;
    };
    static const FailureCase kCases[] = {
        {"the first call fails", 0},
        {"the call with the grown buffer fails", 1},
    };
    for (const FailureCase& failure : kCases) {
        SCOPED_TRACE(failure.name);
        fake.enumFailsAfter = -1;
        TakeSnapshot({40, 8, 1200});
        fake.enumFailsAfter = failure.enumFailsAfter;
        EXPECT_EQ(3u, TakeSnapshot(ManyIds(600)));
        EXPECT_EQ(std::vector<DWORD>({40, 8, 1200}), Snapshot(inspector));
    }
}

TEST_F(SnapshotTest, GrowsUntilTheSystemLeavesPartOfTheBufferUnfilled)
{
    const DWORD first = ProcessInspector::kInitialSnapshot;
    struct GrowthCase {
        const char* name;
        size_t processes;
        int calls;
        DWORD lastBufferIds;
    };
    const GrowthCase cases[] = {
        {"one less than the first buffer holds", first - 1, 1, first},
        {"exactly a full first buffer is asked again", first, 2, 2 * first},
        {"a few more than the first buffer", first + 88, 2, 2 * first},
        {"a terminal server's thousands", 5000, 5, 16 * first},
    };
    for (const GrowthCase& growth : cases) {
        SCOPED_TRACE(growth.name);
        fake.enumCalls = 0;
        const std::vector<DWORD> ids = ManyIds(growth.processes);
        EXPECT_EQ(growth.processes, TakeSnapshot(ids));
        EXPECT_EQ(ids, Snapshot(inspector));
        EXPECT_EQ(growth.calls, fake.enumCalls);
        EXPECT_EQ(growth.lastBufferIds * sizeof(DWORD), fake.enumBytesGiven);
    }
}

TEST_F(SnapshotTest, ASystemThatFillsEveryBufferStopsTheGrowthAtTheLimit)
{
    fake.fillsEveryBuffer = true;
    const DWORD limit = ProcessInspector::kSnapshotLimit;
    EXPECT_EQ(limit, TakeSnapshot({}));
    EXPECT_EQ(limit * sizeof(DWORD), fake.enumBytesGiven);
    EXPECT_EQ(4 * limit, inspector.processIds[limit - 1]);
}

TEST_F(SnapshotTest, AProcessBeyondTheFirstBufferIsNamedAndCanBeEnded)
{
    ChildProcess child;
    ASSERT_TRUE(child.Start("IdleChild.exe", "", true));
    std::vector<DWORD> ids = ManyIds(1500);
    ids[700] = self;
    ids[1400] = child.Id();
    TakeSnapshot(ids);
    PathResult path = PathOf(self);
    EXPECT_EQ(1, path.result);
    EXPECT_EQ(fake.modulePath, path.text);
    inspector.BeginLookups();
    PathOf(child.Id());
    inspector.EndLookups();
    EXPECT_NE(0, inspector.KillProcess(child.Id()));
    DWORD exitCode = 0;
    EXPECT_TRUE(child.WaitForExit(5000, &exitCode));
    EXPECT_EQ(0xDEADu, exitCode);
}

// In a batch of lookups, as a refresh makes them, each table read since the list that names an ID missing from it
// has the list read once more, so that a process started in between is named; a lookup before any table, or outside
// a batch, never reads it again.
TEST_F(SnapshotTest, ATableThatNamesAnIdMissingFromTheListHasItReadOnceMoreInABatch)
{
    enum Batch { kOutside, kInside, kLastInside };
    struct Step {
        const char* name;
        Batch batch;
        bool tableRead;       // a table has been read just before the lookup
        DWORD processId;
        int named;
        int listReads;        // reads of the list so far
    };
    const DWORD gone = 0x7FFF0000;
    const Step steps[] = {
        {"outside a batch", kOutside, true, self, 0, 1},
        {"in a batch before any table", kInside, false, self, 0, 1},
        {"after a table: read once more, and named", kInside, true, self, 1, 2},
        {"an ID no list holds, after the same table", kInside, false, gone, 0, 2},
        {"the same ID after the next table", kInside, true, gone, 0, 3},
        {"again after that table", kInside, false, gone, 0, 3},
        {"a listed ID after a table", kLastInside, true, self, 1, 3},
        {"a new batch, no table yet", kLastInside, false, gone, 0, 3},
    };
    TakeSnapshot({4, 8});
    fake.processIds = {4, 8, self};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.batch != kOutside && inspector.lookupBatch == 0)
            inspector.BeginLookups();
        if (step.tableRead)
            inspector.NoteTableRead();
        EXPECT_EQ(step.named, PathOf(step.processId).result);
        EXPECT_EQ(step.listReads, fake.enumCalls);
        if (step.batch == kLastInside)
            inspector.EndLookups();
    }
}
