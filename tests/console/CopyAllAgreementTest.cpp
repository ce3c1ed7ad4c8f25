// The console's output and the window's Copy all over the same faked snapshot of both families, compared byte for byte.
#include "app/MainWindowFixture.h"
#include "ConsoleRun.h"
#include "TestClipboard.h"
#include "console/ConsoleProgram.h"
#include "res/resource.h"

namespace {
// As an owner ID this value marks a row that belongs to no process, and such a row shows a dash
// where the PID would stand.
const DWORD kNoOwner = 0xFFFFFFFF;

// The program over the table functions that the main window's fixture put into the window's collector.
class WindowFakesProgram : public ConsoleProgram {
public:
    // Takes the window's own app.processes, so both sides name processes from one source. CP_ACP
    // with an output code page of 0 stands for ANSI text and no console, which leaves the bytes as
    // they are.
    WindowFakesProgram(HANDLE output, HANDLE errors) : ConsoleProgram(app.processes, output, errors, CP_ACP, 0) {}

    // The base Start has to run first: the pointers are replaced after it, so nothing it put into
    // the snapshot's table functions outlasts the copy. Only function pointers are taken over, not
    // rows, so the console reads the fake tables itself when it takes its snapshot.
    int Start() override
    {
        int started = ConsoleProgram::Start();
        const NetTableSource& window = app.collector;
        snapshot.getTcpTable = window.getTcpTable;
        snapshot.getUdpTable = window.getUdpTable;
        snapshot.getTcp6Table = window.getTcp6Table;
        snapshot.getUdp6Table = window.getUdp6Table;
        snapshot.allocateAndGetTcpExTableFromStack = window.allocateAndGetTcpExTableFromStack;
        snapshot.allocateAndGetUdpExTableFromStack = window.allocateAndGetUdpExTableFromStack;
        snapshot.getExtendedTcpTable = window.getExtendedTcpTable;
        snapshot.getExtendedUdpTable = window.getExtendedUdpTable;
        return started;
    }
};

// What the window does before its Copy all: commands, then header clicks; the console's arguments for the same.
struct AgreementCase {
    const char* name;
    // The show commands are toggles: CMD_SHOW_UDP switches UDP off, which is why it pairs with -t,
    // and CMD_SHOW_TCP pairs with -u.
    std::vector<UINT> commands;
    // Zero-based columns. A second click on the same header reverses the order, so {6, 6} matches
    // "-s pid -r".
    std::vector<int> headerClicks;
    std::vector<const char*> arguments;
};

// The spellings vary on purpose of coverage: "ProcessName", "/s" and "STATE" must be read like
// their lower-case, dashed forms.
const AgreementCase kAgreementCases[] = {
    {"first refresh", {}, {}, {}},
    {"path", {CMD_SHOW_PATH}, {}, {"-p"}},
    {"TCP only", {CMD_SHOW_UDP}, {}, {"-t"}},
    {"UDP only", {CMD_SHOW_TCP}, {}, {"-u"}},
    {"UDP only with paths", {CMD_SHOW_TCP, CMD_SHOW_PATH}, {}, {"-u", "-p"}},
    {"sorted by local port", {}, {3}, {"-s", "localport"}},
    {"sorted by name", {}, {0}, {"-s", "ProcessName"}},
    {"sorted by PID, twice", {}, {6, 6}, {"-s", "pid", "-r"}},
    {"sorted by state", {}, {7}, {"/s", "STATE"}},
    {"sorted by local address", {}, {2}, {"-s", "localip"}},
    {"sorted by remote address, twice", {}, {4, 4}, {"-s", "remoteip", "-r"}},
    {"sorted by type", {}, {1}, {"-s", "type"}},
};

class CopyAllAgreement : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        const DWORD self = GetCurrentProcessId();
        fakeSystem.ownerTcp = {
            {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), 135, Address(0, 0, 0, 0), 0, 4},
            {MIB_TCP_STATE_ESTAB, Address(192, 168, 1, 20), 1049, Address(10, 0, 0, 5), 110, self},
            {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), 445, Address(0, 0, 0, 0), 0, 0},
            {MIB_TCP_STATE_TIME_WAIT, Address(127, 0, 0, 1), 1050, Address(127, 0, 0, 1), 135, 0},
            {MIB_TCP_STATE_ESTAB, Address(10, 0, 0, 1), 1051, Address(10, 0, 0, 9), 443, 654321},
        };
        fakeSystem.ownerUdp = {
            {Address(127, 0, 0, 1), 53, 4},
            {Address(0, 0, 0, 0), 500, self},
            {Address(0, 0, 0, 0), 137, kNoOwner},
        };
        // The second row's remote address has two zero runs of equal length and the third row's
        // addresses are IPv4-mapped, so both sides must also shorten and spell such addresses
        // alike.
        fakeSystem.ownerTcp6 = {
            {MIB_TCP_STATE_LISTEN, "::", 135, "::", 0, 4},
            {MIB_TCP_STATE_ESTAB, "2001:db8::20", 1052, "2001:db8:0:0:1:0:0:1", 443, self},
            {MIB_TCP_STATE_ESTAB, "::ffff:192.168.1.20", 8080, "::ffff:10.0.0.5", 50000, self},
        };
        fakeSystem.ownerUdp6 = {
            {"fe80::20%12", 546, self},
            {"::", 500, self},
        };
    }

    // What the console writes for the arguments; it is to end with the exit code and say the errors.
    std::string ConsoleOutput(const std::vector<const char*>& arguments, int exitCode = ConsoleProgram::kSucceeded,
                              const std::string& expectedErrors = "")
    {
        HANDLE output = ConsoleRun::TemporaryFile(FALSE);
        HANDLE errors = ConsoleRun::TemporaryFile(FALSE);
        {
            // The inner scope ends the program before its files are read. The checks are EXPECTs,
            // so a mismatch still reaches the CloseHandle calls below.
            WindowFakesProgram program(output, errors);
            EXPECT_EQ(exitCode, program.Run(static_cast<int>(arguments.size()), arguments.data()));
        }
        std::string text = ConsoleRun::ReadFromStart(output);
        EXPECT_EQ(expectedErrors, ConsoleRun::ReadFromStart(errors));
        CloseHandle(output);
        CloseHandle(errors);
        return text;
    }

    // Plays the commands, then the clicks, and takes the text from the real clipboard. The window
    // is destroyed, its handle cleared and the remaining messages pumped, so the next case can
    // open a window of its own.
    std::string WindowCopyAll(const AgreementCase& c)
    {
        OpenWindow();
        for (UINT command : c.commands)
            Command(command);
        for (int column : c.headerClicks)
            ClickColumnHeader(column);
        Command(CMD_COPY_ALL);
        std::string text = TestClipboard::Read().text;
        DestroyWindow(window);
        window = nullptr;
        Pump();
        return text;
    }
};
}

