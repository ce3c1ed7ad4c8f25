// Starting and stopping: binding from the real library, a repeated start, a start that Winsock refuses.
#include "FakeIpHelper.h"
#include "SystemLibraryProbe.h"
#include "net/ErrorText.h"
#include "net/NetTableSource.h"
#include <gtest/gtest.h>
#include <string>

namespace {
// Every entry point with the name it is bound by.
struct EntryPointField {
    const char* name;
    // Takes the entry point out of a source. The fields differ in type, so a single pointer to
    // member could not stand for them all.
    void* (*read)(const NetTableSource& source);
};

// Turns a function pointer of any signature into a void*, so that entry points of different types
// fit one table and can be compared with nullptr or with what GetProcAddress returns.
template <class Function>
void* Address(Function function)
{
    return reinterpret_cast<void*>(function);
}

// The names must be spelled exactly as the library exports them, because GetProcAddress tells
// upper from lower case.
const EntryPointField kEntryPoints[] = {
    {"GetAdaptersInfo", [](const NetTableSource& s) { return Address(s.getAdaptersInfo); }},
    {"GetTcpTable", [](const NetTableSource& s) { return Address(s.getTcpTable); }},
    {"GetUdpTable", [](const NetTableSource& s) { return Address(s.getUdpTable); }},
    {"SetTcpEntry", [](const NetTableSource& s) { return Address(s.setTcpEntry); }},
    {"AllocateAndGetTcpExTableFromStack",
     [](const NetTableSource& s) { return Address(s.allocateAndGetTcpExTableFromStack); }},
    {"AllocateAndGetUdpExTableFromStack",
     [](const NetTableSource& s) { return Address(s.allocateAndGetUdpExTableFromStack); }},
    {"GetExtendedTcpTable", [](const NetTableSource& s) { return Address(s.getExtendedTcpTable); }},
    {"GetExtendedUdpTable", [](const NetTableSource& s) { return Address(s.getExtendedUdpTable); }},
    {"GetTcp6Table", [](const NetTableSource& s) { return Address(s.getTcp6Table); }},
    {"GetUdp6Table", [](const NetTableSource& s) { return Address(s.getUdp6Table); }},
};

// Whether this process holds a Winsock reference: a socket opens only then.
bool WinsockIsUp()
{
    SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    // Only WSANOTINITIALISED means that Winsock is down. A socket refused for another reason, such
    // as a lack of buffers, still shows that it was started.
    if (probe == INVALID_SOCKET)
        return WSAGetLastError() != WSANOTINITIALISED;
    closesocket(probe);
    return true;
}

// Checks the state that both Stop and a refused Start must leave. The checks do not end the test,
// so every field still bound is reported, each entry point by its name.
void ExpectNothingBound(const NetTableSource& source)
{
    EXPECT_EQ(nullptr, source.ipHlpApi);
    EXPECT_EQ(0, source.winsockStarted);
    for (const EntryPointField& field : kEntryPoints)
        EXPECT_EQ(nullptr, field.read(source)) << field.name;
}
}

TEST(NetTableStart, SecondStartUndoesTheFirstAndRebinds)
{
    // The last check can show a leaked reference only if the process held none to begin with.
    ASSERT_FALSE(WinsockIsUp());
    {
        NetTableSource source;
        ASSERT_EQ(1, source.Start(2, 0));
        FakeTables tables;
        // With the fakes in place the second Start has to fetch the pointers anew; pointers it
        // merely left alone would still lead to the fakes.
        BindFakes(&source, &tables, kPlain | kExtended | kAllocate | kSetEntry);
        // Winsock counts successful startups and wants one WSACleanup for each. The second Start
        // must therefore give back the first reference, or the single Stop below leaves one over.
        ASSERT_EQ(1, source.Start(2, 0));
        HMODULE library = GetModuleHandleA("Iphlpapi.dll");
        ASSERT_NE(nullptr, library);
        EXPECT_EQ(library, source.ipHlpApi);
        EXPECT_EQ(1, source.winsockStarted);
        // Where this Windows does not export a name, GetProcAddress gives null, and the field must
        // then be null too.
        for (const EntryPointField& field : kEntryPoints)
            EXPECT_EQ(Address(GetProcAddress(library, field.name)), field.read(source)) << field.name;
        source.Stop();
        ExpectNothingBound(source);
    }
    EXPECT_FALSE(WinsockIsUp()) << "a repeated Start left a Winsock reference behind";
}

