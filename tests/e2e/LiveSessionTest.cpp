// Live end to end: the real Quorl.exe refreshing itself while helpers open and close listeners; the marks read from
// the screen, the top row kept through refreshes, and no automatic refresh while Kill's question is open.
#include "e2e/QuorlSession.h"
#include <commctrl.h>
#include "res/resource.h"
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
const DWORD kStartTimeout = 30000;
// How long a refresh sent to the window may take before the test gives up on it.
const UINT kRefreshLimit = 2700000;
// Live's least interval, and how many times the last refresh's duration it waits at least.
const DWORD kLeastInterval = 2000;
const DWORD kIntervalsPerRefresh = 10;
// A gap between two polls longer than this was Quorl at work, not standing idle.
const DWORD kBusyGap = 200;
// Idle time granted beyond two intervals: the poll's own steps and the timer's lateness.
const DWORD kSlack = 5000;
// The longest any wait of this file lasts in idle time, whatever the intervals.
const DWORD kLongestWait = 1200000;
const COLORREF kGreen = RGB(200, 245, 200);
const COLORREF kRed = RGB(250, 200, 200);
const int kLocalPortColumn = 3;
const int kProcessIdColumn = 6;
// The columns that together name an endpoint: type, local address and port, remote address and port, process ID.
const int kEndpointColumns[] = {1, 2, 3, 4, 5, 6};
// The size of the page in Quorl's process that the list's messages with a pointer use, and where its text buffer
// begins.
const SIZE_T kPageSize = 4096;
const SIZE_T kTextOffset = 1024;
}

class LiveSession : public QuorlSession {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(QuorlSession::SetUp());
        process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, quorl.Id());
        ASSERT_NE(nullptr, process);
        page = static_cast<char*>(VirtualAllocEx(process, nullptr, kPageSize, MEM_COMMIT, PAGE_READWRITE));
        ASSERT_NE(nullptr, page);
    }

    void TearDown() override
    {
        if (page)
            VirtualFreeEx(process, page, 0, MEM_RELEASE);
        if (process)
            CloseHandle(process);
        QuorlSession::TearDown();
    }

    HWND List() const { return GetDlgItem(window, IDC_CONNECTION_LIST); }

    int RowCount() const { return static_cast<int>(SendMessageA(List(), LVM_GETITEMCOUNT, 0, 0)); }

    int TopRow() const { return static_cast<int>(SendMessageA(List(), LVM_GETTOPINDEX, 0, 0)); }

    // Refreshes at once, as F5 does, and returns when the refresh has ended; notes how long it took.
    void RefreshNow()
    {
        DWORD_PTR answer = 0;
        const DWORD start = GetTickCount();
        ASSERT_NE(0, SendMessageTimeoutA(window, WM_COMMAND, CMD_REFRESH, 0, SMTO_NORMAL, kRefreshLimit, &answer));
        longestRefresh = std::max(longestRefresh, GetTickCount() - start);
    }

    // Turns Live on and waits for the caption to say so.
    void TurnLiveOn()
    {
        Command(CMD_LIVE);
        const std::string caption =
            WaitForCaption([](const std::string& text) { return text.find("  --  live  --  ") != std::string::npos; });
        ASSERT_NE(std::string::npos, caption.find("  --  live  --  ")) << caption;
    }

    // Waits until done holds, for as long as Quorl stands idle through two of Live's intervals: each two seconds or
    // ten times the last refresh, the longest refresh seen standing for the last (an empty message that Quorl answered
    // late waited for a refresh, and so may done, whose messages Quorl answers between its own). The time done takes
    // counts as idle up to the same bound per poll. Answers whether done held.
    bool AwaitWithinTwoIntervals(const std::function<bool()>& done)
    {
        DWORD answered = GetTickCount();
        DWORD idle = 0;
        bool held = false;
        ChildProcess::AwaitWhileWorking(window, [&] {
            const DWORD asked = GetTickCount();
            const DWORD gap = asked - answered;
            if (gap > kBusyGap)
                longestRefresh = std::max(longestRefresh, gap);
            else
                idle += gap;
            held = done();
            answered = GetTickCount();
            const DWORD reading = answered - asked;
            if (reading > kBusyGap)
                longestRefresh = std::max(longestRefresh, reading);
            idle += std::min(reading, kBusyGap);
            const DWORD interval = std::max(kLeastInterval, kIntervalsPerRefresh * longestRefresh);
            return held || idle > 2 * interval + kSlack;
        }, kLongestWait);
        return held;
    }

    // The text of a cell, read through the page in Quorl's process.
    std::string CellText(int row, int column)
    {
        LVITEMA item = {};
        item.iSubItem = column;
        item.pszText = page + kTextOffset;
        item.cchTextMax = static_cast<int>(kPageSize - kTextOffset);
        char text[kPageSize - kTextOffset] = "";
        if (!WriteProcessMemory(process, page, &item, sizeof(item), nullptr)
            || SendMessageA(List(), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(page)) < 0
            || !ReadProcessMemory(process, page + kTextOffset, text, sizeof(text) - 1, nullptr))
            return "";
        return text;
    }

    // The texts that name the row's endpoint.
    std::string EndpointOf(int row)
    {
        std::string endpoint;
        for (int column : kEndpointColumns)
            endpoint += CellText(row, column) + " ";
        return endpoint;
    }

    // The row of the local port, or -1.
    int RowOfPort(unsigned port)
    {
        const std::string text = std::to_string(port);
        for (int row = RowCount() - 1; row >= 0; --row) {
            if (CellText(row, kLocalPortColumn) == text)
                return row;
        }
        return -1;
    }

    // The colour that the screen shows near the right end of the row, past its texts; CLR_INVALID for no row.
    COLORREF ScreenColourOf(int row)
    {
        RECT bounds = {LVIR_BOUNDS, 0, 0, 0};
        RECT client = {};
        GetClientRect(List(), &client);
        if (row < 0 || !WriteProcessMemory(process, page, &bounds, sizeof(bounds), nullptr)
            || !SendMessageA(List(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(page))
            || !ReadProcessMemory(process, page, &bounds, sizeof(bounds), nullptr))
            return CLR_INVALID;
        POINT point = {std::min(bounds.right, client.right) - 4, (bounds.top + bounds.bottom) / 2};
        ClientToScreen(List(), &point);
        HDC screen = GetDC(nullptr);
        const COLORREF colour = GetPixel(screen, point.x, point.y);
        ReleaseDC(nullptr, screen);
        return colour;
    }

    // Starts a helper that listens on 127.0.0.1 and answers its port, 0 when it did not come up.
    static unsigned StartListener(ChildProcess& child)
    {
        std::string port;
        if (!child.Start("ListeningChild.exe", "", true) || !child.ReadLine(port, kStartTimeout))
            return 0;
        return static_cast<unsigned>(std::strtoul(port.c_str(), nullptr, 10));
    }

    HANDLE process = nullptr;
    char* page = nullptr;
    DWORD longestRefresh = 0;
};

