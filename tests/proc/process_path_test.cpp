// Path lookup through fake process-status functions: fixed names, unknown IDs, long forms, scan and image query.
#include "FakePsapiFixture.h"

using ProcessPathTest = FakePsapiFixture;

// An ID with a name even when nothing can be read about it.
struct FixedNameCase {
    const char* name;
    DWORD processId;
    bool listed;
    int size;
    const char* expected;
};
static const FixedNameCase kFixedNameCases[] = {
    {"idle process listed, yielding nothing", 0, true, MAX_PATH, "System Idle Process"},
    {"idle process missing from the snapshot", 0, false, MAX_PATH, "System Idle Process"},
    {"system 2 missing from the snapshot", 2, false, MAX_PATH, "System"},
    {"system 4 listed, yielding nothing", 4, true, MAX_PATH, "System"},
    {"system 4 missing from the snapshot", 4, false, MAX_PATH, "System"},
    {"system 8 listed, yielding nothing", 8, true, MAX_PATH, "System"},
    {"system 8 missing from the snapshot", 8, false, MAX_PATH, "System"},
    {"idle process in a small buffer", 0, false, 7, "System"},
};

TEST_F(ProcessPathTest, IdleAndSystemProcessesHaveFixedNamesWhenNothingElseNamesThem)
{
    for (const FixedNameCase& check : kFixedNameCases) {
        SCOPED_TRACE(check.name);
        fake.moduleFailures = -1;
        fake.imageSucceeds = FALSE;
        BindImageQuery();
        TakeSnapshot(check.listed ? std::vector<DWORD>{1, check.processId} : std::vector<DWORD>{1});
        PathResult path = PathOf(check.processId, check.size);
        EXPECT_EQ(1, path.result);
        EXPECT_EQ(check.expected, path.text);
        EXPECT_TRUE(path.stayedWithinSize);
    }
}

TEST_F(ProcessPathTest, AnIdThatIsNotListedOrCannotBeOpenedHasNoName)
{
    struct NoNameCase {
        const char* name;
        DWORD processId;
    };
    const NoNameCase cases[] = {
        {"the ID of endpoints without owner", 0xFFFFFFFF},
        {"a listed ID no process can have", 3},
        {"an ID that is not listed", 1},
        {"a running process started after the snapshot", self},
    };
    BindImageQuery();
    TakeSnapshot({3, 5});
    for (const NoNameCase& check : cases) {
        SCOPED_TRACE(check.name);
        PathResult path = PathOf(check.processId);
        EXPECT_EQ(0, path.result);
        EXPECT_EQ("", path.text);
    }
    EXPECT_EQ(0, fake.moduleCalls);
    EXPECT_EQ(0, fake.imageCalls);
}

// How the module path reaches the caller's buffer: in its long form where that fits, else as given, cut to fit.
struct CopyCase {
    const char* name;
    const char* path;
    bool asShortForm;
    int size;
    bool longFormFits;
};
static const CopyCase kCopyCases[] = {
    {"short form of a folder becomes the long form", "C:\\Program Files", true, MAX_PATH, true},
    {"long form that just fits", "C:\\Program Files", true, 17, true},
    {"long form one too long gives the short form", "C:\\Program Files", true, 16, false},
    {"short form longer than the buffer is cut", "C:\\Program Files", true, 8, false},
    {"unknown path is given as it is", "C:\\no such folder\\module.exe", false, MAX_PATH, false},
    {"unknown path longer than the buffer is cut", "C:\\no such folder\\module.exe", false, 10, false},
};

TEST_F(ProcessPathTest, TheModulePathIsGivenInItsLongFormOrElseAsQueriedCutToFit)
{
    TakeSnapshot({self});
    for (const CopyCase& check : kCopyCases) {
        SCOPED_TRACE(check.name);
        fake.modulePath = check.path;
        if (check.asShortForm) {
            char shortForm[MAX_PATH];
            ASSERT_NE(0u, GetShortPathNameA(check.path, shortForm, MAX_PATH));
            ASSERT_STRNE(check.path, shortForm) << "the file system gives no short names";
            fake.modulePath = shortForm;
        }
        PathResult path = PathOf(self, check.size);
        EXPECT_EQ(1, path.result);
        EXPECT_EQ(check.longFormFits ? check.path : fake.modulePath.substr(0, check.size - 1), path.text);
        EXPECT_TRUE(path.stayedWithinSize);
    }
    EXPECT_EQ(self, fake.moduleProcessId);
    EXPECT_EQ(nullptr, fake.moduleGiven) << "no module handle: the query names the executable";
}

// The asked ID listed more than once: each copy is tried until one yields a name.
struct ScanCase {
    const char* name;
    int moduleFailures;
    int expectedResult;
    int expectedModuleCalls;
};
static const ScanCase kScanCases[] = {
    {"the first copy names it and ends the scan", 0, 1, 1},
    {"a copy that yields nothing lets the next one try", 1, 1, 2},
    {"no copy yields a name", -1, 0, 2},
};