TEST(NetTableStart, RefusedStartExplainsItselfAndLeavesNothingToRelease)
{
    WSADATA data;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));  // another Winsock user of the process
    {
        NetTableSource source;
        // Winsock has no version 0.0, so WSAStartup refuses it with WSAVERNOTSUPPORTED on any
        // machine.
        EXPECT_EQ(0, source.Start(0, 0));
        EXPECT_EQ(WSAVERNOTSUPPORTED, source.lastError);
        std::string expected = "Unable to start network services\r\n\r\nError " + std::to_string(WSAVERNOTSUPPORTED) +
                               "\r\n" + ErrorText(WSAVERNOTSUPPORTED);
        EXPECT_EQ(expected, source.errorText);
        ExpectNothingBound(source);
        // With nothing bound, each enumeration must answer 0 instead of calling through a null
        // pointer.
        EXPECT_EQ(0, source.EnumTcp() + source.EnumTcpEx() + source.EnumUdp() + source.EnumUdpEx() + source.EnumTcp6() +
                         source.EnumTcp6Ex() + source.EnumUdp6() + source.EnumUdp6Ex());
        EXPECT_EQ(NetTableSource::kTableUnread, source.CloseTcpConnection(0, 0, 0, 0, 0));
        // This Stop has no reference to give back. A WSACleanup here would use up the one taken at
        // the top of the test, and the probe after the block would find Winsock down.
        source.Stop();
        ExpectNothingBound(source);
        EXPECT_EQ(WSAVERNOTSUPPORTED, source.lastError);
    }
    EXPECT_TRUE(WinsockIsUp()) << "Stop after a refused Start cleaned up someone else's Winsock";
    // Gives back the test's own reference, since the test of a repeated start needs a process that
    // holds none.
    WSACleanup();
}

TEST(NetTableStart, RecordedErrorCarriesTheWordsOfItsCode)
{
    struct Case {
        const char* name;
        std::string context;
        DWORD code;
    };
    const Case cases[] = {
        {"a code with a system text", "Unable to start network services", ERROR_FILE_NOT_FOUND},
        {"a code without one", "Unable to start network services", ERROR_MR_MID_NOT_FOUND},
        {"long text is cut to 511 characters", std::string(600, 'x'), ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetTableSource source;
        // RecordStartError is given only the context; the code reaches it as the thread's last
        // Winsock error, so nothing that could change that error may come between.
        WSASetLastError(c.code);
        EXPECT_EQ(0, source.RecordStartError(c.context.c_str()));
        EXPECT_EQ(static_cast<int>(c.code), source.lastError);
        std::string full = c.context + "\r\n\r\nError " + std::to_string(c.code) + "\r\n" + ErrorText(c.code);
        // The limit applies to the whole text, not to the context alone: after 600 times 'x' the
        // first 511 characters are all 'x', and neither the code nor its words remain. A shorter
        // text passes substr unchanged.
        EXPECT_EQ(full.substr(0, 511), source.errorText);
        ExpectNothingBound(source);
    }
}

// IP Helper comes from the system directory, also when a file of its name lies beside the program, where a load by
// bare name would find it first.
TEST(NetTableStart, BindsTheSystemsIpHelperNotAFileOfItsNameBesideTheProgram)
{
    const std::string stray = SystemLibraryProbe::StrayFile("Iphlpapi.dll");
    ASSERT_TRUE(SystemLibraryProbe::SameFile(stray, SystemLibraryProbe::LoadedFile("Iphlpapi.dll")))
        << "a load by bare name does not take " << stray << ", so nothing here could tell";
    const std::string bound = SystemLibraryProbe::LoadedFile("net");
    EXPECT_TRUE(SystemLibraryProbe::SameFile(SystemLibraryProbe::SystemFile("Iphlpapi.dll"), bound)) << bound;
}
