// The console program over fake tables: Copy's lines, each option, filter and bad form, CSV quoting, the exit codes,
// both address families.
#include "console/ConsoleFixture.h"
#include "ConsoleRun.h"
#include "CsvRecords.h"
#include "e2e/ClipboardListing.h"
#include "net/ErrorText.h"
#include <algorithm>

namespace {
// The owner value that the listing shows as a hyphen. As a filter the same number, 4294967295, is
// refused as too large for a process ID, while 4294967294 is still accepted.
const DWORD kNoOwner = 0xFFFFFFFF;

// Takes the ports as plain numbers and turns them to network order, as the system's tables hold
// them; the addresses must come in that order already, from Octets. On a little-endian machine
// port 135, 0x0087, is stored as 0x8700.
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
    // The ports are out of numeric order, 135, 1049, 136, so that rows kept in table order can be
    // told from rows sorted by port.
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

// The local ports of the listing's lines, in their order; none where nothing was written.
std::vector<std::string> LocalPorts(const std::string& text)
{
    ClipboardListing listing;
    std::vector<std::string> ports;
    // An empty text returns before the parse, so a run that writes nothing gives an empty list
    // whatever the parser makes of no text.
    if (text.empty())
        return ports;
    // A line that does not parse fails the test here, but the ports that were read are still
    // returned for the caller's comparison.
    EXPECT_EQ("", listing.Parse(text));
    for (const CopiedLine& line : listing.Lines())
        ports.push_back(line.localPort);
    return ports;
}

// A run that must succeed and the local ports it must list, in their order. An order of ports is
// enough to tell both which rows were selected and how they were sorted.
struct FilterCase {
    const char* name;
    std::vector<const char*> arguments;
    std::vector<std::string> ports;
};

class ConsoleProgramTest : public ConsoleFixture {
protected:
    // Every test on this fixture starts from the five rows; a test or a derived fixture that needs
    // others replaces them or adds to them before its first run.
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        FillFiveRows(tables);
    }

    // Each case lists its rows, by their local ports in their order, and says nothing.
    template <size_t count>
    void ExpectListings(const FilterCase (&cases)[count])
    {
        for (const FilterCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Run replaces output and errors, so each case is judged on its own text, while the
            // tables stay as the test left them.
            EXPECT_EQ(ConsoleProgram::kSucceeded, Run(c.arguments));
            EXPECT_EQ(c.ports, LocalPorts(output));
            EXPECT_EQ("", errors);
        }
    }
};
}

// Compares the whole text byte by byte, so that the column widths, the blank names, the line ends
// and the order of the rows are all fixed here. Most other tests look at the local ports alone.
TEST_F(ConsoleProgramTest, WithoutOptionsItWritesCopysLinesUdpFirstTiesInTableOrder)
{
    EXPECT_EQ(ConsoleProgram::kSucceeded, Run({}));
    EXPECT_EQ(kFiveRows, output);
    EXPECT_EQ("", errors);
}

