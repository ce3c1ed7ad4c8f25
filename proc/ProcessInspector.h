// ProcessInspector: process-ID snapshot, executable paths and termination, debug privilege on around each or a batch.
#pragma once
#include <windows.h>
#include <tlhelp32.h>
#include <psapi.h>
#include <string>
#include <unordered_map>
#include <vector>

class ProcessInspector {
public:
    // Functions bound by name take the headers' own types, so a wrong calling convention or argument cannot compile
    // on either build.
    using EnumProcessesFn = decltype(&::EnumProcesses);
    using GetModuleFileNameExFn = decltype(&::GetModuleFileNameExA);
    using QueryFullProcessImageNameFn = decltype(&::QueryFullProcessImageNameA);
    using GetModuleFileNameExWFn = decltype(&::GetModuleFileNameExW);
    using QueryFullProcessImageNameWFn = decltype(&::QueryFullProcessImageNameW);
    using GetShortPathNameWFn = decltype(&::GetShortPathNameW);
    using CreateToolhelp32SnapshotFn = decltype(&::CreateToolhelp32Snapshot);
    using Process32Fn = decltype(&::Process32FirstW);
    using OpenProcessFn = decltype(&::OpenProcess);
    using TerminateProcessFn = decltype(&::TerminateProcess);
    using GetProcessTimesFn = decltype(&::GetProcessTimes);
    using MsgWaitForMultipleObjectsFn = decltype(&::MsgWaitForMultipleObjects);
    using WideCharToMultiByteFn = decltype(&::WideCharToMultiByte);

    // Room for process IDs that a snapshot starts with; it doubles while EnumProcesses fills it, up to the limit.
    enum { kInitialSnapshot = 512, kSnapshotLimit = 1 << 20 };

    // How long KillProcess waits on the process it terminated for its end: the system ends a process with I/O in
    // flight only once that I/O is done. The thread's windows are painted meanwhile.
    enum { kEndingWaitMs = 2000 };

    // What came of the last KillProcess: ended; gone already; refused for want of rights; refused although the debug
    // privilege was on, which opens every process but a protected one; another failure; not in the snapshot; the ID
    // now belongs to another process; nothing told the process apart from another that took its ID; still ending
    // after the wait.
    enum KillOutcome {
        kKilled, kKillGone, kKillDenied, kKillProtected, kKillFailed, kKillUnlisted, kKillReused, kKillUnverified,
        kKillEnding
    };

    // What the lookups of a batch read of a listed process, which tells it from a later process with its ID: when it
    // started (0: not read), the long path they named it by (empty: not read) and, where they read no path, the file
    // name the system's process list gave it (empty: none).
    struct Identity {
        ULONGLONG created = 0;
        std::string path;
        std::string listedName;
    };

    // A process's image file name as the system's process list gives it, whole.
    struct ImageName {
        DWORD processId;
        std::wstring fileName;
    };

    ProcessInspector();
    virtual ~ProcessInspector();
    ProcessInspector(const ProcessInspector&) = delete;
    ProcessInspector& operator=(const ProcessInspector&) = delete;

    int Load();
    int Unload();
    int IsReady() const;
    HANDLE AcquireThreadToken();
    int SetDebugPrivilege(HANDLE token, int enable);
    DWORD RefreshProcessList();
    // A table has been read since the process list: in a batch of lookups, the first lookup of an ID missing from the
    // list reads it once more, so that a process started between the list and the table is named.
    void NoteTableRead();
    // With file (size characters as well), also writes the path under which the file operations find the executable:
    // the path itself, or its file's short path where the path names no file (a folder the code page cannot spell).
    int GetProcessPath(DWORD processId, char* buffer, int size, char* file = nullptr);
    // The same lookup in wide text, which spells every character of a name; it gives no short path.
    int GetProcessPathW(DWORD processId, wchar_t* buffer, int size);
    int KillProcess(DWORD processId);
    // Opens the process with the least right that reads its times (and, from Vista on, its path): the limited query
    // right where the system knows it, else the full one; never the right to read its memory. Null where refused.
    HANDLE OpenForQuery(DWORD processId);
    // Whether KillProcess could open the listed process to end it but not to read it, so that only its file name in
    // the system's process list would tell it from a later process of its ID.
    int KillChecksNameOnly(DWORD processId);
    // Whether the ID is in the snapshot, the only processes that KillProcess opens.
    int IsListed(DWORD processId) const;
    void TakeImageNames();
    // Keeps what a batch's lookup read of a listed process, from the handle it opened: its creation time and, where
    // it named the process by a path, that path.
    void KeepIdentity(DWORD processId, HANDLE process, const char* path);
    void ForgetImageNames();
    // The creation time of a process by its ID, read through a handle of the least access that reads it (the debug
    // privilege on as for the lookups); 0 where it cannot be read.
    ULONGLONG ReadCreationTime(DWORD processId);
    // Whether the process of the ID in the snapshot is the one that started at that moment (0: never known), so that
    // what was looked up of it still holds.
    bool StillRunning(DWORD processId, ULONGLONG created);
    // Switches the debug privilege on for a batch of operations; inside it they leave it on, EndLookups turns it off.
    void BeginLookups();
    void EndLookups();

    HMODULE psapiModule;
    EnumProcessesFn enumProcessesFn;
    GetModuleFileNameExFn getModuleFileNameExFn;
    QueryFullProcessImageNameFn queryFullProcessImageNameFn;
    GetModuleFileNameExWFn getModuleFileNameExWFn;
    QueryFullProcessImageNameWFn queryFullProcessImageNameWFn;
    GetShortPathNameWFn getShortPathNameWFn;
    CreateToolhelp32SnapshotFn createToolhelp32SnapshotFn;
    Process32Fn process32FirstFn;
    Process32Fn process32NextFn;
    HANDLE threadToken;
    // The code page of the ANSI functions, which the short path is converted into, and the conversion, in fields that
    // tests replace.
    UINT ansiCodePage = GetACP();
    WideCharToMultiByteFn wideCharToMultiByteFn = ::WideCharToMultiByte;
    std::vector<DWORD> processIds;
    DWORD processCount;
    std::vector<ImageName> imageNames;  // the system's process list, read at most once per batch of lookups
    int imageNamesTaken;
    int lookupBatch = 0;        // BeginLookups calls not yet ended
    int tableReadSinceList = 0; // NoteTableRead came after the last read of the list
    int batchPrivilege = 0;     // whether the batch's switch turned the privilege on
    // The identities the lookups of batches read since the last snapshot, by process ID.
    std::unordered_map<DWORD, Identity> identities;
    // The system's process functions that the lookups and KillProcess call, in fields that tests replace.
    OpenProcessFn openProcessFn = ::OpenProcess;
    TerminateProcessFn terminateProcessFn = ::TerminateProcess;
    GetProcessTimesFn getProcessTimesFn = ::GetProcessTimes;
    MsgWaitForMultipleObjectsFn msgWaitFn = ::MsgWaitForMultipleObjects;
    KillOutcome killOutcome = kKillUnlisted;
    DWORD killError = 0;        // the system's code that stopped the last KillProcess, 0 when none did

private:
    template <class Char>
    int LookUp(DWORD processId, Char* buffer, int size, char* file);
    int ReadProcessList();
    void ListLateProcess(DWORD processId);
    KillOutcome Terminate(DWORD processId, int privileged);
    KillOutcome EndAndWait(HANDLE process);
    void KeepListedName(DWORD processId);
};
