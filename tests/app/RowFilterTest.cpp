// A name filter against owners' whole names: every character counts, case aside, whichever way the names are compared.
#include <gtest/gtest.h>
#include "app/RowFilter.h"

namespace {
struct NameCase {
    const char* name;
    const char* filter;          // the argument, in UTF-8
    const wchar_t* owner;        // the owner's whole name as the row shows it
    bool selects;
};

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
    ASSERT_NE(nullptr, probe.compareStringOrdinal) << "the system has no CompareStringOrdinal";
    for (bool ordinal : {true, false}) {
        for (const NameCase& c : kNameCases) {
            SCOPED_TRACE(testing::Message() << c.name << (ordinal ? ", CompareStringOrdinal" : ", upper-cased"));
            RowFilter filter;
            ASSERT_EQ(0u, filter.Read(c.filter));
            if (!ordinal)
                filter.compareStringOrdinal = nullptr;
            EXPECT_EQ(c.selects, filter.Selects(OwnedRow(), c.owner, nullptr));
        }
    }
}
