// The console program over fake tables: Copy's lines, each option and its bad forms, CSV quoting and the exit codes.
#include "console/ConsoleFixture.h"
#include "ConsoleRun.h"
#include "CsvRecords.h"
#include "e2e/ClipboardListing.h"
#include <algorithm>

namespace {
const DWORD kNoOwner = 0xFFFFFFFF;

MIB_TCPROW_OWNER_PID Tcp(DWORD state, DWORD local, WORD localPort, DWORD remote, WORD remotePort, DWORD owner)
{
    return {state, local, htons(localPort), remote, htons(remotePort), owner};
}

MIB_UDPROW_OWNER_PID Udp(DWORD local, WORD localPort, DWORD owner)
{
    return {local, htons(localPort), owner};
}

// Three TCP rows and two UDP rows: owners System, an ID in no snapshot, and the idle process; one row without.
void FillFiveRows(FakeTables& tables)
{
    tables.tcp = {
        Tcp(MIB_TCP_STATE_LISTEN, Octets(0, 0, 0, 0), 135, Octets(0, 0, 0, 0), 0, 4),
        Tcp(MIB_TCP_STATE_ESTAB, Octets(10, 0, 0, 2), 1049, Octets(10, 0, 0, 5), 110, 888),
        Tcp(MIB_TCP_STATE_LISTEN, Octets(0, 0, 0, 0), 136, Octets(0, 0, 0, 0), 0, 123456),
    };
    tables.udp = {
        Udp(Octets(127, 0, 0, 1), 53, 0),
        Udp(Octets(0, 0, 0, 0), 500, kNoOwner),
    };
}

// The six-digit ID widens the PID field of every line.
const char kFiveRows[] =
    "System Idle Process UDP  127.0.0.1       53     0.0.0.0         0      0      \r\n"
    "                    UDP  0.0.0.0         500    0.0.0.0         0      -      \r\n"
    "System              TCP  0.0.0.0         135    0.0.0.0         0      4      Listening\r\n"
    "                    TCP  10.0.0.2        1049   10.0.0.5        110    888    Established\r\n"
    "                    TCP  0.0.0.0         136    0.0.0.0         0      123456 Listening\r\n";

// The local ports of the listing's lines, in their order.
std::vector<std::string> LocalPorts(const std::string& text)
{
    ClipboardListing listing;
    std::vector<std::string> ports;
    EXPECT_EQ("", listing.Parse(text));
    for (const CopiedLine& line : listing.Lines())
        ports.push_back(line.localPort);
    return ports;
}

class ConsoleProgramTest : public ConsoleFixture {
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        FillFiveRows(tables);
    }
};
}

TEST_F(ConsoleProgramTest, WithoutOptionsItWritesCopysLinesUdpFirstTiesInTableOrder)
{
    EXPECT_EQ(ConsoleProgram::kSucceeded, Run({}));
    EXPECT_EQ(kFiveRows, output);
    EXPECT_EQ("", errors);
}

TEST_F(ConsoleProgramTest, WithoutOwnerTablesThePlainTablesServeWithoutOwners)
{
    bindings = kPlain;
    EXPECT_EQ(ConsoleProgram::kSucceeded, Run({}));
    ClipboardListing listing;
    ASSERT_EQ("", listing.Parse(output));
    ASSERT_EQ(5u, listing.Lines().size());
    for (const CopiedLine& line : listing.Lines()) {
        EXPECT_EQ("", line.name);
        EXPECT_EQ("-", line.processId);
    }
}

namespace {
struct ProtocolCase {
    const char* name;
    std::vector<const char*> arguments;
    std::vector<std::string> ports;
};

const ProtocolCase kProtocolCases[] = {
    {"tcp only", {"-t"}, {"135", "1049", "136"}},
    {"udp only, slash and upper case", {"/U"}, {"53", "500"}},
    {"both asked for", {"-t", "-u"}, {"53", "500", "135", "1049", "136"}},
};
}