TEST_F(ConsoleProgramTest, WithoutOwnerTablesThePlainTablesServeWithoutOwnersAndItSaysSo)
{
    // Binds only the functions whose rows carry no owner. The rows are still listed in full, but
    // the exit code and one line for each table tell that the owners are missing.
    bindings = kPlain;
    EXPECT_EQ(ConsoleProgram::kOwnersMissing, Run({}));
    EXPECT_EQ("QuorlCon: the TCP table was read without its owners\r\n"
              "QuorlCon: the UDP table was read without its owners\r\n",
              errors);
    ClipboardListing listing;
    ASSERT_EQ("", listing.Parse(output));
    // Stops the test unless all five rows are there, since the loop below would pass on an empty
    // listing.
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

// The two options add up: with both given, the rows and their order are the same as with neither.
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

// Sorting is stable over the order without options, 53 500 135 1049 136. By process name, 500,
// 1049 and 136 have none and come first in that order, then System (135) and System Idle Process
// (53). Reversing turns the comparison, not the list: by state reversed, 135 still stands before
// 136 and 53 before 500. State itself goes by the state's number and not its word, so Listening
// (2) comes before Established (5).
TEST_F(ConsoleProgramTest, SortOrdersAsAFirstHeaderClickAndReverseTurnsItTiesKeepTheFirstOrder)
{
    for (const SortCase& c : kSortCases) {
        // These cases have no name, so the joined arguments tell which of them failed.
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
    // Both rows belong to this process, whose module path the fake answers, so every line has a
    // name to check.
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
    // The same rows again without the option: the folder goes and module.exe is left, while the
    // process ID stays.
    ASSERT_EQ(ConsoleProgram::kSucceeded, Run({}));
    ClipboardListing names;
    ASSERT_EQ("", names.Parse(output));
    for (const CopiedLine& line : names.Lines()) {
        EXPECT_EQ("module.exe", line.name);
        EXPECT_EQ(pid, line.processId);
    }
}

TEST_F(ConsoleProgramTest, AProgramStartedAfterTheProcessListIsNamedThroughOneMoreReadOfIt)
{
    tables.tcp = {Tcp(MIB_TCP_STATE_ESTAB, Octets(10, 0, 0, 2), 1049, Octets(10, 0, 0, 5), 110, self)};
    tables.udp = {Udp(Octets(0, 0, 0, 0), 500, self)};
    // Replaces the list from SetUp, which already holds this process. The first read now lacks it
    // and a later one finds it; both tables name it, yet the list is read twice in all and not
    // once more for each table.
    fake.processIds = {0, 4};
    fake.startedLater = {self};
    ASSERT_EQ(ConsoleProgram::kSucceeded, Run({"-p"}));
    ClipboardListing listing;
    ASSERT_EQ("", listing.Parse(output));
    ASSERT_EQ(2u, listing.Lines().size());
    for (const CopiedLine& line : listing.Lines())
        EXPECT_EQ(fake.modulePath, line.name);
    EXPECT_EQ(2, fake.enumCalls) << "one more read, for the first table that names it";
}

// A name outside the text code page: a filter of its own characters selects its rows, whatever the stand-ins, one of
// other characters selects none; a file gets the name as the code page writes it.
TEST_F(ConsoleProgramTest, ANameOutsideTheCodePageIsSelectedByItsOwnCharactersOnly)
{
    // A filter, the exit code it must end with and the local ports it must list, none where it
    // matches nothing.
    struct NameCase {
        const char* filter;
        int exitCode;
        std::vector<std::string> ports;
    };
    const NameCase cases[] = {
        {u8"\u65E5\u672C", ConsoleProgram::kSucceeded, {"500", "1049"}},
        {u8"\u65E5\u672C.EXE", ConsoleProgram::kSucceeded, {"500", "1049"}},
        {u8"\u4E2D\u6587", ConsoleProgram::kNoMatch, {}},
        {"??", ConsoleProgram::kNoMatch, {}},
    };
    tables.tcp = {Tcp(MIB_TCP_STATE_ESTAB, Octets(10, 0, 0, 2), 1049, Octets(10, 0, 0, 5), 110, self)};
    tables.udp = {Udp(Octets(0, 0, 0, 0), 500, self)};
    fake.modulePath = u8"C:\\Apps\\\u65E5\u672C.exe";
    // Set explicitly, so that the result does not depend on the ANSI code page of the machine that
    // runs the test.
    textCodePage = 1252;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(c.exitCode, Run({c.filter}));
        EXPECT_EQ(c.ports, LocalPorts(output));
        ClipboardListing listing;
        // The cases without a match write nothing, so only a listing has names to look at; each
        // shows one question mark for each character that the code page lacks.
        if (!output.empty() && listing.Parse(output).empty()) {
            for (const CopiedLine& line : listing.Lines())
                EXPECT_EQ("??.exe", line.name);
        }
    }
}

// An argument arrives in UTF-8 and is quoted in a message in the text code page, with its stand-ins.
TEST_F(ConsoleProgramTest, AnArgumentIsQuotedInTheTextCodePage)
{
    // Code page 1252 has the first letter as the single byte E9, so its two UTF-8 bytes must have
    // been converted; the second character has no place in it and becomes a question mark.
    textCodePage = 1252;
    EXPECT_EQ(ConsoleProgram::kUsageError, Run({u8"-\u00E9"}));
    // A search backwards from position 0 can match only there, so this asks whether the text
    // begins with the message; the usage that follows it is not compared.
    EXPECT_EQ(0u, errors.rfind("QuorlCon: unknown option -\xE9\r\n", 0)) << errors;
    EXPECT_EQ(ConsoleProgram::kUsageError, Run({u8"-\u65E5"}));
    EXPECT_EQ(0u, errors.rfind("QuorlCon: unknown option -?\r\n", 0)) << errors;
}

namespace {
// The same name twice: processName as a reader of the CSV must get it back, quotedName as it must
// stand in the raw text.
struct CsvCase {
    const char* name;
    const char* modulePath;
    std::vector<const char*> arguments;
    std::string processName;
    std::string quotedName;
};

// A name with a comma, a quote or a space is put in quotes, and each quote inside it is doubled:
// my "quick" app becomes "my ""quick"" app". A plain name stays bare.
const CsvCase kCsvCases[] = {
    {"plain name", "C:\\tools\\plain.exe", {"-c"}, "plain.exe", "plain.exe"},
    {"comma, quotes and spaces", "C:\\tools\\my \"quick\" app, v2.exe", {"/C"}, "my \"quick\" app, v2.exe",
     "\"my \"\"quick\"\" app, v2.exe\""},
    {"full path with comma and spaces", "C:\\Program Files\\A, B\\tool.exe", {"-c", "-p"},
     "C:\\Program Files\\A, B\\tool.exe", "\"C:\\Program Files\\A, B\\tool.exe\""},
};

// The titles follow the same rule as the names: those with a space are quoted, Type, PID, State
// and Services are not.
const char kCsvHeader[] =
    "\"Process Name\",Type,\"Local IP\",\"Local Port\",\"Remote IP\",\"Remote Port\",PID,State,Services\r\n";
}

TEST_F(ConsoleProgramTest, CsvHasTheTitlesThenOneRecordPerRowAndAwkwardNamesSurviveQuoting)
{
    tables.tcp = {Tcp(MIB_TCP_STATE_ESTAB, Octets(10, 0, 0, 2), 1049, Octets(10, 0, 0, 5), 110, self)};
    // A row without an owner shows the empty fields: no name, a hyphen for the process ID, no
    // state and no services, with the commas still there.
    tables.udp = {Udp(Octets(0, 0, 0, 0), 500, kNoOwner)};
    const std::string pid = std::to_string(self);
    for (const CsvCase& c : kCsvCases) {
        SCOPED_TRACE(c.name);
        fake.modulePath = c.modulePath;
        ASSERT_EQ(ConsoleProgram::kSucceeded, Run(c.arguments));
        EXPECT_EQ(kCsvHeader + std::string(",UDP,0.0.0.0,500,0.0.0.0,0,-,,\r\n") + c.quotedName
                      + ",TCP,10.0.0.2,1049,10.0.0.5,110," + pid + ",Established,\r\n",
                  output);
        // Reading the text back shows that the quoting can be undone, which the comparison of the
        // raw text alone does not.
        CsvRecords csv;
        ASSERT_EQ("", csv.Parse(output));
        ASSERT_EQ(3u, csv.Records().size());
        // Record 0 is the header and record 1 the UDP row, which is listed first, so the named TCP
        // row is record 2.
        EXPECT_EQ((std::vector<std::string>{c.processName, "TCP", "10.0.0.2", "1049", "10.0.0.5", "110", pid,
                                            "Established", ""}),
                  csv.Records()[2]);
    }
}

TEST_F(ConsoleProgramTest, EmptyTablesListNothingAndCsvOnlyItsHeader)
{
    // With no filter given, an empty listing is a success and not a missing match, and the CSV
    // keeps its header. Filters that select no row leave out even the header and end with another
    // exit code.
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
        // Help wins over the option before it, and asking for it is a success, so the usage goes
        // to the output and the errors stay empty.
        EXPECT_EQ(ConsoleProgram::kSucceeded, Run({"-t", help}));
        EXPECT_EQ(0u, output.rfind("Usage: QuorlCon ", 0)) << output;
        EXPECT_NE(std::string::npos, output.find("\r\n    ProcessName Type LocalIP LocalPort RemoteIP RemotePort PID State Services\r\n"));
        EXPECT_EQ("", errors);
    }
    // The counts run on over both forms of help, so 0 means that neither of them called a table
    // function.
    EXPECT_EQ(0, tables.extendedCalls + tables.plainCalls);
}

