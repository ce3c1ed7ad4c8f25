// ConsoleFixture: fake IP Helper tables bound after the program's start, and its output and errors in files.
#include "console/ConsoleFixture.h"
#include "ConsoleRun.h"
#include "FakeServiceManager.h"
#include <cstring>

DWORD Octets(BYTE a, BYTE b, BYTE c, BYTE d)
{
    const BYTE octets[4] = {a, b, c, d};
    DWORD address;
    std::memcpy(&address, octets, sizeof(address));
    return address;
}

ConsoleFixture::FakedProgram::FakedProgram(ProcessInspector& processes, HANDLE output, HANDLE errors,
                                           const Setup& setup)
    : ConsoleProgram(processes, output, errors, setup.textCodePage, setup.outputCodePage), setup(setup)
{
}

int ConsoleFixture::FakedProgram::Start()
{
    int started = ConsoleProgram::Start();
    BindFakes(&snapshot, setup.tables, setup.bindings);
    InstallFakeServiceManager(snapshot.services);
    if (!setup.ipHelperLoaded) {
        FreeLibrary(snapshot.ipHlpApi);
        snapshot.ipHlpApi = nullptr;
    }
    return started;
}

// The wide module query that the console's lookups ask: the fake module path, read as UTF-8.
DWORD WINAPI ConsoleFixture::Utf8ModulePath(HANDLE, HMODULE, LPWSTR path, DWORD size)
{
    if (!MultiByteToWideChar(CP_UTF8, 0, fake.modulePath.c_str(), -1, path, size))
        return 0;
    return lstrlenW(path);
}

void ConsoleFixture::SetUp()
{
    FakePsapiFixture::SetUp();
    fakeServices = FakeServiceManager();
    fake.processIds = {0, 4, self};
    inspector.getModuleFileNameExWFn = Utf8ModulePath;
}

int ConsoleFixture::Run(const std::vector<const char*>& arguments, HANDLE outputHandle)
{
    HANDLE outputFile = ConsoleRun::TemporaryFile(FALSE);
    HANDLE errorFile = ConsoleRun::TemporaryFile(FALSE);
    int exitCode;
    {
        FakedProgram program(inspector, outputHandle ? outputHandle : outputFile, errorFile,
                             {&tables, bindings, ipHelperLoaded, textCodePage, outputCodePage});
        exitCode = program.Run(static_cast<int>(arguments.size()), arguments.data());
    }
    output = ConsoleRun::ReadFromStart(outputFile);
    errors = ConsoleRun::ReadFromStart(errorFile);
    CloseHandle(outputFile);
    CloseHandle(errorFile);
    return exitCode;
}
