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

namespace {
// The moment every change line is stamped with.
void WINAPI FixedLocalTime(LPSYSTEMTIME time)
{
    *time = {2026, 12, 4, 17, 13, 1, 2, 345};
}
}

// The copied setup still points at the fixture's tables and reads, so both must outlive the
// program.
ConsoleFixture::FakedProgram::FakedProgram(ProcessInspector& processes, HANDLE output, HANDLE errors,
                                           const Setup& setup)
    : ConsoleProgram(processes, output, errors, setup.textCodePage, setup.outputCodePage), setup(setup)
{
    getLocalTime = FixedLocalTime;
}

// Makes the next change at once instead of waiting. The change runs before it is erased, since
// erasing first would destroy the function being called.
int ConsoleFixture::FakedProgram::WaitForNextRead(DWORD)
{
    if (!setup.reads || setup.reads->empty())
        return 0;
    setup.reads->front()();
    setup.reads->erase(setup.reads->begin());
    return 1;
}

int ConsoleFixture::FakedProgram::Start()
{
    // Set before the base's Start, which looks for IPv6; the table fakes go in after it, over what
    // it has bound.
    snapshot.socketFn = setup.socket;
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
    // The length -1 converts the terminator too; a path that does not fit gives 0, a failed query.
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
        // With a handle from the caller the output file stays empty, and so does output.
        FakedProgram program(inspector, outputHandle ? outputHandle : outputFile, errorFile,
                             {&tables, bindings, ipHelperLoaded, textCodePage, outputCodePage, socketFn, &reads});
        exitCode = program.Run(static_cast<int>(arguments.size()), arguments.data());
    }
    output = ConsoleRun::ReadFromStart(outputFile);
    errors = ConsoleRun::ReadFromStart(errorFile);
    CloseHandle(outputFile);
    CloseHandle(errorFile);
    return exitCode;
}