TEST_F(CopyAllAgreement, TheConsoleWritesExactlyWhatCopyAllCopiesForTheSameSnapshot)
{
    for (const AgreementCase& c : kAgreementCases) {
        SCOPED_TRACE(c.name);
        // Runs the whole set-up again for each case, refilling the rows; before the first case it
        // has then run twice, once by the test framework.
        SetUp();
        std::string copied = WindowCopyAll(c);
        // Without this check two empty texts would count as agreement.
        ASSERT_NE("", copied);
        EXPECT_EQ(copied, ConsoleOutput(c.arguments));
    }
}

TEST_F(CopyAllAgreement, WithoutOwnerTablesBothListThePlainTablesAlikeAndTheConsoleSaysSo)
{
    // The rows must be copied to the plain tables before the owner tables are cleared. The listing
    // still has to match byte for byte; only the exit code and the four error lines, TCP before
    // UDP and each IPv4 before IPv6, tell the difference.
    fakeSystem.plainTcp = fakeSystem.ownerTcp;
    fakeSystem.plainUdp = fakeSystem.ownerUdp;
    fakeSystem.plainTcp6 = fakeSystem.ownerTcp6;
    fakeSystem.plainUdp6 = fakeSystem.ownerUdp6;
    fakeSystem.ownerTcp.clear();
    fakeSystem.ownerUdp.clear();
    fakeSystem.ownerTcp6.clear();
    fakeSystem.ownerUdp6.clear();
    std::string copied = WindowCopyAll(kAgreementCases[0]);
    ASSERT_NE("", copied);
    EXPECT_EQ(copied, ConsoleOutput({}, ConsoleProgram::kOwnersMissing,
                                    "QuorlCon: the TCP table was read without its owners\r\n"
                                    "QuorlCon: the TCPv6 table was read without its owners\r\n"
                                    "QuorlCon: the UDP table was read without its owners\r\n"
                                    "QuorlCon: the UDPv6 table was read without its owners\r\n"));
}