namespace {
// Arguments that must be refused and how the message about them must begin; the longer
// explanations are written out in full once for each kind.
struct BadForm {
    std::vector<const char*> arguments;
    std::string message;    // the errors' start
};

// Help does not excuse a bad argument, whether that stands before it (-x -?) or after it (:8o).
// Letters are not combined, so -tu is one unknown option. -s takes the next argument whatever it
// looks like, so -r is read as a column name there. Ports run from 1 to 65535. An IPv6 address
// needs eight groups or a :: that stands for some: 1:2:3:4:5:6:7 has seven, and 1:2:3:4:5:6:7::8
// has eight already. The zone 4294967296 is one more than 32 bits hold.
const BadForm kBadForms[] = {
    {{"-x"}, "QuorlCon: unknown option -x\r\n"},
    {{"-t", "/Q"}, "QuorlCon: unknown option /Q\r\n"},
    {{"-tu"}, "QuorlCon: unknown option -tu\r\n"},
    {{"--t"}, "QuorlCon: unknown option --t\r\n"},
    {{"-"}, "QuorlCon: unknown option -\r\n"},
    {{"/"}, "QuorlCon: unknown option /\r\n"},
    {{"-x", "-?"}, "QuorlCon: unknown option -x\r\n"},
    {{"-s"}, "QuorlCon: -s needs a column name\r\n"},
    {{"-r", "/S"}, "QuorlCon: /S needs a column name\r\n"},
    {{"-s", "port"}, "QuorlCon: no column is named port\r\n"},
    {{"-s", "Local Port"}, "QuorlCon: no column is named Local Port\r\n"},
    {{"-s", "-r"}, "QuorlCon: no column is named -r\r\n"},
    {{":"}, "QuorlCon: : is no port: write a colon and a number from 1 to 65535, as :443\r\n"},
    {{"-t", ":70000"}, "QuorlCon: :70000 is no port: "},
    {{":65536"}, "QuorlCon: :65536 is no port: "},
    {{":x"}, "QuorlCon: :x is no port: "},
    {{":0"}, "QuorlCon: :0 is no port: "},
    {{":-1"}, "QuorlCon: :-1 is no port: "},
    {{"80", ": 80"}, "QuorlCon: : 80 is no port: "},
    {{"4294967295"}, "QuorlCon: 4294967295 is too large for a process ID\r\n"},
    {{"99999999999999999999"}, "QuorlCon: 99999999999999999999 is too large for a process ID\r\n"},
    {{"-u", ""}, "QuorlCon: an empty argument names no process, ID or port\r\n"},
    {{":80", "-?", ":8o"}, "QuorlCon: :8o is no port: "},
    {{"-4", "-6"}, "QuorlCon: -4 and -6 exclude each other: give one of them, or neither for both families\r\n"},
    {{"/6", "-t", "/4"}, "QuorlCon: -4 and -6 exclude each other: "},
    {{"1:2"}, "QuorlCon: 1:2 is no port, address or file name: write a port as :443, an address as "
              "192.0.2.1 or 2001:db8::1, a file name without its folder\r\n"},
    {{"1::2::3"}, "QuorlCon: 1::2::3 is no port, address or file name: "},
    {{":::"}, "QuorlCon: ::: is no port, address or file name: "},
    {{"12345::1"}, "QuorlCon: 12345::1 is no port, address or file name: "},
    {{"2001:db8::g"}, "QuorlCon: 2001:db8::g is no port, address or file name: "},
    {{"1:2:3:4:5:6:7:8:9"}, "QuorlCon: 1:2:3:4:5:6:7:8:9 is no port, address or file name: "},
    {{"1:2:3:4:5:6:7::8"}, "QuorlCon: 1:2:3:4:5:6:7::8 is no port, address or file name: "},
    {{"1:2:3:4:5:6:7"}, "QuorlCon: 1:2:3:4:5:6:7 is no port, address or file name: "},
    {{"2001:db8::1:"}, "QuorlCon: 2001:db8::1: is no port, address or file name: "},
    {{"::1.2.3.256"}, "QuorlCon: ::1.2.3.256 is no port, address or file name: "},
    {{"::ffff:1.2.3"}, "QuorlCon: ::ffff:1.2.3 is no port, address or file name: "},
    {{"::1%"}, "QuorlCon: ::1% is no port, address or file name: "},
    {{"::ffff:1.2.3.256"}, "QuorlCon: ::ffff:1.2.3.256 is no port, address or file name: "},
    {{"1.2.3.256"}, "QuorlCon: 1.2.3.256 is no IPv4 address: write four numbers from 0 to 255 with dots between them "
                    "and no leading zeros, as 192.0.2.1\r\n"},
    {{"01.2.3.4"}, "QuorlCon: 01.2.3.4 is no IPv4 address: "},
    {{"1.2.3"}, "QuorlCon: 1.2.3 is no IPv4 address: "},
    {{"10..0.1"}, "QuorlCon: 10..0.1 is no IPv4 address: "},
    {{"2001:db8::1%3"}, "QuorlCon: 2001:db8::1%3 has a zone, which only a link-local address (fe80::/10) has: "
                        "write the address without its %zone\r\n"},
    {{"::1%1"}, "QuorlCon: ::1%1 has a zone, which only a link-local address (fe80::/10) has: "},
    {{"::ffff:10.0.0.1%2"}, "QuorlCon: ::ffff:10.0.0.1%2 has a zone, "},
    {{"   "}, "QuorlCon: an empty argument names no process, ID or port\r\n"},
    {{"-t", "\t "}, "QuorlCon: an empty argument names no process, ID or port\r\n"},
    {{"fe80::1%"}, "QuorlCon: fe80::1% is no port, address or file name: "},
    {{"fe80::1%x"}, "QuorlCon: fe80::1%x is no port, address or file name: "},
    {{"fe80::1%4294967296"}, "QuorlCon: fe80::1%4294967296 is no port, address or file name: "},
    {{"10.0.0.1:80"}, "QuorlCon: 10.0.0.1:80 is no port, address or file name: "},
    {{"C:\\Program Files\\Tools\\Web Server.exe"},
     "QuorlCon: C:\\Program Files\\Tools\\Web Server.exe is no port, address or file name: "},
};
}

