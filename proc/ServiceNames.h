// ServiceNames: the running Win32 services of the machine, read once a refresh, by the process that hosts them.
#pragma once
#include <windows.h>
#include <string>
#include <unordered_map>
#include <vector>

class ServiceNames {
public:
    // The service manager's functions, which every Windows from XP on exports from advapi32; held in fields so that a
    // test can stand in for them.
    using OpenSCManagerFn = decltype(&::OpenSCManagerW);
    using EnumServicesStatusExFn = decltype(&::EnumServicesStatusExW);
    using CloseServiceHandleFn = decltype(&::CloseServiceHandle);

    // The buffer the first enumeration is given; it grows by what the call says it needs, a few times at most (the
    // list may grow between two calls).
    enum { kInitialBuffer = 16 * 1024, kMostReads = 8 };

    ServiceNames();
    // Reads the running services with their process IDs, through a service manager handle that asks only to
    // enumerate, which a standard user has. Answers 1, or 0 when the manager or its list could not be read; then no
    // process hosts a service.
    int Read();
    // The short names of the services that the process hosts, sorted; null for a process that hosts none.
    const std::vector<std::wstring>* Of(DWORD processId) const;
    // Those names joined by ", " in the ANSI code page, as the Services column shows them; empty for none.
    const char* Text(DWORD processId) const;

    OpenSCManagerFn openSCManager;
    EnumServicesStatusExFn enumServicesStatusEx;
    CloseServiceHandleFn closeServiceHandle;

private:
    struct Hosted {
        std::vector<std::wstring> names;
        std::string text;
    };

    int ReadList(SC_HANDLE manager);
    void Keep(const ENUM_SERVICE_STATUS_PROCESSW* services, DWORD count);

    std::unordered_map<DWORD, Hosted> hosts;
};
