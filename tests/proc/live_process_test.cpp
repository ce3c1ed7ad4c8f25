// With the real process-status library: naming this program and a child, ending the child, closing every handle.
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "ChildProcess.h"
#include "proc/ProcessInspector.h"

namespace {

const DWORD kKilledExitCode = 0xDEAD;

const char kIdleChild[] = "IdleChild.exe";

// Whether two paths name the same file, each in its long form where it has one, case ignored.
bool SameFile(const std::string& left, const std::string& right)
{
    char longLeft[MAX_PATH], longRight[MAX_PATH];
    if (!GetLongPathNameA(left.c_str(), longLeft, MAX_PATH))
        lstrcpynA(longLeft, left.c_str(), MAX_PATH);
    if (!GetLongPathNameA(right.c_str(), longRight, MAX_PATH))
        lstrcpynA(longRight, right.c_str(), MAX_PATH);
    return lstrcmpiA(longLeft, longRight) == 0;
}

// The system's handle list as far as this test reads it: owner ID first (its low 16 bits on every system).
struct HandleEntry {
    USHORT ownerId;
    USHORT creatorBackTraceIndex;
    UCHAR objectType;
    UCHAR attributes;
    USHORT value;
    PVOID object;
    ULONG access;
};
struct HandleList {
    ULONG count;
    HandleEntry entries[1];
};
typedef LONG (NTAPI* QuerySystemInformationFn)(ULONG kind, PVOID buffer, ULONG size, PULONG sizeNeeded);
const ULONG kSystemHandleInformation = 16;
const LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);

// Number of handles this process holds; -1 when the system does not say.
int OwnHandleCount()
{
    auto query = reinterpret_cast<QuerySystemInformationFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("ntdll"), "NtQuerySystemInformation")));
    std::vector<char> buffer(1 << 16);
    LONG status;
    ULONG needed = 0;
    while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed))
           == kInfoLengthMismatch)
        buffer.resize(buffer.size() * 2);
    if (status != 0)
        return -1;
    const HandleList* list = reinterpret_cast<const HandleList*>(buffer.data());
    const USHORT self = static_cast<USHORT>(GetCurrentProcessId());
    int count = 0;
    for (ULONG index = 0; index < list->count; ++index)
        count += list->entries[index].ownerId == self;
    return count;
}

// A module name that cannot be read, as for a process across the 32/64-bit boundary.
DWORD WINAPI UnreadableModule(HANDLE, HMODULE, LPSTR, DWORD)
{
    SetLastError(ERROR_PARTIAL_COPY);
    return 0;
}

} // namespace

class LiveInspectorTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(1, inspector.Load());
    }

    // The child runs until its input closes, which ends it with the test.
    void StartIdleChild()
    {
        ASSERT_TRUE(child.Start(kIdleChild, "", true)) << kIdleChild << " error " << GetLastError();
    }

    bool ChildRunning() const
    {
        DWORD exitCode = 0;
        return !child.WaitForExit(0, &exitCode);
    }

    // The path lookup's answer, 0 or 1, and its text.
    std::pair<int, std::string> PathOf(DWORD processId)
    {
        char buffer[MAX_PATH] = "unwritten";
        int result = inspector.GetProcessPath(processId, buffer, MAX_PATH);
        return {result, buffer};
    }

    // Names the process in a batch of lookups, as a refresh names the owners of its rows before a kill.
    void LookUpAsARefresh(DWORD processId)
    {
        inspector.BeginLookups();
        PathOf(processId);
        inspector.EndLookups();
    }

    ProcessInspector inspector;
    ChildProcess child;
    const DWORD self = GetCurrentProcessId();
};

TEST_F(LiveInspectorTest, ThisProgramIsNamedAfterItsExecutable)
{
    inspector.RefreshProcessList();
    auto path = PathOf(self);
    EXPECT_EQ(1, path.first);
    EXPECT_TRUE(SameFile(ChildProcess::TestExecutablePath(), path.second)) << path.second;
}

TEST_F(LiveInspectorTest, WithoutAReadableModuleTheImageQueryNamesTheProcess)
{
    ASSERT_NE(nullptr, inspector.queryFullProcessImageNameFn);
    inspector.getModuleFileNameExFn = UnreadableModule;
    inspector.RefreshProcessList();
    auto path = PathOf(self);
    EXPECT_EQ(1, path.first);
    EXPECT_TRUE(SameFile(ChildProcess::TestExecutablePath(), path.second)) << path.second;
}

TEST_F(LiveInspectorTest, WithoutAnyPathTheSystemsProcessListGivesTheFileName)
{
    ASSERT_NE(nullptr, inspector.createToolhelp32SnapshotFn);
    inspector.getModuleFileNameExFn = UnreadableModule;
    inspector.queryFullProcessImageNameFn = nullptr;
    inspector.RefreshProcessList();
    auto path = PathOf(self);
    EXPECT_EQ(1, path.first);
    const std::string own = ChildProcess::TestExecutablePath();
    EXPECT_EQ(0, lstrcmpiA(own.substr(own.find_last_of('\\') + 1).c_str(), path.second.c_str())) << path.second;
}

TEST_F(LiveInspectorTest, AChildIsNamedOnlyOnceASnapshotListsIt)
{
    inspector.RefreshProcessList();
    ASSERT_NO_FATAL_FAILURE(StartIdleChild());
    auto before = PathOf(child.Id());
    EXPECT_EQ(0, before.first);
    EXPECT_EQ("", before.second);
    inspector.RefreshProcessList();
    auto after = PathOf(child.Id());
    EXPECT_EQ(1, after.first);
    EXPECT_TRUE(SameFile(ChildProcess::PathOf(kIdleChild), after.second)) << after.second;
}

TEST_F(LiveInspectorTest, AChildIsKilledOnlyOnceASnapshotListsIt)
{
    inspector.RefreshProcessList();
    ASSERT_NO_FATAL_FAILURE(StartIdleChild());
    EXPECT_EQ(0, inspector.KillProcess(child.Id()));
    EXPECT_TRUE(ChildRunning());
    inspector.RefreshProcessList();
    LookUpAsARefresh(child.Id());
    EXPECT_NE(0, inspector.KillProcess(child.Id()));
    EXPECT_FALSE(ChildRunning()) << "the kill waits for the end";
    DWORD exitCode = 0;
    ASSERT_TRUE(child.WaitForExit(5000, &exitCode));
    EXPECT_EQ(kKilledExitCode, exitCode);
}

TEST_F(LiveInspectorTest, AnInspectorThatIsNotReadyKillsNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartIdleChild());
    ProcessInspector unbound;
    unbound.processIds = {child.Id()};
    unbound.processCount = 1;
    EXPECT_EQ(0, unbound.KillProcess(child.Id()));
    EXPECT_TRUE(ChildRunning());
}

TEST_F(LiveInspectorTest, EveryOperationClosesTheHandlesItOpens)
{
    ASSERT_NO_FATAL_FAILURE(StartIdleChild());
    inspector.RefreshProcessList();
    PathOf(self);
    const int before = OwnHandleCount();
    ASSERT_NE(-1, before) << "the system does not list handles";
    for (int round = 0; round < 4; ++round) {
        inspector.RefreshProcessList();
        PathOf(self);
        PathOf(child.Id());
    }
    LookUpAsARefresh(child.Id());
    inspector.getModuleFileNameExFn = UnreadableModule;
    PathOf(self);
    EXPECT_NE(0, inspector.KillProcess(child.Id()));
    EXPECT_EQ(before, OwnHandleCount());
}
