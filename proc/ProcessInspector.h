// ProcessInspector: process-ID snapshot, executable paths and termination, with the debug privilege around each.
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

    HMODULE psapiModule;
    EnumProcessesFn enumProcessesFn;
    EnumProcessModulesFn enumProcessModulesFn;
    GetModuleFileNameExFn getModuleFileNameExFn;
    QueryFullProcessImageNameFn queryFullProcessImageNameFn;
    HANDLE threadToken;
    DWORD processIds[kMaxProcesses];
    DWORD processCount;
};
