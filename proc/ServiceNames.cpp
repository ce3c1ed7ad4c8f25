// ServiceNames: the service manager's list of running services read into each hosting process's sorted short names.
#include "proc/ServiceNames.h"
#include <algorithm>
#include <cwchar>

#ifndef _WIN64
static_assert(sizeof(ENUM_SERVICE_STATUS_PROCESSW) == 44, "ENUM_SERVICE_STATUS_PROCESSW of a 32-bit build");
#endif

namespace {
// A name in the ANSI code page; empty where it does not convert.
std::string Narrow(const std::wstring& text)
{
    const int length = static_cast<int>(text.size());
    const int narrowLength = WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (narrowLength <= 0)
        return std::string();
    std::string narrow(narrowLength, '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), length, &narrow[0], narrowLength, nullptr, nullptr);
    return narrow;
}
}

ServiceNames::ServiceNames()
    : openSCManager(OpenSCManagerW), enumServicesStatusEx(EnumServicesStatusExW),
      closeServiceHandle(CloseServiceHandle)
{
}

int ServiceNames::Read()
{
    hosts.clear();
    SC_HANDLE manager = openSCManager(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
    if (!manager)
        return 0;
    const int read = ReadList(manager);
    closeServiceHandle(manager);
    if (!read)
        hosts.clear();
    return read;
}

const std::vector<std::wstring>* ServiceNames::Of(DWORD processId) const
{
    auto hosted = hosts.find(processId);
    return hosted != hosts.end() ? &hosted->second.names : nullptr;
}

const char* ServiceNames::Text(DWORD processId) const
{
    auto hosted = hosts.find(processId);
    return hosted != hosts.end() ? hosted->second.text.c_str() : "";
}

// Enumerates the running Win32 services from the start, in a buffer grown by what each call that found it too small
// says the rest needs; keeps them once one call has given them all.
int ServiceNames::ReadList(SC_HANDLE manager)
{
    std::vector<BYTE> buffer(kInitialBuffer);
    for (int attempt = 0; attempt < kMostReads; ++attempt) {
        DWORD needed = 0;
        DWORD count = 0;
        DWORD resume = 0;
        if (enumServicesStatusEx(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_ACTIVE, buffer.data(),
                                 static_cast<DWORD>(buffer.size()), &needed, &count, &resume, nullptr)) {
            Keep(reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW*>(buffer.data()), count);
            return 1;
        }
        if (GetLastError() != ERROR_MORE_DATA)
            return 0;
        buffer.resize(buffer.size() + needed);
    }
    return 0;
}

// Files each service under its process, then sorts each process's names and joins them.
void ServiceNames::Keep(const ENUM_SERVICE_STATUS_PROCESSW* services, DWORD count)
{
    for (DWORD service = 0; service < count; ++service) {
        const DWORD processId = services[service].ServiceStatusProcess.dwProcessId;
        if (processId != 0 && services[service].lpServiceName)
            hosts[processId].names.push_back(services[service].lpServiceName);
    }
    for (auto& hosted : hosts) {
        std::vector<std::wstring>& names = hosted.second.names;
        std::sort(names.begin(), names.end(),
                  [](const std::wstring& p, const std::wstring& q) { return _wcsicmp(p.c_str(), q.c_str()) < 0; });
        for (const std::wstring& name : names)
            hosted.second.text += (hosted.second.text.empty() ? "" : ", ") + Narrow(name);
    }
}
