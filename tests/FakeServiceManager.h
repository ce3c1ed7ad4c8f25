// FakeServiceManager: the service manager's functions of a ServiceNames answered from a list of running services, a
// buffer too small answered as the system answers it (the entries that fit, ERROR_MORE_DATA, the bytes still needed).
#pragma once
#include "proc/ServiceNames.h"
#include <vector>

struct FakeService {
    DWORD processId;
    const wchar_t* name;
};

struct FakeServiceManager {
    std::vector<FakeService> services;   // the running services, in the manager's order
    bool opens = true;                   // OpenSCManager gives a handle
    DWORD failure = NO_ERROR;            // what every enumeration fails with, NO_ERROR for none
    DWORD accessAsked = 0;               // what the last OpenSCManager asked for
    DWORD levelAsked = 0;                // what the last enumeration asked for: its level, types and states
    DWORD typesAsked = 0;
    DWORD statesAsked = 0;
    std::vector<DWORD> sizesGiven;       // the buffer size each enumeration was given
    int opened = 0;
    int closed = 0;
};

// The one fake manager the bound functions answer from, which each test empties; Install binds them to a ServiceNames.
extern FakeServiceManager fakeServices;
void InstallFakeServiceManager(ServiceNames& names);
