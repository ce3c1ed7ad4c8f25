// The real Quorl.exe driven from outside: a helper's endpoints through toggles and keys, its own rows through commands.
#include "e2e/QuorlSession.h"
#include <commctrl.h>
#include "res/resource.h"
#include <algorithm>
#include <iterator>
#include <string>

namespace {
struct ExpectedLine {
    const char* what;
    const char* protocol;
    const char* localAddress;
    unsigned localPort;
    const char* remoteAddress;
    unsigned remotePort;
    const char* state;
};

// The helper's endpoints as a copy shows them: of each family the listener, both ends of its connection and the UDP
// socket, and the IPv6 listener on ::, where the system has IPv6.
std::vector<ExpectedLine> HelperLines(const HelperPorts& ports)
{
    std::vector<ExpectedLine> lines = {
        {"listener", "TCP", "127.0.0.1", ports.listener, "0.0.0.0", 0, "Listening"},
        {"accepted server end", "TCP", "127.0.0.1", ports.listener, "127.0.0.1", ports.client, "Established"},
        {"client end", "TCP", "127.0.0.1", ports.client, "127.0.0.1", ports.listener, "Established"},
        {"UDP socket, no state", "UDP", "127.0.0.1", ports.udp, "0.0.0.0", 0, ""},
    };
    const std::vector<ExpectedLine> ipv6 = {
        {"IPv6 listener", "TCPv6", "::1", ports.listener6, "::", 0, "Listening"},
        {"IPv6 accepted server end", "TCPv6", "::1", ports.listener6, "::1", ports.client6, "Established"},
        {"IPv6 client end", "TCPv6", "::1", ports.client6, "::1", ports.listener6, "Established"},
        {"IPv6 UDP socket", "UDPv6", "::1", ports.udp6, "::", 0, ""},
        {"IPv6 listener on :: alone", "TCPv6", "::", ports.anyListener6, "::", 0, "Listening"},
    };
    if (ports.HasIpv6())
        lines.insert(lines.end(), ipv6.begin(), ipv6.end());
    return lines;
}

// The one line of the listing for an expected endpoint; a fatal failure when there is none or more than one.
void FindLine(const ClipboardListing& listing, const ExpectedLine& expected, CopiedLine& found)
{
    std::vector<CopiedLine> lines = listing.Matching(expected.protocol, expected.localPort, expected.remoteAddress,
                                                     expected.remotePort, expected.localAddress);
    ASSERT_EQ(1u, lines.size()) << expected.what << " on port " << expected.localPort;
    found = lines[0];
}

// The place of a type in the Type column's order: TCP, TCPv6, UDP, UDPv6.
size_t TypeRank(const std::string& type)
{
    static const char* const kTypes[] = {"TCP", "TCPv6", "UDP", "UDPv6"};
    return std::find(std::begin(kTypes), std::end(kTypes), type) - std::begin(kTypes);
}

bool IsTcp(const std::string& type)
{
    return type.rfind("TCP", 0) == 0;
}

void ExpectLineWithState(const ClipboardListing& listing, const ExpectedLine& expected)
{
    CopiedLine found;
    ASSERT_NO_FATAL_FAILURE(FindLine(listing, expected, found));
    EXPECT_EQ(expected.state, found.state) << expected.what;
}

// The part of a path after its last backslash.
std::string FileNamePart(const std::string& path)
{
    return path.substr(path.find_last_of('\\') + 1);
}
}

TEST_F(QuorlSession, CopyListsTheListenerBothEstablishedEndsAndTheUdpSocketOfEachFamilyInListOrder)
{
    char caption[256] = "";
    GetWindowTextA(window, caption, sizeof(caption));
    EXPECT_EQ(0u, std::string(caption).rfind("Quorl 1.00  --  ", 0)) << caption;
    ClipboardListing listing;
    ASSERT_NO_FATAL_FAILURE(CopyAll(listing));
    for (const ExpectedLine& expected : HelperLines(ports))
        ExpectLineWithState(listing, expected);
    // The first refresh sorts by type, descending, and the copy keeps the list's order: UDPv6, UDP, TCPv6, TCP.
    const std::vector<CopiedLine>& lines = listing.Lines();
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end(), [](const CopiedLine& p, const CopiedLine& q) {
        return TypeRank(p.protocol) > TypeRank(q.protocol);
    }));
}

