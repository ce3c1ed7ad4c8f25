// Snapshot of process IDs: what a refresh keeps, replaces and cuts off.
#include "FakePsapiFixture.h"

using SnapshotTest = FakePsapiFixture;

static std::vector<DWORD> Snapshot(const ProcessInspector& inspector)
{
    return std::vector<DWORD>(inspector.processIds, inspector.processIds + inspector.processCount);
}

TEST_F(SnapshotTest, KeepsTheIdsInTheOrderTheSystemReportsThem)
{
    EXPECT_EQ(3u, TakeSnapshot({40, 8, 1200}));
    EXPECT_EQ(std::vector<DWORD>({40, 8, 1200}), Snapshot(inspector));
    EXPECT_EQ(sizeof(inspector.processIds), fake.enumBytesGiven);
}

TEST_F(SnapshotTest, ASuccessfulRefreshReplacesTheWholeSnapshot)
{
    TakeSnapshot({40, 8, 1200});
    EXPECT_EQ(1u, TakeSnapshot({12}));
    EXPECT_EQ(std::vector<DWORD>({12}), Snapshot(inspector));
}

TEST_F(SnapshotTest, AFailingEnumerationKeepsThePreviousSnapshot)
{
    TakeSnapshot({40, 8, 1200});
    fake.enumSucceeds = FALSE;
    EXPECT_EQ(3u, TakeSnapshot({12}));
    EXPECT_EQ(std::vector<DWORD>({40, 8, 1200}), Snapshot(inspector));
}

TEST_F(SnapshotTest, MoreThan512ProcessesFillTheSnapshotAndTheRestAreLeftOut)
{
    std::vector<DWORD> many;
    for (DWORD id = 1000; many.size() < 600; id += 4)
        many.push_back(id);
    EXPECT_EQ(512u, TakeSnapshot(many));
    EXPECT_EQ(std::vector<DWORD>(many.begin(), many.begin() + 512), Snapshot(inspector));
}
