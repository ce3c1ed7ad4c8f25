// Binding and readiness: construction, Load and Unload, and what an inspector that is not ready answers.
#include <algorithm>
#include <cstring>
#include <new>
#include "FakePsapiFixture.h"
#include "SystemLibraryProbe.h"

using AnyFunction = void (*)();

// Brings entry points of different signatures to one pointer type, so that they can be compared
// with each other, with nullptr and with what GetProcAddress returns. The result is for comparing
// only: a call through it would use the wrong signature.
template <typename Function>
static AnyFunction AsAny(Function function)
{
    return reinterpret_cast<AnyFunction>(function);
}

TEST(InspectorConstruction, LeavesEveryFieldEmptyAndTheSnapshotEmpty)
{
    // Filled with a non-zero pattern first, so a field the constructor leaves unset reads as 0xCD
    // bytes and not as a zero that happened to be there.
    alignas(ProcessInspector) unsigned char storage[sizeof(ProcessInspector)];
    std::memset(storage, 0xCD, sizeof(storage));
    // No parentheses after the type: with them, a class without a constructor of its own would be
    // zeroed first, and a missing initializer would go unnoticed.
    ProcessInspector* inspector = new (storage) ProcessInspector;
    EXPECT_EQ(nullptr, inspector->psapiModule);
    EXPECT_EQ(nullptr, AsAny(inspector->enumProcessesFn));
    EXPECT_EQ(nullptr, AsAny(inspector->getModuleFileNameExFn));
    EXPECT_EQ(nullptr, AsAny(inspector->queryFullProcessImageNameFn));
    EXPECT_EQ(nullptr, AsAny(inspector->createToolhelp32SnapshotFn));
    EXPECT_EQ(nullptr, AsAny(inspector->process32FirstFn));
    EXPECT_EQ(nullptr, AsAny(inspector->process32NextFn));
    EXPECT_EQ(nullptr, inspector->threadToken);
    EXPECT_EQ(0u, inspector->processCount);
    EXPECT_TRUE(inspector->processIds.empty());
    EXPECT_TRUE(inspector->imageNames.empty());
    EXPECT_EQ(0, inspector->imageNamesTaken);
    EXPECT_FALSE(inspector->IsReady());
    // Placement new has no matching automatic destruction, so the destructor is called by hand
    // before the storage goes away.
    inspector->~ProcessInspector();
}

// Each entry point Load binds, and where it comes from.
struct Binding {
    const char* module;
    const char* name;
    // Reads the bound pointer from the inspector passed in, so one table serves any inspector,
    // before and after Load or Unload.
    AnyFunction (*field)(const ProcessInspector&);
};
static const Binding kBindings[] = {
    {"psapi", "EnumProcesses", [](const ProcessInspector& p) { return AsAny(p.enumProcessesFn); }},
    {"psapi", "GetModuleFileNameExA", [](const ProcessInspector& p) { return AsAny(p.getModuleFileNameExFn); }},
    {"kernel32", "QueryFullProcessImageNameA",
     [](const ProcessInspector& p) { return AsAny(p.queryFullProcessImageNameFn); }},
    {"kernel32", "CreateToolhelp32Snapshot",
     [](const ProcessInspector& p) { return AsAny(p.createToolhelp32SnapshotFn); }},
    {"kernel32", "Process32FirstW", [](const ProcessInspector& p) { return AsAny(p.process32FirstFn); }},
    {"kernel32", "Process32NextW", [](const ProcessInspector& p) { return AsAny(p.process32NextFn); }},
};

TEST(InspectorLoad, BindsTheEntryPointsByNameAndOpensTheThreadToken)
{
    ProcessInspector inspector;
    ASSERT_EQ(1, inspector.Load());
    EXPECT_EQ(GetModuleHandleA("psapi"), inspector.psapiModule);
    for (const Binding& binding : kBindings) {
        SCOPED_TRACE(binding.name);
        AnyFunction expected = AsAny(GetProcAddress(GetModuleHandleA(binding.module), binding.name));
        // Without this check, a name the system lacks would give null on both sides and the
        // comparison below would pass.
        EXPECT_NE(nullptr, expected);
        EXPECT_EQ(expected, binding.field(inspector));
    }
    // Starts as the type that is not expected, so the check below passes only if the query wrote
    // its answer.
    TOKEN_TYPE type = TokenPrimary;
    DWORD length = 0;
    ASSERT_TRUE(GetTokenInformation(inspector.threadToken, TokenType, &type, sizeof(type), &length));
    EXPECT_EQ(TokenImpersonation, type);
    EXPECT_TRUE(inspector.IsReady());
}

// The process-status library comes from the system directory, also when a file of its name lies beside the
// program, where a load by bare name would find it first.
TEST(InspectorLoad, BindsTheSystemsLibraryNotAFileOfItsNameBesideTheProgram)
{
    const std::string stray = SystemLibraryProbe::StrayFile("psapi.dll");
    ASSERT_TRUE(SystemLibraryProbe::SameFile(stray, SystemLibraryProbe::LoadedFile("psapi")))
        << "a load by bare name does not take " << stray << ", so nothing here could tell";
    const std::string bound = SystemLibraryProbe::LoadedFile("proc");
    EXPECT_TRUE(SystemLibraryProbe::SameFile(SystemLibraryProbe::SystemFile("psapi.dll"), bound)) << bound;
}

