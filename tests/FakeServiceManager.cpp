// FakeServiceManager: each service's entry at the buffer's front and its names at its back, as many as fit.
#include "FakeServiceManager.h"
#include <cstring>
#include <cwchar>

// Shared by the three bound functions: each call records what it was asked and takes its answer
// from the fields set by the test, so settings and counts last until the test resets them.
FakeServiceManager fakeServices;

namespace {
// Only compared, never followed as a pointer; any value other than null would serve.
SC_HANDLE const kManager = reinterpret_cast<SC_HANDLE>(0x5C);

// The bytes a service takes: its entry, its name and an empty display name.
DWORD BytesOf(const FakeService& service)
{
    // The 2 stands for two terminators, the name's and the empty display name's: a name of three
    // letters takes (3 + 2) * 2 = 10 bytes besides its entry.
    return sizeof(ENUM_SERVICE_STATUS_PROCESSW) + static_cast<DWORD>((std::wcslen(service.name) + 2) * sizeof(wchar_t));
}

SC_HANDLE WINAPI FakeOpen(LPCWSTR, LPCWSTR, DWORD access)
{
    fakeServices.accessAsked = access;
    // Adds 1 only when a handle is given, so that opened and closed match when each handle was
    // closed.
    fakeServices.opened += fakeServices.opens;
    if (!fakeServices.opens)
        SetLastError(ERROR_ACCESS_DENIED);
    return fakeServices.opens ? kManager : nullptr;
}

BOOL WINAPI FakeEnum(SC_HANDLE manager, SC_ENUM_TYPE level, DWORD types, DWORD states, LPBYTE buffer, DWORD size,
                     LPDWORD needed, LPDWORD count, LPDWORD, LPCWSTR)
{
    fakeServices.levelAsked = level;
    fakeServices.typesAsked = types;
    fakeServices.statesAsked = states;
    fakeServices.sizesGiven.push_back(size);
    *needed = 0;
    *count = 0;
    if (manager != kManager || fakeServices.failure != NO_ERROR) {
        SetLastError(manager != kManager ? ERROR_INVALID_HANDLE : fakeServices.failure);
        return FALSE;
    }
    auto* entries = reinterpret_cast<ENUM_SERVICE_STATUS_PROCESSW*>(buffer);
    BYTE* names = buffer + size;
    DWORD used = 0;
    for (const FakeService& service : fakeServices.services) {
        // Once one service does not fit, the later ones are only counted, even those small enough,
        // so the entries given are the first of the list without a gap. A size of 0 writes nothing
        // and answers the bytes of all.
        if (*needed || used + BytesOf(service) > size) {
            *needed += BytesOf(service);
            continue;
        }
        used += BytesOf(service);
        const size_t nameBytes = (std::wcslen(service.name) + 1) * sizeof(wchar_t);
        // Names fill the buffer downwards from its end while entries grow from its front; the
        // check on used keeps them from meeting.
        names -= nameBytes + sizeof(wchar_t);
        std::memcpy(names, service.name, nameBytes);
        std::memset(names + nameBytes, 0, sizeof(wchar_t));
        ENUM_SERVICE_STATUS_PROCESSW& entry = entries[(*count)++];
        entry = ENUM_SERVICE_STATUS_PROCESSW();
        entry.lpServiceName = reinterpret_cast<LPWSTR>(names);
        entry.lpDisplayName = reinterpret_cast<LPWSTR>(names + nameBytes);
        entry.ServiceStatusProcess.dwCurrentState = SERVICE_RUNNING;
        entry.ServiceStatusProcess.dwProcessId = service.processId;
    }
    if (*needed)
        SetLastError(ERROR_MORE_DATA);
    return *needed == 0;
}

BOOL WINAPI FakeClose(SC_HANDLE manager)
{
    // Counts only closes of the handle FakeOpen gave.
    fakeServices.closed += manager == kManager;
    return manager == kManager;
}
}

void InstallFakeServiceManager(ServiceNames& names)
{
    names.openSCManager = FakeOpen;
    names.enumServicesStatusEx = FakeEnum;
    names.closeServiceHandle = FakeClose;
}
