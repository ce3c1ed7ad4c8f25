// FakePsapiFixture: the fake process-status entry points and the helpers that drive an inspector through them.
#include "FakePsapiFixture.h"
#include <algorithm>
#include <cstring>

namespace {

const char kUnwritten = '#';

// The position of the next entry of the fake process list.
size_t nextListEntry = 0;

// Fills the entry from the fake process list's entry at the position, if there is one and the entry has its size.
BOOL ListEntry(const std::vector<std::pair<DWORD, std::string>>& list, size_t position, PROCESSENTRY32W* entry)
{
    if (entry->dwSize != sizeof(PROCESSENTRY32W) || position >= list.size())
        return FALSE;
    entry->th32ProcessID = list[position].first;
    if (!MultiByteToWideChar(CP_UTF8, 0, list[position].second.c_str(), -1, entry->szExeFile, MAX_PATH))
        entry->szExeFile[0] = L'\0';
    return TRUE;
}

} // namespace

FakePsapiFixture::FakeState FakePsapiFixture::fake;

// Resets the fakes and makes the inspector ready with them; kernel32 stands in for the library, and Unload frees
// the reference taken here.
void FakePsapiFixture::SetUp()
{
    fake = FakeState();
    inspector.psapiModule = LoadLibraryA("kernel32");
    inspector.enumProcessesFn = FakeEnumProcesses;
    inspector.getModuleFileNameExFn = FakeGetModuleFileNameEx;
    ASSERT_TRUE(inspector.IsReady());
}

void FakePsapiFixture::BindImageQuery()
{
    inspector.queryFullProcessImageNameFn = FakeQueryFullProcessImageName;
}

void FakePsapiFixture::BindProcessList()
{
    inspector.createToolhelp32SnapshotFn = FakeCreateToolhelp32Snapshot;
    inspector.process32FirstFn = FakeProcess32First;
    inspector.process32NextFn = FakeProcess32Next;
}

void FakePsapiFixture::BindWideQueries()
{
    inspector.getModuleFileNameExWFn = FakeGetModuleFileNameExW;
    inspector.queryFullProcessImageNameWFn = FakeQueryFullProcessImageNameW;
}

// Lets the fake enumeration report processIds and takes a snapshot through the inspector.
DWORD FakePsapiFixture::TakeSnapshot(const std::vector<DWORD>& processIds)
{
    fake.processIds = processIds;
    return inspector.RefreshProcessList();
}

// Looks up a path in a buffer filled with a marker, so the text and any write past size show.
FakePsapiFixture::PathResult FakePsapiFixture::PathOf(DWORD processId, int size)
{
    char buffer[MAX_PATH + 16];
    std::memset(buffer, kUnwritten, sizeof(buffer));
    buffer[sizeof(buffer) - 1] = '\0';
    PathResult answer;
    answer.result = inspector.GetProcessPath(processId, buffer, size);
    answer.stayedWithinSize = std::all_of(buffer + size, buffer + sizeof(buffer) - 1,
                                          [](char c) { return c == kUnwritten; });
    answer.text.assign(buffer, std::find(buffer, buffer + size, '\0'));
    return answer;
}

FakePsapiFixture::FileResult FakePsapiFixture::FileOf(DWORD processId)
{
    char path[MAX_PATH];
    char file[MAX_PATH];
    int result = inspector.GetProcessPath(processId, path, MAX_PATH, file);
    return {result, path, file};
}

BOOL WINAPI FakePsapiFixture::FakeEnumProcesses(DWORD* ids, DWORD bytes, DWORD* bytesReturned)
{
    ++fake.enumCalls;
    fake.enumBytesGiven = bytes;
    if (fake.enumFailsAfter == 0)
        return FALSE;
    if (fake.enumFailsAfter > 0)
        --fake.enumFailsAfter;
    if (fake.fillsEveryBuffer) {
        for (DWORD index = 0; index < bytes / sizeof(DWORD); ++index)
            ids[index] = 4 * (index + 1);
        *bytesReturned = bytes;
        return TRUE;
    }
    std::vector<DWORD> listed = fake.processIds;
    if (fake.enumCalls > 1)
        listed.insert(listed.end(), fake.startedLater.begin(), fake.startedLater.end());
    DWORD copied = std::min<DWORD>(bytes, static_cast<DWORD>(listed.size() * sizeof(DWORD)));
    std::memcpy(ids, listed.data(), copied);
    *bytesReturned = copied;
    return TRUE;
}

// Names the executable for the process, unless a failure is still due.
DWORD WINAPI FakePsapiFixture::FakeGetModuleFileNameEx(HANDLE process, HMODULE module, LPSTR path, DWORD size)
{
    ++fake.moduleCalls;
    fake.moduleGiven = module;
    fake.moduleProcessId = GetProcessId(process);
    if (fake.moduleFailures != 0) {
        if (fake.moduleFailures > 0)
            --fake.moduleFailures;
        return 0;
    }
    lstrcpynA(path, fake.modulePath.c_str(), size);
    return lstrlenA(path);
}

BOOL WINAPI FakePsapiFixture::FakeQueryFullProcessImageName(HANDLE process, DWORD flags, LPSTR path, PDWORD size)
{
    ++fake.imageCalls;
    fake.imageFlags = flags;
    fake.imageProcessId = GetProcessId(process);
    if (!fake.imageSucceeds)
        return FALSE;
    lstrcpynA(path, fake.imagePath.c_str(), *size);
    *size = lstrlenA(path);
    return TRUE;
}

DWORD WINAPI FakePsapiFixture::FakeGetModuleFileNameExW(HANDLE, HMODULE, LPWSTR path, DWORD size)
{
    ++fake.wideModuleCalls;
    lstrcpynW(path, fake.wideModulePath.c_str(), size);
    return lstrlenW(path);
}

BOOL WINAPI FakePsapiFixture::FakeQueryFullProcessImageNameW(HANDLE, DWORD, LPWSTR path, PDWORD size)
{
    ++fake.wideImageCalls;
    lstrcpynW(path, fake.wideImagePath.c_str(), *size);
    *size = lstrlenW(path);
    return *size != 0;
}

// Takes the fake process list, counting every attempt; the handle is a real one, so that closing it can be checked.
HANDLE WINAPI FakePsapiFixture::FakeCreateToolhelp32Snapshot(DWORD flags, DWORD processId)
{
    ++fake.processListsTaken;
    if (!fake.processListOpens || flags != TH32CS_SNAPPROCESS || processId != 0)
        return INVALID_HANDLE_VALUE;
    fake.processListHandle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return fake.processListHandle;
}

BOOL WINAPI FakePsapiFixture::FakeProcess32First(HANDLE list, PROCESSENTRY32W* entry)
{
    fake.processListEntrySize = entry->dwSize;
    nextListEntry = 0;
    return list == fake.processListHandle && ListEntry(fake.processList, nextListEntry++, entry);
}

BOOL WINAPI FakePsapiFixture::FakeProcess32Next(HANDLE list, PROCESSENTRY32W* entry)
{
    return list == fake.processListHandle && ListEntry(fake.processList, nextListEntry++, entry);
}
