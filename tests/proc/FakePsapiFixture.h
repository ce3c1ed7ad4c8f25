// FakePsapiFixture: an inspector made ready with process-status fakes that answer from each test's own data.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include "proc/ProcessInspector.h"

class FakePsapiFixture : public testing::Test {
protected:
    // What the fakes answer and what they were asked; fresh for every test.
    struct FakeState {
        std::vector<DWORD> processIds;   // what EnumProcesses reports
        std::vector<DWORD> startedLater; // what it reports besides from its second call on
        int enumFailsAfter = -1;         // calls that succeed before every further one fails; -1: none fails
        bool fillsEveryBuffer = false;   // reports a full buffer however large it is
        DWORD enumBytesGiven = 0;
        int enumCalls = 0;
        int moduleFailures = 0;          // module queries that fail before one succeeds; -1: every one fails
        std::string modulePath = "C:\\no such folder\\module.exe";
        int moduleCalls = 0;
        HMODULE moduleGiven = nullptr;   // the module handle the last module query was given
        DWORD moduleProcessId = 0;       // the process the last module query was about
        BOOL imageSucceeds = TRUE;
        std::string imagePath = "C:\\no such folder\\image.exe";
        int imageCalls = 0;
        DWORD imageFlags = ~0u;
        DWORD imageProcessId = 0;
        std::wstring wideModulePath;     // what the wide module query answers; empty: it fails
        int wideModuleCalls = 0;
        std::wstring wideImagePath;      // what the wide image query answers; empty: it fails
        int wideImageCalls = 0;
        std::vector<std::pair<DWORD, std::string>> processList;  // what the Toolhelp list reports, names in UTF-8
        bool processListOpens = true;
        int processListsTaken = 0;           // attempts to take the list
        HANDLE processListHandle = nullptr;  // the handle of the last list taken
        DWORD processListEntrySize = 0;      // the entry size the caller gave
    };

    // A lookup's answer, and whether it wrote nothing past the size it was given.
    struct PathResult {
        int result;
        std::string text;
        bool stayedWithinSize;
    };

    // A lookup's answer with the path for the file operations beside the path shown.
    struct FileResult {
        int result;
        std::string path;
        std::string file;
    };

    static FakeState fake;

    void SetUp() override;
    void BindImageQuery();
    void BindProcessList();
    void BindWideQueries();
    DWORD TakeSnapshot(const std::vector<DWORD>& processIds);
    PathResult PathOf(DWORD processId, int size = MAX_PATH);
    FileResult FileOf(DWORD processId);

    static BOOL WINAPI FakeEnumProcesses(DWORD* ids, DWORD bytes, DWORD* bytesReturned);
    static DWORD WINAPI FakeGetModuleFileNameEx(HANDLE process, HMODULE module, LPSTR path, DWORD size);
    static BOOL WINAPI FakeQueryFullProcessImageName(HANDLE process, DWORD flags, LPSTR path, PDWORD size);
    static DWORD WINAPI FakeGetModuleFileNameExW(HANDLE process, HMODULE module, LPWSTR path, DWORD size);
    static BOOL WINAPI FakeQueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR path, PDWORD size);
    static HANDLE WINAPI FakeCreateToolhelp32Snapshot(DWORD flags, DWORD processId);
    static BOOL WINAPI FakeProcess32First(HANDLE list, PROCESSENTRY32W* entry);
    static BOOL WINAPI FakeProcess32Next(HANDLE list, PROCESSENTRY32W* entry);

    ProcessInspector inspector;
    const DWORD self = GetCurrentProcessId();
};