TEST_F(ConsoleProgramTest, TcpAndUdpOptionsChooseTheTablesRead)
{
    for (const ProtocolCase& c : kProtocolCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConsoleProgram::kSucceeded, Run(c.arguments));
        EXPECT_EQ(c.ports, LocalPorts(output));
    }
}

namespace {
struct SortCase {
    std::vector<const char*> arguments;
    std::vector<std::string> ports;
};

// Addresses order as dotted quads; empty names first; the unknown owner (-) last.
// Tied rows keep the first order, UDP first and then the tables' order, as a header click keeps them in the window.
const SortCase kSortCases[] = {
    {{"-r"}, {"135", "1049", "136", "53", "500"}},
    {{"-s", "processname"}, {"500", "1049", "136", "135", "53"}},
    {{"-s", "Type"}, {"135", "1049", "136", "53", "500"}},
    {{"-s", "localip"}, {"500", "135", "136", "1049", "53"}},
    {{"/S", "LOCALPORT"}, {"53", "135", "136", "500", "1049"}},
    {{"-s", "localport", "-r"}, {"1049", "500", "136", "135", "53"}},
    {{"-s", "remoteip"}, {"53", "500", "135", "136", "1049"}},
    {{"-s", "remoteport"}, {"53", "500", "135", "136", "1049"}},
    {{"-s", "pid"}, {"53", "135", "1049", "136", "500"}},
    {{"-s", "state"}, {"53", "500", "135", "136", "1049"}},
    {{"-r", "-s", "state"}, {"1049", "135", "136", "53", "500"}},
};
}

TEST_F(ConsoleProgramTest, SortOrdersAsAFirstHeaderClickAndReverseTurnsItTiesKeepTheFirstOrder)
{
    for (const SortCase& c : kSortCases) {
        std::string arguments;
        for (const char* argument : c.arguments)
            arguments += std::string(argument) + " ";
        SCOPED_TRACE(arguments);
        EXPECT_EQ(ConsoleProgram::kSucceeded, Run(c.arguments));
        EXPECT_EQ(c.ports, LocalPorts(output));
    }
}

TEST_F(ConsoleProgramTest, PathNamesEachOwnerByItsFullPathInPlaceOfItsFileName)
{
    tables.tcp = {Tcp(MIB_TCP_STATE_ESTAB, Octets(10, 0, 0, 2), 1049, Octets(10, 0, 0, 5), 110, self)};
    tables.udp = {Udp(Octets(0, 0, 0, 0), 500, self)};
    fake.modulePath = "C:\\no such folder\\module.exe";
    const std::string pid = std::to_string(self);
    for (const char* path : {"-p", "/P"}) {
        ASSERT_EQ(ConsoleProgram::kSucceeded, Run({path}));
        ClipboardListing withPaths;
        ASSERT_EQ("", withPaths.Parse(output));
        for (const CopiedLine& line : withPaths.Lines())
            EXPECT_EQ(fake.modulePath, line.name);
    }
    ASSERT_EQ(ConsoleProgram::kSucceeded, Run({}));
    ClipboardListing names;
    ASSERT_EQ("", names.Parse(output));
    for (const CopiedLine& line : names.Lines()) {
        EXPECT_EQ("module.exe", line.name);
        EXPECT_EQ(pid, line.processId);
    }
}

namespace {
struct CsvCase {
    const char* name;
    const char* modulePath;
    std::vector<const char*> arguments;
    std::string processName;
    std::string quotedName;
};

const CsvCase kCsvCases[] = {
    {"plain name", "C:\\tools\\plain.exe", {"-c"}, "plain.exe", "plain.exe"},
    {"comma, quotes and spaces", "C:\\tools\\my \"quick\" app, v2.exe", {"/C"}, "my \"quick\" app, v2.exe",
     "\"my \"\"quick\"\" app, v2.exe\""},
    {"full path with comma and spaces", "C:\\Program Files\\A, B\\tool.exe", {"-c", "-p"},
     "C:\\Program Files\\A, B\\tool.exe", "\"C:\\Program Files\\A, B\\tool.exe\""},
};

const char kCsvHeader[] =
    "\"Process Name\",Type,\"Local IP\",\"Local Port\",\"Remote IP\",\"Remote Port\",PID,State\r\n";
}