// A refused command line writes nothing to the output, so a script that reads it never takes the
// usage for rows; the message and the usage both go to the errors.
TEST_F(ConsoleProgramTest, EachBadFormSaysWhatIsWrongAndTheUsageOnTheErrorsAndExits2)
{
    for (const BadForm& c : kBadForms) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ConsoleProgram::kUsageError, Run(c.arguments));
        EXPECT_EQ("", output);
        EXPECT_EQ(0u, errors.rfind(c.message, 0)) << errors;
        EXPECT_NE(std::string::npos, errors.find("Usage: QuorlCon "));
    }
    // Counted over all the cases: the arguments are checked to the end before any table is read.
    EXPECT_EQ(0, tables.extendedCalls + tables.plainCalls);
}

namespace {
// A way for the tables to be out of reach, by the functions bound, by what a fetch answers or by
// the library itself, and the exact errors for it.
struct UnreadCase {
    const char* name;
    int bindings;
    FakeFetch fetch;
    bool ipHelperLoaded;
    std::vector<const char*> arguments;
    std::string errors;
};

// No function was there to call, so there is no error code to add, unlike the message for a fetch
// that failed.
const char kTcpRefused[] = "QuorlCon: the TCP table could not be read: the system did not give it\r\n";
const char kUdpRefused[] = "QuorlCon: the UDP table could not be read: the system did not give it\r\n";

// What QuorlCon says of a table whose read failed with the code that the fakes answer a failing fetch with.
std::string Unsupported(const char* protocol)
{
    return "QuorlCon: the " + std::string(protocol) + " table could not be read: the system did not give it: " +
           ErrorText(ERROR_NOT_SUPPORTED) + " (error 50)\r\n";
}

// The failures are reported in the order TCP, TCPv6, UDP, UDPv6, and only for the tables the
// options ask for. Where no function or no library is there, one line for each protocol is enough
// and the IPv6 tables are not named. The -c case also shows that no header is written when nothing
// could be read.
const UnreadCase kUnreadCases[] = {
    {"every table fails, the IPv6 ones as any other on a system with IPv6", kExtended | kPlain, FakeFetch::kFails, true,
     {}, Unsupported("TCP") + Unsupported("TCPv6") + Unsupported("UDP") + Unsupported("UDPv6")},
    {"the XP owner tables fail and there are no plain ones", kAllocate, FakeFetch::kFails, true, {"-u"},
     Unsupported("UDP") + Unsupported("UDPv6")},
    {"no table function", 0, FakeFetch::kServes, true, {"-t"}, kTcpRefused},
    {"no table function, UDP asked for", 0, FakeFetch::kServes, true, {"-u"}, kUdpRefused},
    {"no IP Helper", kExtended | kPlain, FakeFetch::kServes, false, {"-c"},
     "QuorlCon: the TCP table could not be read: the IP Helper library (Iphlpapi.dll) is not available\r\n"
     "QuorlCon: the UDP table could not be read: the IP Helper library (Iphlpapi.dll) is not available\r\n"},
};
}