// The filter keeps the list to the two listeners, which open before Live is on: the first automatic refresh lists
// them green, the one after a listener closes draws it red and the other plain, and the next lets it go.
TEST_F(LiveSession, AListenerAppearsGreenTurnsPlainAndOnceClosedIsRedForOneRefreshThenGone)
{
    ASSERT_NO_FATAL_FAILURE(RefreshNow());
    ChildProcess staying;
    auto closing = std::make_unique<ChildProcess>();
    const unsigned stayingPort = StartListener(staying);
    const unsigned closingPort = StartListener(*closing);
    ASSERT_NE(0u, stayingPort);
    ASSERT_NE(0u, closingPort);
    const std::string words = ":" + std::to_string(stayingPort) + " :" + std::to_string(closingPort);
    SendMessageA(GetDlgItem(window, IDC_FILTER_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(words.c_str()));
    ASSERT_EQ(0, RowCount()) << "listed before any refresh";

    ASSERT_NO_FATAL_FAILURE(TurnLiveOn());
    ASSERT_TRUE(AwaitWithinTwoIntervals([&] {
        return RowCount() == 2 && ScreenColourOf(RowOfPort(stayingPort)) == kGreen
            && ScreenColourOf(RowOfPort(closingPort)) == kGreen;
    })) << "rows " << RowCount() << ", colours " << std::hex << ScreenColourOf(RowOfPort(stayingPort)) << " "
        << ScreenColourOf(RowOfPort(closingPort));

    closing.reset();
    ASSERT_TRUE(AwaitWithinTwoIntervals([&] { return ScreenColourOf(RowOfPort(closingPort)) == kRed; }))
        << "the closed listener's row: " << std::hex << ScreenColourOf(RowOfPort(closingPort));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), ScreenColourOf(RowOfPort(stayingPort))) << "plain after the next refresh";
    ASSERT_TRUE(AwaitWithinTwoIntervals([&] { return RowOfPort(closingPort) < 0; }))
        << "still listed: " << EndpointOf(RowOfPort(closingPort)) << std::hex << ScreenColourOf(RowOfPort(closingPort));
    EXPECT_EQ(1, RowCount());
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), ScreenColourOf(RowOfPort(stayingPort)));
}

