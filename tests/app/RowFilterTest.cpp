// A name filter against owners' whole names: every character counts, case aside, whichever way the names are compared.
#include <gtest/gtest.h>
#include "app/RowFilter.h"
#include "res/resource.h"

namespace {
struct NameCase {
    const char* name;
    const char* filter;          // the argument, in UTF-8
    // Passed to Selects beside the record, whose own narrow name cannot hold these characters.
    const wchar_t* owner;        // the owner's whole name as the row shows it
    bool selects;
};

// The escapes spell the same characters in UTF-8 and UTF-16 whatever encoding the source is saved
// in. Between them the cases fix that case and a final .exe do not matter, while a lost accent, an
// extra character or a folder name does.
const NameCase kNameCases[] = {
    {"the name itself", u8"\u65E5\u672C", L"\u65E5\u672C.exe", true},
    {"other characters of the same length", u8"\u4E2D\u6587", L"\u65E5\u672C.exe", false},
    {"the stand-ins a code page writes for it", "??", L"\u65E5\u672C.exe", false},
    {"the name in capitals, with .EXE", u8"\u017B\u00D3\u0141W.EXE", L"\u017C\u00F3\u0142w.exe", true},
    {"letters without their marks, as a best fit writes them", "zolw", L"\u017C\u00F3\u0142w.exe", false},
    {"the full path's file name", u8"\u017C\u00F3\u0142w", L"C:\\Apps\\\u017C\u00F3\u0142w.exe", true},
    {"a folder of the path is no file name", "Apps", L"C:\\Apps\\\u017C\u00F3\u0142w.exe", false},
    {"a Greek name in another case", u8"\u03C9mega", L"\u03A9MEGA.exe", true},
    {"the name and more", u8"\u65E5\u672C\u672C", L"\u65E5\u672C.exe", false},
    {"an owner without a name", "x", L"", false},
};

ConnectionRecord OwnedRow()
{
    NetTableSource::TableEntry entry = {};
    entry.family = AF_INET;
    entry.localPort = 500;
    ConnectionRecord row = RecordOf(kProtocolUdp, entry);
    row.processId = 1234;
    lstrcpynA(row.processName, "??.exe", MAX_PATH);
    return row;
}
}

TEST(NameFilter, SelectsOnlyAnOwnerOfThatWholeNameInAnyCaseWithOrWithoutTheSystemsOrdinalComparison)
{
    RowFilter probe;
    // Without the function both passes below would take the upper-casing way, and the ordinal one
    // would go untested unnoticed.
    ASSERT_NE(nullptr, probe.compareStringOrdinal) << "the system has no CompareStringOrdinal";
    for (bool ordinal : {true, false}) {
        for (const NameCase& c : kNameCases) {
            SCOPED_TRACE(testing::Message() << c.name << (ordinal ? ", CompareStringOrdinal" : ", upper-cased"));
            RowFilter filter;
            ASSERT_EQ(0u, filter.Read(c.filter));
            // Clearing the pointer forces the other comparison. The filter is made anew for each
            // case, so this does not carry over to the next one.
            if (!ordinal)
                filter.compareStringOrdinal = nullptr;
            EXPECT_EQ(c.selects, filter.Selects(OwnedRow(), c.owner, nullptr));
        }
    }
}

