// QuorlCon's rows over fake tables: addresses sorted IPv4 first, then as numbers and zones, and the PID field as wide
// as its longest ID.
#include "console/ConsoleFixture.h"
#include "AddressPairs.h"
#include "CsvRecords.h"
#include "e2e/ClipboardListing.h"

namespace {
const WORD kFirstPort = 1001;
const WORD kSecondPort = 1002;

// A listener on 0.0.0.0 at the port, owned by the process.
MIB_TCPROW_OWNER_PID Listener(WORD port, DWORD owner)
{
    return {MIB_TCP_STATE_LISTEN, 0, htons(port), 0, 0, owner};
}

// The CSV records' cells of one column, the header's title left out.
std::vector<std::string> CsvColumn(const std::string& text, size_t column)
{
    CsvRecords csv;
    EXPECT_EQ("", csv.Parse(text));
    std::vector<std::string> cells;
    for (size_t record = 1; record < csv.Records().size(); ++record)
        cells.push_back(csv.Records()[record].at(column));
    return cells;
}

using ConsoleRowOrderTest = ConsoleFixture;

// Listeners at the first and the second port whose address at one end is each of the pair's, in its family's table,
// the higher address first; the other end is 0.0.0.0 or ::.
void ServeAddressPair(FakeTables& tables, const AddressPair& pair, bool local)
{
    tables.tcp.clear();
    tables.tcp6.clear();
    const char* addresses[] = {pair.higher, pair.lower};
    for (int row = 0; row < 2; ++row) {
        const WORD port = row ? kSecondPort : kFirstPort;
        const char* text = addresses[row];
        if (ReadAddress(text).family == AF_INET) {
            tables.tcp.push_back(Listener(port, 4));
            (local ? tables.tcp.back().dwLocalAddr : tables.tcp.back().dwRemoteAddr) = DottedQuad(text);
        } else {
            tables.tcp6.push_back(Tcp6Row(MIB_TCP_STATE_LISTEN, local ? text : "::", port, local ? "::" : text, 0, 4));
        }
    }
}
}

// Tied rows keep the first order, that of the type column descending (TCPv6 before TCP), then the tables' order.
TEST_F(ConsoleRowOrderTest, AddressColumnsSortIpv4FirstThenAsNumbersAndTiedRowsKeepTheFirstOrder)
{
    struct AddressColumn {
        const char* name;
        size_t column;
        bool local;
    };
    static const AddressColumn kColumns[] = {{"localip", 2, true}, {"remoteip", 4, false}};
    for (const AddressColumn& column : kColumns) {
        for (const AddressPair& pair : kAddressPairs) {
            SCOPED_TRACE(testing::Message() << pair.name << ", " << column.name);
            ServeAddressPair(tables, pair, column.local);
            const bool tie = std::string(pair.lower) == pair.higher;
            const std::vector<std::string> firstOrder = {std::to_string(kFirstPort), std::to_string(kSecondPort)};
            const std::vector<std::string> swapped = {firstOrder[1], firstOrder[0]};
            ASSERT_EQ(ConsoleProgram::kSucceeded, Run({"-c", "-s", column.name}));
            EXPECT_EQ((std::vector<std::string>{pair.lower, pair.higher}), CsvColumn(output, column.column));
            EXPECT_EQ(tie ? firstOrder : swapped, CsvColumn(output, 3)) << "ascending";
            ASSERT_EQ(ConsoleProgram::kSucceeded, Run({"-c", "-s", column.name, "-r"}));
            EXPECT_EQ((std::vector<std::string>{pair.higher, pair.lower}), CsvColumn(output, column.column));
            EXPECT_EQ(firstOrder, CsvColumn(output, 3)) << "descending";
        }
    }
}

TEST_F(ConsoleRowOrderTest, ThePidFieldOfEveryLineIsAsWideAsTheLongestIdSoTheStatesLineUp)
{
    struct WidthCase {
        const char* name;
        std::vector<DWORD> owners;
        size_t idWidth;
    };
    static const WidthCase kCases[] = {
        {"IDs of five digits or fewer keep the field at five", {4, 99999, 0}, 5},
        {"a six-digit ID widens every line's field", {4, 123456, 0}, 6},
        {"a ten-digit ID widens it to ten", {4, 4294967294u, 123456}, 10},
        {"a row without owner reads a dash in the widened field", {0xFFFFFFFF, 123456}, 6},
    };
    for (const WidthCase& c : kCases) {
        SCOPED_TRACE(c.name);
        tables.tcp.clear();
        for (size_t k = 0; k < c.owners.size(); ++k)
            tables.tcp.push_back(Listener(static_cast<WORD>(kFirstPort + k), c.owners[k]));
        ASSERT_EQ(ConsoleProgram::kSucceeded, Run({}));
        ClipboardListing listing;
        ASSERT_EQ("", listing.Parse(output)) << "every line laid out at the same widths";
        EXPECT_EQ(c.idWidth, listing.IdWidth());
        ASSERT_EQ(c.owners.size(), listing.Lines().size());
        std::vector<size_t> stateOffsets;
        for (size_t start = 0; start < output.size(); start = output.find('\n', start) + 1)
            stateOffsets.push_back(output.find("Listening", start) - start);
        EXPECT_EQ(std::vector<size_t>(c.owners.size(), stateOffsets.front()), stateOffsets);
    }
}