TEST_F(ProcessPathTest, AListedIdThatYieldsNoNameDoesNotEndTheScan)
{
    for (const ScanCase& check : kScanCases) {
        SCOPED_TRACE(check.name);
        TakeSnapshot({1, self, 3, self});
        fake.moduleCalls = 0;
        fake.moduleFailures = check.moduleFailures;
        PathResult path = PathOf(self);
        EXPECT_EQ(check.expectedResult, path.result);
        EXPECT_EQ(check.expectedResult ? fake.modulePath : "", path.text);
        EXPECT_EQ(check.expectedModuleCalls, fake.moduleCalls);
    }
}

// Where the name comes from when the image query is there (or not) and succeeds (or not), and the module query
// succeeds (or not).
enum NameSource { kNoName, kModulePath, kImagePath };
struct ImageCase {
    const char* name;
    int moduleFailures;
    bool imageQueryBound;
    BOOL imageSucceeds;
    int size;
    NameSource expected;
    int expectedImageCalls;
    int expectedModuleCalls;
};
static const ImageCase kImageCases[] = {
    {"image path first, module not asked", 0, true, TRUE, MAX_PATH, kImagePath, 1, 0},
    {"image path cut like a module path", 0, true, TRUE, 10, kImagePath, 1, 0},
    {"module path when the image query fails", 0, true, FALSE, MAX_PATH, kModulePath, 1, 1},
    {"module path where the image query is missing", 0, false, TRUE, MAX_PATH, kModulePath, 0, 1},
    {"image path though the module query would fail", -1, true, TRUE, MAX_PATH, kImagePath, 1, 0},
    {"no name when both fail", -1, true, FALSE, MAX_PATH, kNoName, 1, 1},
    {"no name without the image query", -1, false, TRUE, MAX_PATH, kNoName, 0, 1},
};

TEST_F(ProcessPathTest, TheImageQueryNamesFirstAndTheModuleQueryWhatItCannot)
{
    TakeSnapshot({self});
    for (const ImageCase& check : kImageCases) {
        SCOPED_TRACE(check.name);
        fake.moduleFailures = check.moduleFailures;
        fake.imageSucceeds = check.imageSucceeds;
        fake.imageCalls = 0;
        fake.moduleCalls = 0;
        fake.imageProcessId = 0;
        inspector.queryFullProcessImageNameFn = check.imageQueryBound ? FakeQueryFullProcessImageName : nullptr;
        const std::string sources[] = {"", fake.modulePath, fake.imagePath};
        PathResult path = PathOf(self, check.size);
        EXPECT_EQ(check.expected != kNoName, path.result);
        EXPECT_EQ(sources[check.expected].substr(0, check.size - 1), path.text);
        EXPECT_TRUE(path.stayedWithinSize);
        EXPECT_EQ(check.expectedImageCalls, fake.imageCalls);
        EXPECT_EQ(check.expectedModuleCalls, fake.moduleCalls);
        if (fake.imageCalls) {
            EXPECT_EQ(self, fake.imageProcessId);
            EXPECT_EQ(0u, fake.imageFlags);
        }
    }
}

// A snapshot process that cannot be opened, one that the process list leaves out, and one that it names though the
// snapshot does not list it; none of them is a running process.
static const DWORD kServiceProcess = 0x7FFF0000;
static const DWORD kUnnamedProcess = 0x7FFF0004;
static const DWORD kUnlistedProcess = 0x7FFF0008;

// Where no path can be read, the system's process list gives the image file name of a snapshot process.
struct ListNameCase {
    const char* name;
    DWORD processId;
    bool readable;
    int size;
    int expectedResult;
    const char* expected;  // null: the image path
};

TEST_F(ProcessPathTest, WithoutAPathTheSystemsProcessListNamesASnapshotProcess)
{
    const ListNameCase cases[] = {
        {"a readable process keeps its full path", self, true, MAX_PATH, 1, nullptr},
        {"an unreadable process gets its image file name", self, false, MAX_PATH, 1, "proc_tests.exe"},
        {"a process that cannot be opened gets it too", kServiceProcess, false, MAX_PATH, 1, "svchost.exe"},
        {"the image file name cut to the buffer", kServiceProcess, false, 5, 1, "svch"},
        {"the idle process keeps its fixed name", 0, false, MAX_PATH, 1, "System Idle Process"},
        {"a process the list leaves out has no name", kUnnamedProcess, false, MAX_PATH, 0, ""},
        {"a process the snapshot does not list has no name", kUnlistedProcess, false, MAX_PATH, 0, ""},
    };
    BindImageQuery();
    BindProcessList();
    fake.processList = {{0, "[System Process]"}, {4, "System"}, {self, "proc_tests.exe"},
                        {kServiceProcess, "svchost.exe"}, {kUnlistedProcess, "lsass.exe"}};
    TakeSnapshot({0, 4, self, kServiceProcess, kUnnamedProcess});
    for (const ListNameCase& check : cases) {
        SCOPED_TRACE(check.name);
        fake.moduleFailures = check.readable ? 0 : -1;
        fake.imageSucceeds = check.readable;
        PathResult path = PathOf(check.processId, check.size);
        EXPECT_EQ(check.expectedResult, path.result);
        EXPECT_EQ(check.expected ? check.expected : fake.imagePath, path.text);
        EXPECT_TRUE(path.stayedWithinSize);
    }
}

