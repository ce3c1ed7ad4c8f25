// The real Quorl.exe over a few hundred endpoints while helpers start one after another: every row of a helper names
// it, and Kill ends the helper of the chosen row alone.
#include "e2e/QuorlSession.h"
#include "res/resource.h"
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {
const char kHelper[] = "EndpointsChild.exe";
const DWORD kStartTimeout = 30000;
const int kRefreshes = 15;
const int kMostHelpers = 40;
const DWORD kStartInterval = 60;

// The endpoints helper started again and again on a thread of its own until it is told to stop, each copy holding
// its endpoints until the end of the test.
class HelperStarter {
public:
    HelperStarter() : thread([this] { StartUntilStopped(); }) {}
    ~HelperStarter() { Stop(); }
    HelperStarter(const HelperStarter&) = delete;
    HelperStarter& operator=(const HelperStarter&) = delete;

    void Stop()
    {
        stopped = true;
        if (thread.joinable())
            thread.join();
    }

    // The process IDs of the helpers started so far.
    std::set<DWORD> Ids()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::set<DWORD> ids;
        for (const auto& helper : helpers)
            ids.insert(helper->Id());
        return ids;
    }

    // The helper of the ID, or null.
    ChildProcess* Helper(DWORD processId)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto& helper : helpers) {
            if (helper->Id() == processId)
                return helper.get();
        }
        return nullptr;
    }

private:
    void StartUntilStopped()
    {
        for (int started = 0; !stopped && started < kMostHelpers; ++started) {
            std::unique_ptr<ChildProcess> helper(new ChildProcess);
            if (helper->Start(kHelper, "", true)) {
                std::lock_guard<std::mutex> guard(lock);
                helpers.push_back(std::move(helper));
            }
            Sleep(kStartInterval);
        }
    }

    std::mutex lock;
    std::vector<std::unique_ptr<ChildProcess>> helpers;
    std::atomic<bool> stopped{false};
    std::thread thread;
};

// The lines of the listing that belong to one of the processes.
std::vector<CopiedLine> LinesOf(const ClipboardListing& listing, const std::set<DWORD>& processIds)
{
    std::vector<CopiedLine> lines;
    for (const CopiedLine& line : listing.Lines()) {
        for (DWORD processId : processIds) {
            if (line.processId == std::to_string(processId))
                lines.push_back(line);
        }
    }
    return lines;
}

bool Running(const ChildProcess& process)
{
    DWORD exitCode = 0;
    return !process.WaitForExit(0, &exitCode);
}
}

class ChurnSession : public QuorlSession {
protected:
    // A helper with a few hundred used UDP sockets, so that every refresh reads a few hundred owned endpoints.
    void SetUp() override
    {
        ASSERT_TRUE(crowd.Start(kHelper, "udp 300", true));
        std::string ports;
        ASSERT_TRUE(crowd.ReadLine(ports, kStartTimeout)) << "the crowded helper reported no ports";
        QuorlSession::SetUp();
    }

    ChildProcess crowd;
};

TEST_F(ChurnSession, HelpersStartedDuringRefreshesAreNamedInEveryRowAndKillEndsOnlyTheChosenOne)
{
    HelperStarter starter;
    int helperRows = 0;
    for (int refresh = 0; refresh < kRefreshes; ++refresh) {
        Command(CMD_REFRESH);
        ClipboardListing listing;
        ASSERT_NO_FATAL_FAILURE(CopyAll(listing));
        ASSERT_GT(listing.Lines().size(), 300u) << "fewer endpoints than the crowded helper holds";
        for (const CopiedLine& line : LinesOf(listing, starter.Ids())) {
            EXPECT_EQ(kHelper, line.name) << "refresh " << refresh << ": " << line.protocol << " " << line.localPort
                                          << " of process " << line.processId;
            ++helperRows;
        }
    }
    starter.Stop();
    ASSERT_GT(helperRows, 0) << "no refresh listed a helper started during the refreshes";

    Command(CMD_REFRESH);
    ClipboardListing listing;
    ASSERT_NO_FATAL_FAILURE(CopyAll(listing));
    const std::vector<CopiedLine> lines = LinesOf(listing, starter.Ids());
    ASSERT_FALSE(lines.empty()) << "no helper's row to kill";
    const DWORD chosen = std::stoul(lines.back().processId);
    ChildProcess* target = starter.Helper(chosen);
    ASSERT_NE(nullptr, target);
    size_t position = 0;
    while (position < listing.Lines().size() && listing.Lines()[position].processId != lines.back().processId)
        ++position;
    SelectRow(position);
    Command(CMD_KILL_PROCESS);
    std::string question;
    HWND box = WaitForMessageBox(question);
    ASSERT_NE(nullptr, box) << "Kill asked nothing";
    EXPECT_EQ(0u, question.find("Kill process ID " + std::to_string(chosen) + "?")) << question;
    PostMessageA(box, WM_COMMAND, IDYES, 0);
    DWORD exitCode = 0;
    ASSERT_TRUE(target->WaitForExit(10000, &exitCode)) << "the chosen helper still runs after Yes";
    EXPECT_EQ(0xDEADu, exitCode);
    for (DWORD other : starter.Ids()) {
        if (other != chosen) {
            EXPECT_TRUE(Running(*starter.Helper(other))) << "helper " << other << " ended too";
        }
    }
    EXPECT_TRUE(Running(helper));
    EXPECT_TRUE(Running(crowd));
}