TEST_F(QuorlSession, UdpOffDropsEveryUdpLineAndUdpOnBringsTheSocketBack)
{
    ClipboardListing withoutUdp;
    Command(CMD_SHOW_UDP);
    ASSERT_NO_FATAL_FAILURE(CopyAll(withoutUdp));
    for (const CopiedLine& line : withoutUdp.Lines())
        EXPECT_TRUE(IsTcp(line.protocol)) << line.protocol << " " << line.localAddress << ":" << line.localPort;
    for (const ExpectedLine& expected : HelperLines(ports)) {
        if (IsTcp(expected.protocol))
            ExpectLineWithState(withoutUdp, expected);
    }

    ClipboardListing withUdp;
    Command(CMD_SHOW_UDP);
    ASSERT_NO_FATAL_FAILURE(CopyAll(withUdp));
    EXPECT_TRUE(withUdp.HasLocalPort("UDP", ports.udp));
    EXPECT_TRUE(!ports.HasIpv6() || withUdp.HasLocalPort("UDPv6", ports.udp6, "::1"));
}

TEST_F(QuorlSession, PathRebuildsTheListWithEachNameTheFileNameOfItsPath)
{
    ClipboardListing names;
    ASSERT_NO_FATAL_FAILURE(CopyAll(names));
    unsigned newPort = OpenListener();
    ASSERT_NE(0u, newPort) << "the helper opened no further listener";

    ClipboardListing paths;
    Command(CMD_SHOW_PATH);
    ASSERT_NO_FATAL_FAILURE(CopyAll(paths));
    EXPECT_TRUE(paths.HasLocalPort("TCP", newPort)) << "the toggle did not rebuild the list";
    for (const ExpectedLine& expected : HelperLines(ports)) {
        CopiedLine named;
        CopiedLine pathed;
        ASSERT_NO_FATAL_FAILURE(FindLine(names, expected, named));
        ASSERT_NO_FATAL_FAILURE(FindLine(paths, expected, pathed));
        EXPECT_EQ(named.name, FileNamePart(pathed.name)) << expected.what;
    }
}

TEST_F(QuorlSession, EnterAndF5RefreshSoThatANewListenerAppears)
{
    struct RefreshKey { const char* name; WPARAM key; };
    static const RefreshKey kKeys[] = {{"Enter", VK_RETURN}, {"F5", VK_F5}};
    ClipboardListing first;
    ASSERT_NO_FATAL_FAILURE(CopyAll(first));  // the first refresh has run by now
    for (const RefreshKey& refresh : kKeys) {
        SCOPED_TRACE(refresh.name);
        unsigned newPort = OpenListener();
        ASSERT_NE(0u, newPort) << "the helper opened no further listener";
        ClipboardListing unrefreshed;
        ASSERT_NO_FATAL_FAILURE(CopyAll(unrefreshed));
        EXPECT_FALSE(unrefreshed.HasLocalPort("TCP", newPort)) << "listed before any refresh";

        ClipboardListing refreshed;
        PressKey(refresh.key);
        ASSERT_NO_FATAL_FAILURE(CopyAll(refreshed));
        ExpectLineWithState(refreshed, {"new listener", "TCP", "127.0.0.1", newPort, "0.0.0.0", 0, "Listening"});
    }
}

TEST_F(QuorlSession, AtStartUpTheListHoldsTheKeyboardAndTheFirstDownMovesToTheSecondRow)
{
    ClipboardListing listing;
    ASSERT_NO_FATAL_FAILURE(CopyAll(listing));  // the first refresh has run by now
    ASSERT_GE(listing.Lines().size(), 2u);
    ASSERT_EQ(0, SelectedRow());
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof(thread);
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread));
    EXPECT_EQ(GetDlgItem(window, IDC_CONNECTION_LIST), thread.hwndFocus);
    TypeKeys({VK_DOWN});
    for (int waited = 0; SelectedRow() != 1 && waited < 5000; waited += 20)
        Sleep(20);
    EXPECT_EQ(1, SelectedRow());
}