TEST_F(ConsoleProgramTest, TablesThatCannotBeReadAreNamedWithTheReasonAndWithNoTableReadNothingIsListedAndItExits1)
{
    for (const UnreadCase& c : kUnreadCases) {
        SCOPED_TRACE(c.name);
        // Run hands these three to the program when it starts, so each case sets all of them and
        // takes over nothing from the one before.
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
    // With 0 as its number the call picks an unused name and creates the file, which is why the
    // next call can open an existing one.
    GetTempFileNameA(folder, "qct", 0, path);
    // The handle has read access alone, so a write to it fails with access denied. The file is
    // deleted when this handle is closed, so the caller has to close it.
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// What QuorlCon says when its output refuses a write with the code.
std::string WriteFailure(DWORD code)
{
    return "QuorlCon: the output could not be written: " + ErrorText(code) + " (error " + std::to_string(code) + ")\r\n";
}

// An output that refuses every write, either a real file opened for reading or a handle that is
// none, and the system's code for it.
struct RefusedCase {
    std::vector<const char*> arguments;
    bool readOnlyFile;
    DWORD code;    // access denied for a read-only file, an invalid handle otherwise
};

// The usage is covered as well as the listing and the CSV: help that cannot be written is a failed
// output too, not a success.
const RefusedCase kRefusedCases[] = {
    {{}, true, ERROR_ACCESS_DENIED},
    {{"-c"}, true, ERROR_ACCESS_DENIED},
    {{"-u"}, false, ERROR_INVALID_HANDLE},
    {{"-?"}, true, ERROR_ACCESS_DENIED},
    {{"/?"}, false, ERROR_INVALID_HANDLE},
};
}

TEST_F(ConsoleProgramTest, AnOutputThatRefusesListingOrUsageEndsWithExit3AndTheSystemsErrorCode)
{
    for (const RefusedCase& c : kRefusedCases) {
        SCOPED_TRACE(c.code);
        // The invalid handle is not null, so Run passes it on to the program instead of falling
        // back to its own file.
        HANDLE refusing = c.readOnlyFile ? ReadOnlyFile() : INVALID_HANDLE_VALUE;
        // For the file this catches a failed open, which would otherwise pass the invalid handle
        // on and test the wrong error.
        ASSERT_NE(c.readOnlyFile ? INVALID_HANDLE_VALUE : nullptr, refusing);
        EXPECT_EQ(ConsoleProgram::kOutputFailed, Run(c.arguments, refusing));
        EXPECT_EQ(WriteFailure(c.code), errors);
        if (c.readOnlyFile)
            CloseHandle(refusing);
    }
}

namespace {
// The five rows, and two of this process, named by the fake module path: a listener on 8080 and, owned by 888, a
// connection to it from port 50000. The order without options: 53 500 135 1049 136 8080 50000.
class ConsoleFilterTest : public ConsoleProgramTest {
protected:
    // The base fills the five rows first, so these two come after them in the TCP table and last
    // in the listing.
    void SetUp() override
    {
        ConsoleProgramTest::SetUp();
        fake.modulePath = "C:\\Program Files\\Tools\\Web Server.exe";
        tables.tcp.push_back(Tcp(MIB_TCP_STATE_LISTEN, Octets(127, 0, 0, 1), 8080, Octets(0, 0, 0, 0), 0, self));
        tables.tcp.push_back(Tcp(MIB_TCP_STATE_ESTAB, Octets(127, 0, 0, 1), 50000, Octets(127, 0, 0, 1), 8080, 888));
    }
};

// A plain number is a process ID and one after a colon a port, so 0 selects the idle process's row
// and :8080 the listener as well as the connection to it. Several filters select the rows that
// match any of them, once each, and the order comes from the sort and not from the arguments: 888
// and :8080 select 1049, 50000 and 8080, which sorted by local port and reversed are 50000, 8080,
// 1049.
const FilterCase kFilterCases[] = {
    {"a process ID", {"888"}, {"1049", "50000"}},
    {"ID 0, the idle process", {"0"}, {"53"}},
    {"an ID with leading zeros", {"00888"}, {"1049", "50000"}},
    {"a local port", {":135"}, {"135"}},
    {"a remote port", {":110"}, {"1049"}},
    {"a port at either end", {":8080"}, {"8080", "50000"}},
    {"a file name without .exe, in another case", {"web server"}, {"8080"}},
    {"a file name with .exe, in another case", {"WEB SERVER.EXE"}, {"8080"}},
    {"a file name that has no extension", {"system"}, {"135"}},
    {"a file name while -p names owners by path", {"-p", "Web Server"}, {"8080"}},
    {"any of several filters", {"system", ":53", "888"}, {"53", "135", "1049", "50000"}},
    {"a row that two filters match, listed once", {":8080", "web server"}, {"8080", "50000"}},
    {"with -t", {"-t", "0", ":8080"}, {"8080", "50000"}},
    {"with -u", {"/U", "0", "system"}, {"53"}},
    {"with -r: TCP first", {"-r", "888", ":53"}, {"1049", "50000", "53"}},
    {"with -s and -r, filters before them", {"888", ":8080", "-s", "localport", "-r"}, {"50000", "8080", "1049"}},
};
}

TEST_F(ConsoleFilterTest, AnIdAPortOrAFileNameSelectsItsRowsAndFiltersCombineWithTheOptions)
{
    ExpectListings(kFilterCases);
}

TEST_F(ConsoleFilterTest, CsvListsTheHeaderAndTheSelectedRecordsOnly)
{
    // The filter compares the file name even though -p writes the full path, and it ignores case.
    ASSERT_EQ(ConsoleProgram::kSucceeded, Run({"-c", "-p", "web server.exe"}));
    EXPECT_EQ(kCsvHeader + std::string("\"C:\\Program Files\\Tools\\Web Server.exe\",TCP,127.0.0.1,8080,0.0.0.0,0,")
                  + std::to_string(self) + ",Listening,\r\n",
              output);
}

namespace {
const std::vector<const char*> kNoMatchCases[] = {
    {"77"},
    {":9"},
    {"nothing.exe"},
    {"web"},
    {"web server.ex"},
    {"Server.exe"},
    {"-u", "system"},
    {"-t", ":53"},
    {"-c", "extra"},
    {"4294967294"},
};
}

// No match is told by the exit code alone: it is no error, so nothing is written there either.
TEST_F(ConsoleFilterTest, FiltersThatSelectNoRowWriteNothingNotEvenTheCsvHeaderAndExit4)
{
    for (const std::vector<const char*>& arguments : kNoMatchCases) {
        SCOPED_TRACE(arguments.back());
        EXPECT_EQ(ConsoleProgram::kNoMatch, Run(arguments));
        EXPECT_EQ("", output);
        EXPECT_EQ("", errors);
    }
}

namespace {
// Arguments with two hyphens among them, the exit code and the local ports listed.
struct EndOfOptionsCase {
    const char* name;
    std::vector<const char*> arguments;
    int exitCode;
    std::vector<std::string> ports;
};

// The rows of a program named -x.exe: 1049 and 500; System's: 135.
const EndOfOptionsCase kEndOfOptionsCases[] = {
    {"a name that begins with -", {"--", "-x"}, ConsoleProgram::kSucceeded, {"500", "1049"}},
    {"with .exe, and / in place of -", {"--", "-X.EXE", "/p"}, ConsoleProgram::kSucceeded, {"500", "1049"}},
    {"options before it still count", {"-t", "--", "-x"}, ConsoleProgram::kSucceeded, {"1049"}},
    {"an option after it is a name", {"--", "-t"}, ConsoleProgram::kNoMatch, {}},
    {"a second -- is a name", {"--", "--"}, ConsoleProgram::kNoMatch, {}},
    {"nothing after it: every row", {"--"}, ConsoleProgram::kSucceeded, {"500", "135", "1049"}},
};
}

// The first -- ends the options and is dropped, so -t counts before it and is a name after it,
// where it matches nothing. In the second case /p is such a name too and -X.EXE alone selects the
// rows. With nothing after it there is no filter and all three rows are listed.
TEST_F(ConsoleProgramTest, AfterTwoHyphensEveryArgumentIsAFilterSoANameMayBeginWithAHyphen)
{
    tables.tcp = {Tcp(MIB_TCP_STATE_LISTEN, Octets(0, 0, 0, 0), 135, Octets(0, 0, 0, 0), 0, 4),
                  Tcp(MIB_TCP_STATE_ESTAB, Octets(10, 0, 0, 2), 1049, Octets(10, 0, 0, 5), 110, self)};
    tables.udp = {Udp(Octets(0, 0, 0, 0), 500, self)};
    fake.modulePath = "C:\\Tools\\-x.exe";
    for (const EndOfOptionsCase& c : kEndOfOptionsCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.exitCode, Run(c.arguments));
        EXPECT_EQ(c.ports, LocalPorts(output));
        EXPECT_EQ("", errors);
    }
    EXPECT_EQ(ConsoleProgram::kUsageError, Run({"-x"})) << "without it, the name reads as an option";
}