TEST_F(ConsoleProgramTest, CsvHasTheTitlesThenOneRecordPerRowAndAwkwardNamesSurviveQuoting)
{
    tables.tcp = {Tcp(MIB_TCP_STATE_ESTAB, Octets(10, 0, 0, 2), 1049, Octets(10, 0, 0, 5), 110, self)};
    tables.udp = {Udp(Octets(0, 0, 0, 0), 500, kNoOwner)};
    const std::string pid = std::to_string(self);
    for (const CsvCase& c : kCsvCases) {
        SCOPED_TRACE(c.name);
        fake.modulePath = c.modulePath;
        ASSERT_EQ(ConsoleProgram::kSucceeded, Run(c.arguments));
        EXPECT_EQ(kCsvHeader + std::string(",UDP,0.0.0.0,500,0.0.0.0,0,-,\r\n") + c.quotedName
                      + ",TCP,10.0.0.2,1049,10.0.0.5,110," + pid + ",Established\r\n",
                  output);
        CsvRecords csv;
        ASSERT_EQ("", csv.Parse(output));
        ASSERT_EQ(3u, csv.Records().size());
        EXPECT_EQ((std::vector<std::string>{c.processName, "TCP", "10.0.0.2", "1049", "10.0.0.5", "110", pid,
                                            "Established"}),
                  csv.Records()[2]);
    }
}

TEST_F(ConsoleProgramTest, EmptyTablesListNothingAndCsvOnlyItsHeader)
{
    tables = FakeTables();
    EXPECT_EQ(ConsoleProgram::kSucceeded, Run({}));
    EXPECT_EQ("", output);
    EXPECT_EQ(ConsoleProgram::kSucceeded, Run({"-c"}));
    EXPECT_EQ(kCsvHeader, output);
    EXPECT_EQ("", errors);
}

TEST_F(ConsoleProgramTest, HelpWritesTheUsageWithTheColumnNamesToTheOutputAndReadsNoTable)
{
    for (const char* help : {"-?", "/?"}) {
        EXPECT_EQ(ConsoleProgram::kSucceeded, Run({"-t", help}));
        EXPECT_EQ(0u, output.rfind("Usage: QuorlCon ", 0)) << output;
        EXPECT_NE(std::string::npos, output.find("ProcessName Type LocalIP LocalPort RemoteIP RemotePort PID State"));
        EXPECT_EQ("", errors);
    }
    EXPECT_EQ(0, tables.extendedCalls + tables.plainCalls);
}

namespace {
struct BadForm {
    std::vector<const char*> arguments;
    std::string message;
};

const BadForm kBadForms[] = {
    {{"-x"}, "QuorlCon: unknown option -x\r\n"},
    {{"-t", "/Q"}, "QuorlCon: unknown option /Q\r\n"},
    {{"-tu"}, "QuorlCon: unknown option -tu\r\n"},
    {{"--t"}, "QuorlCon: unknown option --t\r\n"},
    {{"t"}, "QuorlCon: unknown option t\r\n"},
    {{"-"}, "QuorlCon: unknown option -\r\n"},
    {{"/"}, "QuorlCon: unknown option /\r\n"},
    {{"-c", "extra"}, "QuorlCon: unknown option extra\r\n"},
    {{"-x", "-?"}, "QuorlCon: unknown option -x\r\n"},
    {{"-s"}, "QuorlCon: -s needs a column name\r\n"},
    {{"-r", "/S"}, "QuorlCon: /S needs a column name\r\n"},
    {{"-s", "port"}, "QuorlCon: no column is named port\r\n"},
    {{"-s", "Local Port"}, "QuorlCon: no column is named Local Port\r\n"},
    {{"-s", "-r"}, "QuorlCon: no column is named -r\r\n"},
};
}

