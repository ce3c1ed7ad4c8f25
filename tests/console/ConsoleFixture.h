// ConsoleFixture: the console program's code run over fake tables and a fake process list, its output read back. The
// module path of the fake process-status functions is read as UTF-8, so that it may hold any character.
#pragma once
#include "net/FakeIpHelper.h"
#include "proc/FakePsapiFixture.h"
#include "console/ConsoleProgram.h"
#include <functional>
#include <string>
#include <vector>

class ConsoleFixture : public FakePsapiFixture {
protected:
    // How the program's start leaves the tables (the fakes bound, and IP Helper loaded or not), whether it finds IPv6,
    // and the code pages it writes with.
    struct Setup {
        FakeTables* tables;
        int bindings;
        bool ipHelperLoaded;
        UINT textCodePage;
        UINT outputCodePage;
        NetTableSource::SocketFn socket;   // the Winsock call that tells whether the system has IPv6
        // Watch mode: what changes before each read after the first, in order; when none is left, the watch stops.
        std::vector<std::function<void()>>* reads = nullptr;
    };

    // The program with the fakes bound once it has started, as a test can bind them only after Start.
    class FakedProgram : public ConsoleProgram {
    public:
        FakedProgram(ProcessInspector& processes, HANDLE output, HANDLE errors, const Setup& setup);
        int Start() override;
        int WaitForNextRead(DWORD milliseconds) override;

    private:
        Setup setup;
    };

    static DWORD WINAPI Utf8ModulePath(HANDLE process, HMODULE module, LPWSTR path, DWORD size);

    void SetUp() override;
    // Runs the program with the arguments into two files (or the given output handle) and reads them back.
    int Run(const std::vector<const char*>& arguments, HANDLE output = nullptr);

    FakeTables tables;
    int bindings = kExtended | kPlain;
    bool ipHelperLoaded = true;
    UINT textCodePage = CP_ACP;
    UINT outputCodePage = 0;
    NetTableSource::SocketFn socketFn = socket;
    std::vector<std::function<void()>> reads;
    std::string output;
    std::string errors;
};

// A network-order address of its dotted-quad octets.
DWORD Octets(BYTE a, BYTE b, BYTE c, BYTE d);