namespace {
// The helper's client end and UDP socket, and its IPv6 UDP socket: sockets it opened itself and used, which the
// system names it the owner of. (Under Wine an accepted socket is held by Wine's server and reads owner 0, so the
// accepted end is not among them; and every TCPv6 socket reads owner 0, which the tests on fakes make up for.)
std::vector<ExpectedLine> OwnedHelperLines(const HelperPorts& ports)
{
    std::vector<ExpectedLine> lines = HelperLines(ports);
    std::vector<ExpectedLine> owned = {lines[2], lines[3]};
    if (ports.HasIpv6())
        owned.push_back(lines[7]);
    return owned;
}

// The list position of the line that has that protocol, local port and remote port; a fatal failure when none.
void FindPosition(const ClipboardListing& listing, const ExpectedLine& expected, size_t& position)
{
    const std::vector<CopiedLine>& lines = listing.Lines();
    for (position = 0; position < lines.size(); ++position) {
        const CopiedLine& line = lines[position];
        if (line.protocol == expected.protocol && line.localPort == std::to_string(expected.localPort)
            && line.remotePort == std::to_string(expected.remotePort))
            return;
    }
    FAIL() << expected.what << " is not listed";
}

bool SamePath(const std::string& p, const std::string& q)
{
    return lstrcmpiA(p.c_str(), q.c_str()) == 0;
}

// Starts one more endpoints helper with the arguments and reads the ports it reports; a fatal failure where it does not.
void StartAnotherHelper(ChildProcess& helper, const char* arguments, HelperPorts& ports)
{
    std::string reported;
    ASSERT_TRUE(helper.Start("EndpointsChild.exe", arguments, true));
    ASSERT_TRUE(helper.ReadLine(reported, 30000)) << "the helper reported no ports";
    ASSERT_TRUE(ports.Read(reported)) << reported;
}

// Whether a program with the debug privilege on, as Quorl switches it on, may read the process's start time.
bool ReadableWithDebugPrivilege(DWORD processId)
{
    HANDLE token = nullptr;
    LUID debug;
    if (!ImpersonateSelf(SecurityImpersonation))
        return false;
    if (OpenThreadToken(GetCurrentThread(), TOKEN_ADJUST_PRIVILEGES, FALSE, &token)
        && LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &debug)) {
        TOKEN_PRIVILEGES enabled = {1, {{debug, SE_PRIVILEGE_ENABLED}}};
        AdjustTokenPrivileges(token, FALSE, &enabled, sizeof(enabled), nullptr, nullptr);
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process)
        CloseHandle(process);
    if (token)
        CloseHandle(token);
    RevertToSelf();
    return process != nullptr;
}
}

// The session with one of the helper's own rows selected, as a user selects it, after a copy of the whole list.
class OwnedRowSession : public QuorlSession {
protected:
    // Selects the row of OwnedHelperLines()[which]; the list as copied before stays in listing.
    void SelectOwnedRow(size_t which, ClipboardListing& listing)
    {
        ASSERT_NO_FATAL_FAILURE(CopyAll(listing));
        size_t position = 0;
        ASSERT_NO_FATAL_FAILURE(FindPosition(listing, Owned(which), position));
        SelectRow(position);
    }

    ExpectedLine Owned(size_t which) const { return OwnedHelperLines(ports)[which]; }

    // Runs Kill on the selected row and waits for its question, which is to ask about the process ID; answers the box
    // and the question's text after the bracket that opens the program's name.
    void AskKill(DWORD processId, HWND& box, std::string& named)
    {
        Command(CMD_KILL_PROCESS);
        std::string question;
        box = WaitForMessageBox(question);
        ASSERT_NE(nullptr, box) << "Kill asked nothing";
        const std::string asked = "Kill process ID " + std::to_string(processId) + "?\r\n\r\n[";
        ASSERT_EQ(asked, question.substr(0, asked.size())) << question;
        named = question.substr(asked.size());
    }
};