TEST(InspectorLoad, ASecondLoadAnswersZeroAndChangesNothing)
{
    ProcessInspector inspector;
    ASSERT_EQ(1, inspector.Load());
    HMODULE module = inspector.psapiModule;
    // The first token stays open during the second Load, so a newly opened one would have to show
    // up as a different handle value.
    HANDLE token = inspector.threadToken;
    std::vector<AnyFunction> entryPoints;
    for (const Binding& binding : kBindings)
        entryPoints.push_back(binding.field(inspector));
    EXPECT_EQ(0, inspector.Load());
    EXPECT_EQ(module, inspector.psapiModule);
    EXPECT_EQ(token, inspector.threadToken);
    for (size_t index = 0; index < entryPoints.size(); ++index)
        EXPECT_EQ(entryPoints[index], kBindings[index].field(inspector)) << kBindings[index].name;
}

TEST(InspectorLoad, UnloadReleasesTheLibraryAndTokenAndALaterLoadBindsAgain)
{
    ProcessInspector inspector;
    ASSERT_EQ(1, inspector.Load());
    // Copied because Unload clears the field, and the old value is needed to ask whether the
    // handle was closed.
    HANDLE token = inspector.threadToken;
    EXPECT_NE(0, inspector.Unload());
    DWORD flags = 0;
    // Asked straight after Unload: once another handle is opened, the system may give it the same
    // value.
    EXPECT_FALSE(GetHandleInformation(token, &flags)) << "the token is still open";
    EXPECT_EQ(nullptr, inspector.psapiModule);
    EXPECT_EQ(nullptr, inspector.threadToken);
    for (const Binding& binding : kBindings)
        EXPECT_EQ(nullptr, binding.field(inspector)) << binding.name;
    EXPECT_FALSE(inspector.IsReady());
    EXPECT_EQ(0, inspector.Unload());
    EXPECT_EQ(1, inspector.Load());
}

using ReadinessTest = FakePsapiFixture;

TEST_F(ReadinessTest, TheImageQueryIsNotNeededToBeReady)
{
    ASSERT_EQ(nullptr, AsAny(inspector.queryFullProcessImageNameFn));
    EXPECT_TRUE(inspector.IsReady());
}

// One binding that readiness needs, taken away.
struct Removal {
    // Also becomes the last part of the test's name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    void (*remove)(ProcessInspector&);
};
// The library entry frees the module before clearing the field, since the field holds the handle
// that FreeLibrary needs.
static const Removal kRemovals[] = {
    {"Library", [](ProcessInspector& p) { FreeLibrary(p.psapiModule); p.psapiModule = nullptr; }},
    {"EnumProcesses", [](ProcessInspector& p) { p.enumProcessesFn = nullptr; }},
    {"GetModuleFileNameExA", [](ProcessInspector& p) { p.getModuleFileNameExFn = nullptr; }},
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Removal; otherwise
// failures print the struct's raw bytes.
void PrintTo(const Removal& removal, std::ostream* out)
{
    *out << "without " << removal.name;
}

class NotReadyTest : public FakePsapiFixture, public testing::WithParamInterface<Removal> {};

TEST_P(NotReadyTest, AnswersZeroAndTouchesNeitherSnapshotNorProcesses)
{
    // The optional sources are bound too, so the zero call counts at the end mean they were not
    // asked, not that they were absent.
    BindImageQuery();
    BindProcessList();
    fake.processList = {{self, "proc_tests.exe"}, {4, "System"}};
    TakeSnapshot({self, 0, 4});
    GetParam().remove(inspector);
    EXPECT_FALSE(inspector.IsReady());
    // A refresh that went through would now return 1 with 40 in front; the kept snapshot still
    // returns 3 with this process first.
    fake.processIds = {40};
    fake.enumCalls = 0;
    EXPECT_EQ(3u, inspector.RefreshProcessList());
    EXPECT_EQ(self, inspector.processIds[0]);
    EXPECT_EQ(0, fake.enumCalls);
    // Besides this process, 0 and 4 are the system's idle and System processes, so a special
    // answer for either that skips the readiness check would show here.
    for (DWORD processId : {self, DWORD(0), DWORD(4)}) {
        PathResult path = PathOf(processId);
        EXPECT_EQ(0, path.result) << processId;
        EXPECT_EQ("", path.text) << processId;
    }
    EXPECT_EQ(0, fake.moduleCalls);
    EXPECT_EQ(0, fake.imageCalls);
    EXPECT_EQ(0, fake.processListsTaken);
}

INSTANTIATE_TEST_SUITE_P(WithoutOneBinding, NotReadyTest, testing::ValuesIn(kRemovals),
                         [](const testing::TestParamInfo<Removal>& info) { return std::string(info.param.name); });