namespace {
// The word "868" in the table below has to equal this process id.
const DWORD kRowOwner = 868;

// A UDP row of svchost on 127.0.0.1:500 and a TCP connection of chrome from 10.0.0.2:1049 to 192.0.2.7:443, and an IPv6
// row of chrome on fe80::1%12.
ConnectionRecord Row(int protocol, int family, const char* name, DWORD processId, WORD localPort, WORD remotePort)
{
    NetTableSource::TableEntry entry = {};
    entry.family = family;
    entry.localPort = localPort;
    entry.remotePort = remotePort;
    ConnectionRecord row = RecordOf(protocol, entry);
    row.processId = processId;
    lstrcpynA(row.processName, name, MAX_PATH);
    return row;
}

// The member initializers build the records first, with zeroed addresses; the constructor body
// then fills in the addresses that the words look for.
struct Rows {
    ConnectionRecord udp = Row(kProtocolUdp, AF_INET, "svchost.exe", kRowOwner, 500, 0);
    ConnectionRecord tcp = Row(kProtocolTcp, AF_INET, "chrome.exe", 4412, 1049, 443);
    ConnectionRecord tcp6 = Row(kProtocolTcp, AF_INET6, "chrome.exe", 4412, 50000, 443);
    Rows()
    {
        // Addresses are kept in network byte order: on a little-endian machine 0x0100007F lies in
        // memory as 7F 00 00 01.
        udp.localAddress.ipv4 = 0x0100007F;     // 127.0.0.1, its remote end written 0.0.0.0 0
        tcp.localAddress.ipv4 = 0x0200000A;     // 10.0.0.2
        tcp.remoteAddress.ipv4 = 0x070200C0;    // 192.0.2.7
        tcp6.localAddress.bytes[0] = 0xFE;
        tcp6.localAddress.bytes[1] = 0x80;
        tcp6.localAddress.bytes[15] = 1;
        // The zone is why "fe80::1%12" selects this row and "fe80::1%13" does not, while "fe80::1"
        // without a zone still does.
        tcp6.localScopeId = 12;
    }
};

// Handed over with the UDP row alone, so a service name can select no other row.
const std::vector<std::wstring> kHostedServices = {L"Dnscache", L"NlaSvc"};

// Which of the three rows a word selects, in either way of matching names, or the text id that calls it malformed.
struct WordCase {
    const char* word;
    RowFilter::NameMatch match;
    // The id Read must return, 0 for a well-formed word. When it is not 0, the three flags are not
    // looked at.
    UINT malformed;
    bool udp, tcp, tcp6;
};

const RowFilter::NameMatch kWhole = RowFilter::kWholeName;
const RowFilter::NameMatch kPart = RowFilter::kPartOfName;

const WordCase kWordCases[] = {
    {"868", kWhole, 0, true, false, false},
    {"86", kPart, 0, false, false, false},
    {":443", kPart, 0, false, true, true},
    {":500", kWhole, 0, true, false, false},
    {"10.0.0.2", kWhole, 0, false, true, false},
    {"::ffff:192.0.2.7", kPart, 0, false, true, false},
    {"0.0.0.0", kWhole, 0, false, false, false},
    {"127.0.0.1", kPart, 0, true, false, false},
    {"fe80::1", kPart, 0, false, false, true},
    {"fe80::1%12", kPart, 0, false, false, true},
    {"fe80::1%13", kPart, 0, false, false, false},
    {"chrome", kWhole, 0, false, true, true},
    {"CHROME.EXE", kWhole, 0, false, true, true},
    {"chr", kWhole, 0, false, false, false},
    {"chr", kPart, 0, false, true, true},
    {"ME.e", kPart, 0, false, true, true},
    {"dnscache", kWhole, 0, true, false, false},
    {"dnscache.exe", kWhole, 0, false, false, false},
    {"Dns", kWhole, 0, false, false, false},
    {"nlas", kPart, 0, true, false, false},
    {"svc", kPart, 0, true, false, false},
    {":70000", kPart, IDS_CONSOLE_BAD_PORT, false, false, false},
    {":", kPart, IDS_CONSOLE_BAD_PORT, false, false, false},
    {":::", kWhole, IDS_CONSOLE_BAD_ADDRESS, false, false, false},
    {"1.2.3.256", kPart, IDS_CONSOLE_BAD_IPV4, false, false, false},
    {"10.0", kPart, IDS_CONSOLE_BAD_IPV4, false, false, false},
    {"2001:db8::1%3", kPart, IDS_CONSOLE_ZONE_NOT_LINK_LOCAL, false, false, false},
    {" \t", kWhole, IDS_CONSOLE_EMPTY_FILTER, false, false, false},
    {"99999999999", kPart, IDS_CONSOLE_BAD_PROCESS_ID, false, false, false},
};
}

TEST(RowFilter, EachKindOfWordSelectsItsRowsAndAMalformedWordIsCalledSo)
{
    const Rows rows;
    for (const WordCase& c : kWordCases) {
        SCOPED_TRACE(testing::Message() << '"' << c.word << '"' << (c.match == kPart ? " as part of a name" : ""));
        RowFilter filter(c.match);
        ASSERT_EQ(c.malformed, filter.Read(c.word));
        // Selects is asked only after Read has accepted the word.
        if (c.malformed)
            continue;
        EXPECT_EQ(c.udp, filter.Selects(rows.udp, L"svchost.exe", &kHostedServices));
        // The owner is a full path here and a bare file name for the IPv6 row; the chrome words
        // expect the same answer for both.
        EXPECT_EQ(c.tcp, filter.Selects(rows.tcp, L"C:\\Program Files\\Google\\chrome.exe", nullptr));
        EXPECT_EQ(c.tcp6, filter.Selects(rows.tcp6, L"chrome.exe", nullptr));
    }
}
