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
// At least this many refreshes, and more until every helper has started. Under Wine a refresh reads each table's
// owners by looking through every open file of every process of the prefix for each socket of the machine, so each
// process and socket the test adds makes every refresh slower: a few of each are enough.
const int kRefreshes = 6;
const int kMostHelpers = 12;
const DWORD kStartInterval = 400;
const char kCrowd[] = "udp 100";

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

    // Whether it has started every helper it starts.
    bool Done() const { return done; }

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
        done = true;
    }

    std::mutex lock;
    std::vector<std::unique_ptr<ChildProcess>> helpers;
    std::atomic<bool> stopped{false};
    std::atomic<bool> done{false};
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
    // A helper with a hundred used UDP sockets, so that every refresh reads a few hundred owned endpoints.
    void SetUp() override
    {
        ASSERT_TRUE(crowd.Start(kHelper, kCrowd, true));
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
    for (int refresh = 0; refresh < kRefreshes || !starter.Done(); ++refresh) {
        Command(CMD_REFRESH);
        ClipboardListing listing;
        ASSERT_NO_FATAL_FAILURE(CopyAll(listing));
        ASSERT_GT(listing.Lines().size(), 100u) << "fewer endpoints than the crowded helper holds";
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
    ASSERT_TRUE(ChildProcess::AwaitWhileWorking(window, [&] { return target->WaitForExit(0, &exitCode) != 0; },
                                                kStartTimeout))
        << "the chosen helper still runs after Yes";
    EXPECT_EQ(0xDEADu, exitCode);
    for (DWORD other : starter.Ids()) {
        if (other != chosen) {
            EXPECT_TRUE(Running(*starter.Helper(other))) << "helper " << other << " ended too";
        }
    }
    EXPECT_TRUE(Running(helper));
    EXPECT_TRUE(Running(crowd));
}