// Names from the process list hold for one batch of lookups (a refresh) and are read afresh after it; a lookup
// outside a batch reads them for itself, so a process that has ended since is not named from an old list.
TEST_F(ProcessPathTest, TheProcessListIsTakenOncePerBatchOfLookupsAndClosed)
{
    BindProcessList();
    fake.processList = {{self, "before.exe"}, {kServiceProcess, "svchost.exe"}};
    TakeSnapshot({self, kServiceProcess, kUnnamedProcess});
    inspector.BeginLookups();
    EXPECT_EQ(fake.modulePath, PathOf(self).text);
    EXPECT_EQ(0, fake.processListsTaken) << "taken although every path could be read";

    fake.moduleFailures = -1;
    EXPECT_EQ("before.exe", PathOf(self).text);
    EXPECT_EQ("svchost.exe", PathOf(kServiceProcess).text);
    EXPECT_EQ(0, PathOf(kUnnamedProcess).result);
    EXPECT_EQ(1, fake.processListsTaken);
    EXPECT_EQ(sizeof(PROCESSENTRY32W), fake.processListEntrySize);
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(fake.processListHandle, &flags)) << "the list's handle is still open";
    inspector.EndLookups();
    EXPECT_TRUE(inspector.imageNames.empty()) << "names kept past their batch";

    fake.processList = {{self, "after.exe"}};
    EXPECT_EQ("after.exe", PathOf(self).text) << "same snapshot, but the batch has ended";
    EXPECT_EQ(0, PathOf(kServiceProcess).result) << "ended since: no name from the last batch's list";
    EXPECT_EQ(3, fake.processListsTaken) << "each lookup outside a batch reads the list afresh";

    fake.processListOpens = false;
    inspector.BeginLookups();
    EXPECT_EQ(0, PathOf(self).result);
    EXPECT_EQ(0, PathOf(self).result);
    EXPECT_EQ(4, fake.processListsTaken) << "a list that did not open is not asked again in the same batch";
    inspector.EndLookups();
}

// The wide lookup takes its names from the same sources in the same order as the ANSI one, whole: the image query,
// the module query, the fixed names, the process list. The ANSI lookup gives the code page's stand-ins for what it
// cannot spell.
TEST_F(ProcessPathTest, TheWideLookupGivesEveryCharacterOfANameWhereTheAnsiOneGivesStandIns)
{
    struct WideCase {
        const char* name;
        DWORD processId;
        bool imageQuery;         // the wide image query is bound
        bool pathsRead;          // the wide queries answer a path
        std::wstring expected;
        std::string ansi;        // what the ANSI lookup gives, in code page 1252
    };
    const std::wstring imagePath = L"C:\\no such folder\\\u65E5\u672C.exe";
    const std::wstring modulePath = L"C:\\no such folder\\\u017C\u00F3\u0142w.exe";
    const WideCase cases[] = {
        {"the image query's path", self, true, true, imagePath, fake.modulePath},
        {"without the image query, the module query's path", self, false, true, modulePath, fake.modulePath},
        {"neither readable: the process list's name, whole", self, true, false, L"\u4E2D\u6587.exe", "??.exe"},
        {"the idle process's fixed name", 0, true, false, L"System Idle Process", "System Idle Process"},
        {"not listed: nothing", 12, true, true, L"", ""},
    };
    BindProcessList();
    fake.processList = {{self, u8"\u4E2D\u6587.exe"}};
    fake.wideImagePath = imagePath;
    inspector.ansiCodePage = 1252;
    TakeSnapshot({0, self});
    for (const WideCase& check : cases) {
        SCOPED_TRACE(check.name);
        BindWideQueries();
        if (!check.imageQuery)
            inspector.queryFullProcessImageNameWFn = nullptr;
        fake.wideModulePath = check.pathsRead ? modulePath : L"";
        fake.wideImagePath = check.pathsRead ? imagePath : L"";
        fake.moduleFailures = check.pathsRead ? 0 : -1;
        wchar_t wide[MAX_PATH] = L"unwritten";
        EXPECT_EQ(check.expected.empty() ? 0 : 1, inspector.GetProcessPathW(check.processId, wide, MAX_PATH));
        EXPECT_EQ(check.expected, wide);
        EXPECT_EQ(check.ansi, PathOf(check.processId).text);
    }
}