namespace {
// Which owner tables fail, whether the output refuses writes, and what the run must say, list and
// end with.
struct OwnersCase {
    const char* name;
    int bindings;
    // The table with owners fails while the plain one still serves, so the rows come without their
    // owners.
    bool tcpOwnersFail;
    bool udpOwnersFail;
    std::vector<const char*> arguments;
    bool outputRefused;
    int exitCode;
    std::string errors;
    std::vector<std::string> ports;
};

const char kTcpWithoutOwners[] = "QuorlCon: the TCP table was read without its owners\r\n";
const char kUdpWithoutOwners[] = "QuorlCon: the UDP table was read without its owners\r\n";

// A missing owner counts only for a table that was asked for, so -t succeeds while the UDP owner
// table fails. When several things go wrong, a failed output decides the exit code before missing
// owners, and missing owners before no match: without owners the filter system cannot find its
// row, so no match would say more than is known. The messages keep the order of events, the table
// first and the write after it.
const OwnersCase kOwnersCases[] = {
    {"the TCP owner table fails", kExtended | kPlain, true, false, {}, false, ConsoleProgram::kOwnersMissing,
     kTcpWithoutOwners, {"53", "500", "135", "1049", "136"}},
    {"the XP owner tables fail", kAllocate | kPlain, true, true, {"-u"}, false, ConsoleProgram::kOwnersMissing,
     kUdpWithoutOwners, {"53", "500"}},
    {"the UDP owner table fails, TCP asked for", kExtended | kPlain, false, true, {"-t"}, false,
     ConsoleProgram::kSucceeded, "", {"135", "1049", "136"}},
    {"a port still matches", kExtended | kPlain, true, false, {":135"}, false, ConsoleProgram::kOwnersMissing,
     kTcpWithoutOwners, {"135"}},
    {"owners missing go before no match", kExtended | kPlain, true, false, {"system"}, false,
     ConsoleProgram::kOwnersMissing, kTcpWithoutOwners, {}},
    {"an output that fails goes before owners missing", kPlain, false, false, {"-t"}, true,
     ConsoleProgram::kOutputFailed,
     std::string(kTcpWithoutOwners) + WriteFailure(ERROR_INVALID_HANDLE), {}},
};
}

TEST_F(ConsoleProgramTest, RowsReadWithoutTheirOwnersAreListedSaidToLackThemAndExit5)
{
    for (const OwnersCase& c : kOwnersCases) {
        SCOPED_TRACE(c.name);
        bindings = c.bindings;
        tables.tcpOwnersFail = c.tcpOwnersFail;
        tables.udpOwnersFail = c.udpOwnersFail;
        // A refused output leaves Run's own file empty, so the last case lists no ports although
        // its rows were read.
        EXPECT_EQ(c.exitCode, Run(c.arguments, c.outputRefused ? INVALID_HANDLE_VALUE : nullptr));
        EXPECT_EQ(c.errors, errors);
        EXPECT_EQ(c.ports, LocalPorts(output));
    }
}

namespace {
enum CsvTarget { kCsvFile, kCsvPipe };

// Where the CSV goes and the bytes of the name expected there.
struct CsvTargetCase {
    const char* name;
    CsvTarget target;
    std::string processName;
};

// The same letter in two code pages: E9 in 1252, the text code page, and 82 in 850, the console's.
const CsvTargetCase kCsvTargetCases[] = {
    {"a file keeps the ANSI text", kCsvFile, "Caf\xE9.exe"},
    {"a pipe gets the console's code page", kCsvPipe, "Caf\x82.exe"},
};
}

TEST_F(ConsoleProgramTest, ACsvInAFileKeepsAnAnsiNameWhereAPipeGetsItInTheConsolesCodePage)
{
    // The two code pages have to differ in the letter, or the file and the pipe would get the same
    // byte and the test could not tell them apart.
    textCodePage = 1252;
    outputCodePage = 850;
    fake.modulePath = u8"C:\\Tools\\Caf\u00E9.exe";
    tables.tcp = {Tcp(MIB_TCP_STATE_LISTEN, Octets(0, 0, 0, 0), 135, Octets(0, 0, 0, 0), 0, self)};
    for (const CsvTargetCase& c : kCsvTargetCases) {
        SCOPED_TRACE(c.name);
        HANDLE readEnd = nullptr;
        HANDLE writeEnd = nullptr;
        // Both cases make a pipe, so that the steps after the run are the same; the file's case
        // leaves it empty. Nobody reads while the program runs, so what it writes must fit into
        // the pipe's buffer, as this one record does.
        ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
        ASSERT_EQ(ConsoleProgram::kSucceeded, Run({"-c", "-t"}, c.target == kCsvPipe ? writeEnd : nullptr));
        std::string written = output;    // the file's, empty where the pipe took the listing
        // Adds what the pipe holds to the file's text, one of which is empty. The write end is
        // still open here, so the pipe does not report its end yet.
        ConsoleRun::Drain(readEnd, written);
        EXPECT_EQ(kCsvHeader + c.processName + ",TCP,0.0.0.0,135,0.0.0.0,0," + std::to_string(self) + ",Listening,\r\n",
                  written);
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
    }
}

