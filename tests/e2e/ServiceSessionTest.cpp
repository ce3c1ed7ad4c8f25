// A test service of its own process beside the real programs: its short name in the window's Services column and as
// QuorlCon's filter; and the window's filter field, typed into with real keys.
#include "e2e/QuorlSession.h"
#include "ConsoleRun.h"
#include "res/resource.h"
#include <cstdio>
#include <fstream>

namespace {
const char kServiceName[] = "QuorlTestSvc";
const DWORD kServiceTimeout = 60000;
const DWORD kPollInterval = 50;

// ServiceChild.exe registered with the service manager as a service of its own process, as `sc create` registers it,
// started, and stopped and deleted again when the object ends.
class TestService {
public:
    TestService()
    {
        char folder[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        portsFile = std::string(folder) + "QuorlTestSvc-" + std::to_string(GetCurrentProcessId()) + ".txt";
        DeleteFileA(portsFile.c_str());
        manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    }

    ~TestService()
    {
        if (service) {
            SERVICE_STATUS status = {};
            ControlService(service, SERVICE_CONTROL_STOP, &status);
            WaitForState(SERVICE_STOPPED);
            DeleteService(service);
            CloseServiceHandle(service);
        }
        if (manager)
            CloseServiceHandle(manager);
        DeleteFileA(portsFile.c_str());
    }

    // Registers and starts the service, a leftover of an earlier run deleted first, and waits until it runs.
    bool Start()
    {
        if (!manager)
            return false;
        Remove(OpenServiceA(manager, kServiceName, SERVICE_ALL_ACCESS));
        const std::string command = "\"" + ChildProcess::PathOf("ServiceChild.exe") + "\" \"" + portsFile + "\" "
                                  + kServiceName;
        service = CreateServiceA(manager, kServiceName, kServiceName, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                 SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, command.c_str(), nullptr, nullptr,
                                 nullptr, nullptr, nullptr);
        return service && StartServiceA(service, 0, nullptr) && WaitForState(SERVICE_RUNNING);
    }

    // Waits for the ports the service writes once it has used its sockets: "listener client udp".
    bool ReadPorts(unsigned& listener, unsigned& client, unsigned& udp) const
    {
        for (DWORD waited = 0; waited <= kServiceTimeout; waited += kPollInterval) {
            std::ifstream file(portsFile);
            if (file >> listener >> client >> udp)
                return true;
            Sleep(kPollInterval);
        }
        return false;
    }

    DWORD ProcessId() const
    {
        SERVICE_STATUS_PROCESS status = {};
        DWORD size = 0;
        QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof(status), &size);
        return status.dwProcessId;
    }

private:
    bool WaitForState(DWORD state) const
    {
        SERVICE_STATUS status = {};
        for (DWORD waited = 0; waited <= kServiceTimeout; waited += kPollInterval) {
            if (!QueryServiceStatus(service, &status) || status.dwCurrentState == state)
                return status.dwCurrentState == state;
            Sleep(kPollInterval);
        }
        return false;
    }

    // Stops and deletes a service left registered by a run that ended early.
    static void Remove(SC_HANDLE leftover)
    {
        if (!leftover)
            return;
        SERVICE_STATUS status = {};
        ControlService(leftover, SERVICE_CONTROL_STOP, &status);
        DeleteService(leftover);
        CloseServiceHandle(leftover);
    }

