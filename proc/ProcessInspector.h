// ProcessInspector: process-ID snapshot, executable paths and termination, debug privilege on around each or a batch.
#pragma once
#include <windows.h>

class ProcessInspector {
public:
    typedef BOOL (WINAPI* EnumProcessesFn)(DWORD* ids, DWORD bytes, DWORD* bytesReturned);
    typedef BOOL (WINAPI* EnumProcessModulesFn)(HANDLE process, HMODULE* modules, DWORD bytes, DWORD* bytesNeeded);
    typedef DWORD (WINAPI* GetModuleFileNameExFn)(HANDLE process, HMODULE module, LPSTR path, DWORD size);
    typedef BOOL (WINAPI* QueryFullProcessImageNameFn)(HANDLE process, DWORD flags, LPSTR path, PDWORD size);

    enum { kMaxProcesses = 512 };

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
    int GetProcessPath(DWORD processId, char* buffer, int size);
    int KillProcess(DWORD processId);
    // Switches the debug privilege on for a batch of operations; inside it they leave it on, EndLookups turns it off.
    void BeginLookups();
    void EndLookups();
    // Whether the name is the fixed name of the idle or system process with this ID, not a file.
    static int IsFixedName(DWORD processId, const char* name);

    HMODULE psapiModule;
    EnumProcessesFn enumProcessesFn;
    EnumProcessModulesFn enumProcessModulesFn;
    GetModuleFileNameExFn getModuleFileNameExFn;
    QueryFullProcessImageNameFn queryFullProcessImageNameFn;
    HANDLE threadToken;
    DWORD processIds[kMaxProcesses];
    DWORD processCount;
    int lookupBatch = 0;        // BeginLookups calls not yet ended
    int batchPrivilege = 0;     // whether the batch's switch turned the privilege on
};