// A crowd of sockets fills the list past two pages; with one of its rows in the middle at the top, a manual refresh
// and an automatic one that each add a row keep that row at the top.
TEST_F(LiveSession, WithTheListScrolledToItsMiddleAManualAndAnAutomaticRefreshKeepTheTopRow)
{
    ChildProcess crowd;
    std::string line;
    ASSERT_TRUE(crowd.Start("EndpointsChild.exe", "udp 150", true));
    ASSERT_TRUE(crowd.ReadLine(line, kStartTimeout));
    ASSERT_NO_FATAL_FAILURE(RefreshNow());
    const int count = RowCount();
    const int perPage = static_cast<int>(SendMessageA(List(), LVM_GETCOUNTPERPAGE, 0, 0));
    ASSERT_GT(count, 2 * perPage);
    // A row of the crowd, which stays while the test runs, where other programs' sockets may come and go.
    const std::string crowdId = std::to_string(crowd.Id());
    int top = count / 2;
    while (top > 0 && CellText(top, kProcessIdColumn) != crowdId)
        --top;
    ASSERT_GT(top, 0) << "no row of the crowd above the middle";
    SendMessageA(List(), LVM_ENSUREVISIBLE, count - 1, FALSE);
    SendMessageA(List(), LVM_ENSUREVISIBLE, top, FALSE);
    ASSERT_EQ(top, TopRow());
    ASSERT_LT(top + perPage, count);
    const std::string endpoint = EndpointOf(top);

    ASSERT_NE(0u, OpenListener());
    ASSERT_NO_FATAL_FAILURE(RefreshNow());
    EXPECT_EQ(endpoint, EndpointOf(TopRow())) << "after a manual refresh";

    ASSERT_NO_FATAL_FAILURE(TurnLiveOn());
    const unsigned port = OpenListener();
    ASSERT_NE(0u, port);
    ASSERT_TRUE(AwaitWithinTwoIntervals([&] { return RowOfPort(port) >= 0; })) << "no automatic refresh listed it";
    EXPECT_EQ(endpoint, EndpointOf(TopRow())) << "after an automatic refresh";
}

// While Kill asks its question, two intervals pass without a refresh though a listener opened; once it is answered,
// the refresh that was due runs.
TEST_F(LiveSession, NoAutomaticRefreshRunsWhileTheKillQuestionIsOpenAndTheDueOneRunsAfterIt)
{
    ASSERT_NO_FATAL_FAILURE(RefreshNow());
    ClipboardListing listing;
    ASSERT_NO_FATAL_FAILURE(CopyAll(listing));
    const auto& lines = listing.Lines();
    const auto helperRow = std::find_if(lines.begin(), lines.end(), [this](const CopiedLine& line) {
        return line.protocol == "UDP" && line.localPort == std::to_string(ports.udp);
    });
    ASSERT_NE(lines.end(), helperRow) << "the helper's UDP socket is not listed";
    SelectRow(static_cast<size_t>(helperRow - lines.begin()));
    ASSERT_NO_FATAL_FAILURE(TurnLiveOn());
    Command(CMD_KILL_PROCESS);
    std::string question;
    const HWND box = WaitForMessageBox(question);
    ASSERT_NE(nullptr, box) << "Kill asked nothing";

    const int count = RowCount();
    const unsigned port = OpenListener();
    ASSERT_NE(0u, port);
    EXPECT_FALSE(AwaitWithinTwoIntervals([&] { return RowCount() != count || RowOfPort(port) >= 0; }))
        << "a refresh ran under the question";
    EXPECT_TRUE(IsWindow(box));

    PostMessageA(box, WM_COMMAND, IDNO, 0);
    EXPECT_TRUE(AwaitWithinTwoIntervals([&] { return RowOfPort(port) >= 0; })) << "the due refresh did not run";
}