TEST_F(QuorlSession, RowsOfTheHelpersOwnSocketsShowItsNameAndIdAndWithPathItsFullPath)
{
    ClipboardListing names;
    ASSERT_NO_FATAL_FAILURE(CopyAll(names));
    ClipboardListing paths;
    Command(CMD_SHOW_PATH);
    ASSERT_NO_FATAL_FAILURE(CopyAll(paths));
    const std::string helperPath = ChildProcess::PathOf("EndpointsChild.exe");
    for (const ExpectedLine& expected : OwnedHelperLines(ports)) {
        CopiedLine named;
        CopiedLine pathed;
        ASSERT_NO_FATAL_FAILURE(FindLine(names, expected, named));
        ASSERT_NO_FATAL_FAILURE(FindLine(paths, expected, pathed));
        EXPECT_EQ("EndpointsChild.exe", named.name) << expected.what;
        EXPECT_EQ(std::to_string(helper.Id()), named.processId) << expected.what;
        EXPECT_TRUE(SamePath(helperPath, pathed.name)) << expected.what << ": " << pathed.name;
    }
}

// The selected row keeps its record through a sort by another column: the commands act on the highlighted row.
TEST_F(OwnedRowSession, AfterASortByLocalPortCopyLineCopiesTheRowTheUserSelected)
{
    ClipboardListing all;
    ASSERT_NO_FATAL_FAILURE(SelectOwnedRow(0, all));
    ClickColumnHeader(3);
    ClipboardListing sorted;
    ASSERT_NO_FATAL_FAILURE(CopyAll(sorted));
    const std::vector<CopiedLine>& lines = sorted.Lines();
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end(), [](const CopiedLine& p, const CopiedLine& q) {
        return std::stoul(p.localPort) > std::stoul(q.localPort);
    }) || std::is_sorted(lines.begin(), lines.end(), [](const CopiedLine& p, const CopiedLine& q) {
        return std::stoul(p.localPort) < std::stoul(q.localPort);
    })) << "the header click did not sort by local port";

    ClipboardListing line;
    ASSERT_NO_FATAL_FAILURE(CopyLine(line));
    ASSERT_EQ(1u, line.Lines().size());
    CopiedLine copied;
    ASSERT_NO_FATAL_FAILURE(FindLine(line, Owned(0), copied));
    EXPECT_EQ(std::to_string(helper.Id()), copied.processId);
}

// The highlighted row keeps its endpoint through a refresh that brings a second helper's endpoints: its record is
// numbered after theirs, and the rows move.
TEST_F(OwnedRowSession, AfterARefreshThatAddsRowsTheSameEndpointIsHighlightedAndCopyLineCopiesIt)
{
    ClipboardListing before;
    ASSERT_NO_FATAL_FAILURE(SelectOwnedRow(1, before));
    ChildProcess second;
    HelperPorts secondPorts;
    ASSERT_NO_FATAL_FAILURE(StartAnotherHelper(second, "", secondPorts));
    Command(CMD_REFRESH);

    ClipboardListing after;
    ASSERT_NO_FATAL_FAILURE(CopyAll(after));
    ASSERT_TRUE(after.HasLocalPort("TCP", secondPorts.listener) && after.HasLocalPort("UDP", secondPorts.udp))
        << "the second helper's endpoints are not listed";
    size_t position = 0;
    ASSERT_NO_FATAL_FAILURE(FindPosition(after, Owned(1), position));
    HWND list = GetDlgItem(window, IDC_CONNECTION_LIST);
    const WPARAM fromTop = static_cast<WPARAM>(-1);
    EXPECT_EQ(static_cast<LRESULT>(position), SendMessageA(list, LVM_GETNEXTITEM, fromTop, LVNI_SELECTED));
    EXPECT_EQ(static_cast<LRESULT>(position), SendMessageA(list, LVM_GETNEXTITEM, fromTop, LVNI_FOCUSED));

    ClipboardListing line;
    ASSERT_NO_FATAL_FAILURE(CopyLine(line));
    ASSERT_EQ(1u, line.Lines().size());
    CopiedLine copied;
    ASSERT_NO_FATAL_FAILURE(FindLine(line, Owned(1), copied));
    EXPECT_EQ(std::to_string(helper.Id()), copied.processId);
}