TEST_F(ConsoleProgramTest, EachBadFormSaysWhatIsWrongAndTheUsageOnTheErrorsAndExits2)
{
    for (const BadForm& c : kBadForms) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ConsoleProgram::kUsageError, Run(c.arguments));
        EXPECT_EQ("", output);
        EXPECT_EQ(0u, errors.rfind(c.message, 0)) << errors;
        EXPECT_NE(std::string::npos, errors.find("Usage: QuorlCon "));
    }
    EXPECT_EQ(0, tables.extendedCalls + tables.plainCalls);
}

namespace {
struct UnreadCase {
    const char* name;
    int bindings;
    FakeFetch fetch;
    bool ipHelperLoaded;
    std::vector<const char*> arguments;
    std::string errors;
};

const char kTcpRefused[] = "QuorlCon: the TCP table could not be read: the system did not give it\r\n";
const char kUdpRefused[] = "QuorlCon: the UDP table could not be read: the system did not give it\r\n";

const UnreadCase kUnreadCases[] = {
    {"both tables fail", kExtended | kPlain, FakeFetch::kFails, true, {}, std::string(kTcpRefused) + kUdpRefused},
    {"no table function", 0, FakeFetch::kServes, true, {"-t"}, kTcpRefused},
    {"no table function, UDP asked for", 0, FakeFetch::kServes, true, {"-u"}, kUdpRefused},
    {"no IP Helper", kExtended | kPlain, FakeFetch::kServes, false, {"-c"},
     "QuorlCon: the TCP table could not be read: the IP Helper library (Iphlpapi.dll) is not available\r\n"
     "QuorlCon: the UDP table could not be read: the IP Helper library (Iphlpapi.dll) is not available\r\n"},
};
}

TEST_F(ConsoleProgramTest, TablesThatCannotBeReadAreNamedWithTheReasonNothingIsListedAndItExits1)
{
    for (const UnreadCase& c : kUnreadCases) {
        SCOPED_TRACE(c.name);
        bindings = c.bindings;
        tables.fetch = c.fetch;
        ipHelperLoaded = c.ipHelperLoaded;
        EXPECT_EQ(ConsoleProgram::kTablesUnread, Run(c.arguments));
        EXPECT_EQ("", output);
        EXPECT_EQ(c.errors, errors);
    }
}

namespace {
// A file of the temporary folder opened for reading only, so that every write to it fails; gone once closed.
HANDLE ReadOnlyFile()
{
    char folder[MAX_PATH];
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, "qct", 0, path);
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

struct RefusedCase {
    std::vector<const char*> arguments;
    bool readOnlyFile;
    std::string errors;
};

const RefusedCase kRefusedCases[] = {
    {{}, true, "QuorlCon: the output could not be written (error 5)\r\n"},
    {{"-c"}, true, "QuorlCon: the output could not be written (error 5)\r\n"},
    {{"-u"}, false, "QuorlCon: the output could not be written (error 6)\r\n"},
    {{"-?"}, true, ""},
};
}

TEST_F(ConsoleProgramTest, AnOutputThatRefusesWritesEndsWithExit3AndTheSystemsErrorCode)
{
    for (const RefusedCase& c : kRefusedCases) {
        SCOPED_TRACE(c.errors);
        HANDLE refusing = c.readOnlyFile ? ReadOnlyFile() : INVALID_HANDLE_VALUE;
        ASSERT_NE(c.readOnlyFile ? INVALID_HANDLE_VALUE : nullptr, refusing);
        EXPECT_EQ(ConsoleProgram::kOutputFailed, Run(c.arguments, refusing));
        EXPECT_EQ(c.errors, errors);
        if (c.readOnlyFile)
            CloseHandle(refusing);
    }
}