namespace {
// Rows of both families, ports from 1 to 11 in the tables' order: IPv4 listeners and a connection; on IPv6 a listener
// of this process on :: alone (a dual-stack server), its connection from an IPv4 client, which IPv6 carries as
// ::ffff:10.0.0.5, and a link-local connection; a UDP endpoint of each family. The order without options (UDPv6, UDP,
// TCPv6, TCP, each table in its order) by local port: 10 11 9 5 5 7 8 1 2 3 4.
class ConsoleFamilyTest : public ConsoleProgramTest {
protected:
    // Replaces the five rows of the base, so that the ports 1 to 11 alone tell which row was
    // selected. Port 5 stands twice, for the listener and for the connection it took.
    void SetUp() override
    {
        ConsoleProgramTest::SetUp();
        tables.tcp = {
            Tcp(MIB_TCP_STATE_LISTEN, Octets(0, 0, 0, 0), 1, Octets(0, 0, 0, 0), 0, 4),
            Tcp(MIB_TCP_STATE_ESTAB, Octets(10, 0, 0, 2), 2, Octets(10, 0, 0, 5), 443, 888),
            Tcp(MIB_TCP_STATE_LISTEN, Octets(127, 0, 0, 1), 3, Octets(0, 0, 0, 0), 0, 4),
            Tcp(MIB_TCP_STATE_ESTAB, Octets(192, 0, 2, 1), 4, Octets(198, 51, 100, 7), 80, 888),
        };
        tables.tcp6 = {
            Tcp6Row(MIB_TCP_STATE_LISTEN, "::", 5, "::", 0, self),
            Tcp6Row(MIB_TCP_STATE_ESTAB, "::ffff:10.0.0.2", 5, "::ffff:10.0.0.5", 6, self),
            Tcp6Row(MIB_TCP_STATE_ESTAB, "fe80::1%12", 7, "fe80::2%12", 22, 888),
            Tcp6Row(MIB_TCP_STATE_ESTAB, "2001:db8::1", 8, "2001:db8:0:0:1:0:0:1", 443, 888),
        };
        tables.udp = {Udp(Octets(127, 0, 0, 1), 9, 0)};
        tables.udp6 = {Udp6Row("::1", 10, 0), Udp6Row("fe80::1%13", 11, 0)};
    }
};

const FilterCase kFamilyCases[] = {
    {"everything", {}, {"10", "11", "9", "5", "5", "7", "8", "1", "2", "3", "4"}},
    {"IPv4 only", {"-4"}, {"9", "1", "2", "3", "4"}},
    {"IPv6 only", {"/6"}, {"10", "11", "5", "5", "7", "8"}},
    {"IPv6 TCP only", {"-6", "-t"}, {"5", "5", "7", "8"}},
    {"a port at either end, either family", {":5"}, {"5", "5"}},
    {"a port that the IPv6 listener alone has", {":6"}, {"5"}},
    {"an IPv4 address, and the IPv4-mapped one IPv6 carries", {"10.0.0.5"}, {"5", "2"}},
    {"an IPv4-mapped address, and the IPv4 one", {"::ffff:10.0.0.5"}, {"5", "2"}},
    {"an IPv4-mapped address written in hexadecimal", {"::FFFF:a00:5"}, {"5", "2"}},
    {"an IPv4 address with -6: the IPv4-mapped rows", {"-6", "10.0.0.2"}, {"5"}},
    {"an IPv6 address not compressed", {"0:0:0:0:0:0:0:1"}, {"10"}},
    {"an IPv6 address compressed another way", {"0:0::1"}, {"10"}},
    {"the unspecified address: a UDP row has no remote end to have it", {"::"}, {"5"}},
    {"a link-local address in any zone", {"FE80::1"}, {"11", "7"}},
    {"a link-local address in its zone", {"fe80::1%12"}, {"7"}},
    {"a remote address with a dotted quad in it", {"2001:db8::1:0:0.0.0.1"}, {"8"}},
    {"both ends of one connection", {"fe80::2", "192.0.2.1"}, {"7", "4"}},
    {"the unspecified IPv4 address", {"-t", "0.0.0.0"}, {"1", "3"}},
    {"the unspecified IPv4 address: no UDP row, which has no remote end", {"0.0.0.0"}, {"1", "3"}},
};
}

TEST_F(ConsoleFamilyTest, FamilyOptionsAndAddressFiltersSelectTheirRowsOfEitherFamily)
{
    ExpectListings(kFamilyCases);
    // The listings above have counted their calls too, so the count starts again for this run.
    tables.extendedCalls = 0;
    EXPECT_EQ(ConsoleProgram::kSucceeded, Run({"-4"}));
    // Two tables, TCP and UDP, with two calls each make the 4; a read of the IPv6 tables that was
    // thrown away afterwards would show here.
    EXPECT_EQ(4, tables.extendedCalls) << "the IPv4 tables alone, with a size query and a fetch each";
}

TEST_F(ConsoleFamilyTest, AddressesThatNoRowHasSelectNothingAndExit4)
{
    const std::vector<const char*> kNoMatchCases[] = {
        {"fe80::1%14"}, {"fe80::3"}, {"10.0.0.9"}, {"-4", "::1"}, {"-4", "::ffff:10.0.0.9"}, {"-6", "192.0.2.1"},
    };
    for (const std::vector<const char*>& arguments : kNoMatchCases) {
        SCOPED_TRACE(arguments.back());
        EXPECT_EQ(ConsoleProgram::kNoMatch, Run(arguments));
        EXPECT_EQ("", output);
        EXPECT_EQ("", errors);
    }
}

