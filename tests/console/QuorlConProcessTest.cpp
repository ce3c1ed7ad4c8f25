// The real QuorlCon.exe as a child process: output to a pipe and a file, a broken pipe, help, bad options, version.
#include <gtest/gtest.h>
#include <winsock2.h>
#include "ChildProcess.h"
#include "ConsoleRun.h"
#include "CsvRecords.h"
#include "e2e/ClipboardListing.h"

namespace {
// A TCP listener of this test on 127.0.0.1, so that every listing has a row the test knows.
class Listener {
public:
    // Binds to port 0, so the system picks a free port, and getsockname then reads back which one.
    // If any step fails, port stays 0, and the tests check for that before they run the program.
    Listener()
    {
        WSADATA data;
        started = WSAStartup(MAKEWORD(2, 0), &data) == 0;
        // The member named socket hides the Winsock function inside the class, hence the leading
        // ::.
        socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof(address);
        if (bind(socket, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(socket, 1) == 0
            && getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    // The socket is closed while Winsock is still up, and WSACleanup is called only to balance a
    // WSAStartup that succeeded. The listener must stay in scope until the child has ended, or its
    // row would be gone from the listing.
    ~Listener()
    {
        closesocket(socket);
        if (started)
            WSACleanup();
    }

    bool started;
    SOCKET socket;
    // In host byte order, as the listings print it; 0 means that nothing is listening.
    unsigned port = 0;
};

struct OutputCase {
    const char* name;
    ConsoleRun::Output how;
};

const OutputCase kOutputCases[] = {
    {"pipe", ConsoleRun::kPipe},
    {"file", ConsoleRun::kFile},
};
}

TEST(QuorlConProcess, ToAPipeAndToAFileItWritesCopysLinesWithTheListenerAndExits0)
{
    Listener listener;
    ASSERT_NE(0u, listener.port);
    for (const OutputCase& c : kOutputCases) {
        SCOPED_TRACE(c.name);
        ConsoleRun run;
        ASSERT_TRUE(run.Run("QuorlCon.exe", "-t", c.how)) << "QuorlCon.exe did not end";
        EXPECT_EQ(0u, run.exitCode) << run.errors;
        EXPECT_EQ("", run.errors);
        ClipboardListing listing;
        ASSERT_EQ("", listing.Parse(run.output));
        EXPECT_EQ(1u, listing.Matching("TCP", listener.port, "0.0.0.0", 0).size()) << run.output;
    }
}

TEST(QuorlConProcess, CsvThroughAPipeParsesIntoTheTitlesAndTheListenersRecord)
{
    Listener listener;
    ASSERT_NE(0u, listener.port);
    ConsoleRun run;
    // Slash and upper case are used here to show that "/c /T" works as -c -t does.
    ASSERT_TRUE(run.Run("QuorlCon.exe", "/c /T", ConsoleRun::kPipe));
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    CsvRecords csv;
    ASSERT_EQ("", csv.Parse(run.output));
    ASSERT_FALSE(csv.Records().empty());
    EXPECT_EQ((std::vector<std::string>{"Process Name", "Type", "Local IP", "Local Port", "Remote IP", "Remote Port",
                                        "PID", "State", "Services"}),
              csv.Records()[0]);
    const std::string port = std::to_string(listener.port);
    int found = 0;
    for (const std::vector<std::string>& record : csv.Records()) {
        // Has to be an ASSERT: the next line indexes up to cell 7, which a shorter record might
        // not have.
        ASSERT_EQ(9u, record.size());
        // Adds 1 for a full match and 0 otherwise. The title record passes through the loop too
        // but cannot match, as its cells hold titles.
        found += record[2] == "127.0.0.1" && record[3] == port && record[7] == "Listening";
    }
    EXPECT_EQ(1, found) << run.output;
}

TEST(QuorlConProcess, APipeClosedByItsReaderEndsAListingOrTheHelpWithExit3AndNoCrash)
{
    for (const char* arguments : {"", "/?"}) {
        SCOPED_TRACE(arguments);
        ConsoleRun run;
        ASSERT_TRUE(run.Run("QuorlCon.exe", arguments, ConsoleRun::kClosedPipe)) << "QuorlCon.exe did not end";
        EXPECT_EQ(3u, run.exitCode) << run.errors;
        // Searching backwards from position 0 can only match at the very start, so a result of 0
        // means the errors begin with this text. The reason after the colon is left open.
        EXPECT_EQ(0u, run.errors.rfind("QuorlCon: the output could not be written: ", 0)) << run.errors;
    }
}

namespace {
struct UsageCase {
    const char* arguments;
    DWORD exitCode;
    bool usageOnOutput;
};

// Of the two bad command lines, -q is no option at all, while -s is one but lacks its column.
const UsageCase kUsageCases[] = {
    {"/?", 0, true},
    {"-q", 2, false},
    {"-s", 2, false},
};
}

TEST(QuorlConProcess, HelpGoesToTheOutputWithExit0AndABadOptionsUsageToTheErrorsWithExit2)
{
    for (const UsageCase& c : kUsageCases) {
        SCOPED_TRACE(c.arguments);
        ConsoleRun run;
        ASSERT_TRUE(run.Run("QuorlCon.exe", c.arguments, ConsoleRun::kPipe));
        EXPECT_EQ(c.exitCode, run.exitCode);
        // The usage is searched for, not compared whole, so other text may surround it; the stream
        // that should not carry it must be empty.
        const std::string& usage = c.usageOnOutput ? run.output : run.errors;
        const std::string& other = c.usageOnOutput ? run.errors : run.output;
        EXPECT_NE(std::string::npos,
                  usage.find("Usage: QuorlCon [-t] [-u] [-4] [-6] [-p] [-c] [-s COLUMN] [-r] [-w [SECONDS]]\r\n"
                             "                [-?] [--] [FILTER ...]\r\n"));
        EXPECT_EQ("", other);
    }
}

namespace {
// A text of the file's version block (US English, Unicode); empty when it has none.
std::string VersionText(const std::string& path, const char* name)
{
    // Without a version block the size is 0 and block stays empty, and the test below returns
    // before &block[0] is used. VerQueryValueA sets text to a place inside block, so the return
    // copies it into a string before block goes away.
    DWORD ignored = 0;
    std::string block(GetFileVersionInfoSizeA(path.c_str(), &ignored), '\0');
    char* text = nullptr;
    UINT length = 0;
    std::string query = std::string("\\StringFileInfo\\040904b0\\") + name;
    if (block.empty() || !GetFileVersionInfoA(path.c_str(), 0, static_cast<DWORD>(block.size()), &block[0])
        || !VerQueryValueA(&block[0], query.c_str(), reinterpret_cast<void**>(&text), &length) || !text)
        return "";
    return text;
}
}

// The texts are compared exactly, so "1, 0, 0, 0" must keep its commas and spaces. A missing text
// comes back empty and fails the comparison.
TEST(QuorlConProcess, ItsVersionBlockNamesQuorlConExe)
{
    const std::string path = ChildProcess::PathOf("QuorlCon.exe");
    EXPECT_EQ("QuorlCon.exe", VersionText(path, "OriginalFilename"));
    EXPECT_EQ("QuorlCon", VersionText(path, "InternalName"));
    EXPECT_EQ("1, 0, 0, 0", VersionText(path, "FileVersion"));
}