    SC_HANDLE manager = nullptr;
    SC_HANDLE service = nullptr;
    std::string portsFile;
};

// The window and the helper beside the running test service, whose ports are known.
class ServiceSession : public QuorlSession {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.Start()) << "the test service did not start: error " << GetLastError();
        ASSERT_TRUE(service.ReadPorts(listener, client, udp)) << "the test service wrote no ports";
        QuorlSession::SetUp();
    }

    // The lines of the service's client end and UDP socket, the sockets the system names it the owner of.
    void ExpectServiceLines(const ClipboardListing& listing) const
    {
        const std::vector<CopiedLine> lines[] = {listing.Matching("TCP", client, "127.0.0.1", listener),
                                                 listing.Matching("UDP", udp, "0.0.0.0", 0)};
        for (const std::vector<CopiedLine>& found : lines) {
            ASSERT_EQ(1u, found.size());
            EXPECT_EQ("ServiceChild.exe", found[0].name);
            EXPECT_EQ(std::to_string(service.ProcessId()), found[0].processId);
            EXPECT_EQ(kServiceName, found[0].services);
        }
    }

    TestService service;
    unsigned listener = 0;
    unsigned client = 0;
    unsigned udp = 0;
};

// The count the caption gives, as "shown of all", or false when it gives none.
bool CaptionCount(const std::string& caption, unsigned& shown, unsigned& all)
{
    return std::sscanf(caption.c_str(), "Quorl 1.00  --  %u of %u rows", &shown, &all) == 2;
}
}

TEST_F(ServiceSession, TheServicesColumnNamesTheServiceOnItsRowsAndQuorlConListsThemByItsName)
{
    ClipboardListing copied;
    ASSERT_NO_FATAL_FAILURE(CopyAll(copied));
    ExpectServiceLines(copied);
    for (const char* name : {kServiceName, "quorltestsvc"}) {
        SCOPED_TRACE(name);
        ConsoleRun run;
        ASSERT_TRUE(run.Run("QuorlCon.exe", name, ConsoleRun::kPipe));
        EXPECT_EQ(0u, run.exitCode) << run.errors;
        ClipboardListing listed;
        ASSERT_EQ("", listed.Parse(run.output));
        ExpectServiceLines(listed);
        for (const CopiedLine& line : listed.Lines())
            EXPECT_EQ(kServiceName, line.services) << "only the service's rows";
    }
}

TEST_F(ServiceSession, APortTypedIntoTheFilterFieldLeavesItsRowsAndEscapeBringsEveryRowBack)
{
    ClipboardListing everything;
    ASSERT_NO_FATAL_FAILURE(CopyAll(everything));
    const std::string port = std::to_string(ports.listener);
    TypeKeys({VK_CONTROL, 'F'});
    TypeText(":" + port);
    unsigned shown = 0;
    unsigned all = 0;
    const std::string caption = WaitForCaption([&](const std::string& text) {
        char typed[64] = "";
        GetWindowTextA(GetDlgItem(window, IDC_FILTER_EDIT), typed, sizeof(typed));
        return typed == ":" + port && CaptionCount(text, shown, all);
    });
    ASSERT_TRUE(CaptionCount(caption, shown, all)) << caption;
    ClipboardListing narrowed;
    ASSERT_NO_FATAL_FAILURE(CopyAll(narrowed));
    EXPECT_EQ(narrowed.Lines().size(), shown);
    EXPECT_EQ(everything.Lines().size(), all) << "the filter narrows the rows the refresh read";
    EXPECT_EQ(1u, narrowed.Matching("TCP", ports.listener, "0.0.0.0", 0).size()) << "the listener";
    EXPECT_EQ(1u, narrowed.Matching("TCP", ports.client, "127.0.0.1", ports.listener).size()) << "its client";
    for (const CopiedLine& line : narrowed.Lines())
        EXPECT_TRUE(line.localPort == port || line.remotePort == port) << line.localPort << " " << line.remotePort;
    TypeKeys({VK_ESCAPE});
    const std::string full = WaitForCaption([&](const std::string& text) { return !CaptionCount(text, shown, all); });
    EXPECT_EQ(0u, full.rfind("Quorl 1.00  --  ", 0)) << full;
    EXPECT_FALSE(CaptionCount(full, shown, all)) << full;
    ClipboardListing restored;
    ASSERT_NO_FATAL_FAILURE(CopyAll(restored));
    EXPECT_EQ(everything.Lines().size(), restored.Lines().size());
}