// IPv4 before IPv6 in the address columns; TCP, TCPv6, UDP, UDPv6 in the type column; the lines as wide as the
// longest address, CSV with its columns.
TEST_F(ConsoleFamilyTest, RowsOfBothFamiliesSortAndLineUpAsTheWindowsCopy)
{
    struct Case {
        std::vector<const char*> arguments;
        std::vector<std::string> ports;
    };
    const Case cases[] = {
        {{"-s", "type"}, {"1", "2", "3", "4", "5", "5", "7", "8", "9", "10", "11"}},
        {{"-s", "localip"}, {"1", "2", "9", "3", "4", "5", "10", "5", "8", "7", "11"}},
        {{"-s", "remoteip", "-r"}, {"7", "8", "5", "10", "11", "5", "4", "2", "9", "1", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        EXPECT_EQ(ConsoleProgram::kSucceeded, Run(c.arguments));
        EXPECT_EQ(c.ports, LocalPorts(output));
    }
    ASSERT_EQ(ConsoleProgram::kSucceeded, Run({"-6", "-t", "-s", "localport"}));
    const std::string pid = std::to_string(self);
    // The expected lines have a process ID field of five characters. A longer ID would widen it on
    // every line, so the test stops here rather than fail on the spaces.
    ASSERT_LE(pid.size(), 5u);
    // Pads this process's ID to the field: 4321 gets one space.
    const std::string ownId = pid + std::string(5 - pid.size(), ' ');
    // The remote column is 17 characters wide, for 2001:db8::1:0:0:1, and each line is padded to
    // it. The two rows on port 5 tie and stay in table order; the owner 888 is in no process list,
    // so its name is blank.
    EXPECT_EQ("module.exe TCPv6 ::              5      ::                0      " + ownId + " Listening\r\n"
              "module.exe TCPv6 ::ffff:10.0.0.2 5      ::ffff:10.0.0.5   6      " + ownId + " Established\r\n"
              "           TCPv6 fe80::1%12      7      fe80::2%12        22     888   Established\r\n"
              "           TCPv6 2001:db8::1     8      2001:db8::1:0:0:1 443    888   Established\r\n",
              output);
    ASSERT_EQ(ConsoleProgram::kSucceeded, Run({"-c", "-u", "-6"}));
    // The rows have no remote end, so the CSV fills in the unspecified address of their own
    // family, ::, and port 0.
    EXPECT_EQ(kCsvHeader + std::string("\"System Idle Process\",UDPv6,::1,10,::,0,0,,\r\n"
                                       "\"System Idle Process\",UDPv6,fe80::1%13,11,::,0,0,,\r\n"),
              output);
}

namespace {
// What the system tells about IPv6 in two separate ways, by whether a socket can be made and by
// what the tables answer, and the outcome.
struct Ipv6ReadCase {
    const char* name;
    int bindings;
    NetTableSource::SocketFn socket;   // whether Winsock makes IPv6 sockets
    // The code that the fake IPv6 tables answer with; NO_ERROR serves their rows.
    DWORD ipv6;
    std::vector<const char*> arguments;
    int exitCode;
    std::string errors;
    std::vector<std::string> ports;
};

// What QuorlCon says of an IPv6 table whose reads fail with ERROR_GEN_FAILURE.
std::string GenFailure(const char* table)
{
    // The number in the message is the value of ERROR_GEN_FAILURE.
    return "QuorlCon: the " + std::string(table) + " table could not be read: the system did not give it: " +
           ErrorText(ERROR_GEN_FAILURE) + " (error 31)\r\n";
}

// The socket decides whether IPv6 is missing, not the code of the tables: ERROR_NOT_SUPPORTED is
// passed over without a word where no IPv6 socket can be made, and reported as a failure where one
// can. Unread IPv6 tables do not hold back the IPv4 rows, but they still set the exit code, and
// they do so before no match, since the rows that ::1 would select may be in them. With -4 they
// are not asked for, so their failure does not count.
const Ipv6ReadCase kIpv6ReadCases[] = {
    {"a system without IPv6: its rows missing, nothing said", kExtended | kPlain, SocketWithoutIpv6, NO_ERROR, {},
     ConsoleProgram::kSucceeded, "", {"9", "1", "2", "3", "4"}},
    {"a system without IPv6, IPv6 asked for", kAllocate | kPlain, SocketWithoutIpv6, ERROR_NOT_SUPPORTED, {"-6"},
     ConsoleProgram::kSucceeded, "", {}},
    {"IPv6 tables that fail: said, and the IPv4 rows written", kExtended | kPlain, socket, ERROR_GEN_FAILURE, {},
     ConsoleProgram::kTablesUnread, GenFailure("TCPv6") + GenFailure("UDPv6"), {"9", "1", "2", "3", "4"}},
    {"IPv6 tables that say the family is not supported, on a system with IPv6: said as any failure", kExtended | kPlain,
     socket, ERROR_NOT_SUPPORTED, {"-6"}, ConsoleProgram::kTablesUnread, Unsupported("TCPv6") + Unsupported("UDPv6"),
     {}},
    {"IPv6 tables that fail, a filter that only they could match", kExtended | kPlain, socket, ERROR_GEN_FAILURE,
     {"::1"}, ConsoleProgram::kTablesUnread, GenFailure("TCPv6") + GenFailure("UDPv6"), {}},
    {"IPv6 tables that fail, IPv4 alone asked for", kExtended | kPlain, socket, ERROR_GEN_FAILURE, {"-4"},
     ConsoleProgram::kSucceeded, "", {"9", "1", "2", "3", "4"}},
    {"IPv6 rows without their owners", kPlain, socket, NO_ERROR, {"-6", "-u"}, ConsoleProgram::kOwnersMissing,
     "QuorlCon: the UDPv6 table was read without its owners\r\n", {"10", "11"}},
};
}

TEST_F(ConsoleFamilyTest, IPv6TablesThatCannotBeReadAreSaidAsTheIpv4OnesCostNoIpv4RowAndASystemWithoutIpv6SaysNothing)
{
    for (const Ipv6ReadCase& c : kIpv6ReadCases) {
        SCOPED_TRACE(c.name);
        bindings = c.bindings;
        // Run passes this on, and the faked program puts it in place before the real start code
        // looks for IPv6.
        socketFn = c.socket;
        tables.ipv6 = c.ipv6;
        EXPECT_EQ(c.exitCode, Run(c.arguments));
        EXPECT_EQ(c.errors, errors);
        EXPECT_EQ(c.ports, LocalPorts(output));
    }
}