TEST_F(OwnedRowSession, KillOnTheHelpersRowAfterASortAsksAboutItsIdAndPathAndYesEndsItAndItsRows)
{
    ClipboardListing before;
    ASSERT_NO_FATAL_FAILURE(SelectOwnedRow(1, before));
    ClickColumnHeader(6);
    HWND box = nullptr;
    std::string named;
    ASSERT_NO_FATAL_FAILURE(AskKill(helper.Id(), box, named));
    EXPECT_TRUE(SamePath(ChildProcess::PathOf("EndpointsChild.exe") + "]", named)) << named;
    PostMessageA(box, WM_COMMAND, IDYES, 0);
    DWORD exitCode = 0;
    ASSERT_TRUE(helper.WaitForExit(10000, &exitCode)) << "the helper still runs after Yes";
    EXPECT_EQ(0xDEADu, exitCode);

    // The refresh after Yes lists its rows as vanished, for one refresh; the next one lets them go.
    Command(CMD_REFRESH);
    ClipboardListing after;
    ASSERT_NO_FATAL_FAILURE(CopyAll(after));
    for (const CopiedLine& line : after.Lines())
        EXPECT_NE(std::to_string(helper.Id()), line.processId) << line.protocol << " " << line.localPort;
}

// A program that lets every other program end it but not read it. Kill still ends it. Where Quorl cannot read it, as
// a program without the debug privilege cannot, the row and the question name it as the process list does, and the
// question says that only that file name tells it apart.
TEST_F(OwnedRowSession, KillEndsAProgramThatLetsOthersEndItButNotReadIt)
{
    ChildProcess guarded;
    HelperPorts guardedPorts;
    ASSERT_NO_FATAL_FAILURE(StartAnotherHelper(guarded, "terminate-only", guardedPorts));
    Command(CMD_REFRESH);
    ClipboardListing listing;
    ASSERT_NO_FATAL_FAILURE(CopyAll(listing));
    size_t position = 0;
    ASSERT_NO_FATAL_FAILURE(FindPosition(listing, OwnedHelperLines(guardedPorts)[0], position));
    ASSERT_EQ(std::to_string(guarded.Id()), listing.Lines()[position].processId);
    SelectRow(position);
    HWND box = nullptr;
    std::string named;
    ASSERT_NO_FATAL_FAILURE(AskKill(guarded.Id(), box, named));
    if (ReadableWithDebugPrivilege(guarded.Id()))
        EXPECT_TRUE(SamePath(ChildProcess::PathOf("EndpointsChild.exe") + "]", named)) << named;
    else
        EXPECT_EQ("EndpointsChild.exe]\r\n\r\nWindows does not let Quorl read this process's start time or path, so "
                  "only its file name in the process list tells it apart from another program that may have taken "
                  "its ID since the list was read.", named);
    PostMessageA(box, WM_COMMAND, IDYES, 0);
    DWORD exitCode = 0;
    ASSERT_TRUE(guarded.WaitForExit(10000, &exitCode)) << "the guarded helper still runs after Yes";
    EXPECT_EQ(0xDEADu, exitCode);
}

TEST_F(OwnedRowSession, PropertiesOnTheHelpersRowLeavesQuorlRunning)
{
    ClipboardListing before;
    ASSERT_NO_FATAL_FAILURE(SelectOwnedRow(0, before));
    Command(CMD_PROPERTIES);

    ClipboardListing after;
    ASSERT_NO_FATAL_FAILURE(CopyAll(after));
    EXPECT_EQ(before.Lines().size(), after.Lines().size());
    DWORD exitCode = 0;
    EXPECT_FALSE(quorl.WaitForExit(0, &exitCode)) << "Quorl ended with " << exitCode;
    CloseShellWindows();
}

TEST_F(OwnedRowSession, CtrlCPutsOnTheClipboardExactlyWhatCopyLinePutsThere)
{
    ClipboardListing all;
    ASSERT_NO_FATAL_FAILURE(SelectOwnedRow(0, all));
    std::string copyLine;
    ASSERT_NO_FATAL_FAILURE(ClipboardAfter([this] { Command(CMD_COPY_LINE); }, copyLine));
    std::string ctrlC;
    ASSERT_NO_FATAL_FAILURE(ClipboardAfter([this] { TypeKeys({VK_CONTROL, 'C'}); }, ctrlC));
    EXPECT_EQ(copyLine, ctrlC);
    ClipboardListing line;
    ASSERT_EQ("", line.Parse(ctrlC));
    CopiedLine copied;
    ASSERT_NO_FATAL_FAILURE(FindLine(line, Owned(0), copied));
}
