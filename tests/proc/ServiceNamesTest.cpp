// The services read: each hosting process's names sorted and joined, a buffer grown as the manager asks, a failed read
// leaving every process without services.
#include <gtest/gtest.h>
#include "FakeServiceManager.h"
#include <string>

namespace {
// Reads services from a faked service manager. A test fills fakeServices, calls Read, and then
// asks for one process's services, with Of as a sorted list or with Text as one joined text. The
// fake also records what it was asked, which lets the tests check rights, buffer sizes and closed
// handles.
class ServiceNamesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The fake's state is shared by all tests, so services and counts of an earlier test must
        // go first.
        fakeServices = FakeServiceManager();
        InstallFakeServiceManager(names);
    }

    ServiceNames names;
};

const DWORD kHost = 868;
const DWORD kOwnHost = 1200;
const DWORD kNoHost = 4412;
}

TEST_F(ServiceNamesTest, EachHostingProcessHasItsShortNamesSortedAndJoinedAndOtherProcessesNone)
{
    // The names of kHost come unsorted and with another process between them. A sort that minds
    // case would put "bits" last, after "NlaSvc".
    fakeServices.services = {{kHost, L"NlaSvc"}, {kOwnHost, L"Spooler"}, {kHost, L"Dnscache"}, {kHost, L"bits"}};
    ASSERT_EQ(1, names.Read());
    ASSERT_NE(nullptr, names.Of(kHost));
    EXPECT_EQ((std::vector<std::wstring>{L"bits", L"Dnscache", L"NlaSvc"}), *names.Of(kHost)) << "in any case";
    EXPECT_STREQ("bits, Dnscache, NlaSvc", names.Text(kHost));
    EXPECT_STREQ("Spooler", names.Text(kOwnHost));
    // A process without services gives null from Of but an empty text from Text, so only the
    // answer of Of needs a null check.
    EXPECT_EQ(nullptr, names.Of(kNoHost));
    EXPECT_STREQ("", names.Text(kNoHost));
    EXPECT_EQ(static_cast<DWORD>(SC_MANAGER_ENUMERATE_SERVICE), fakeServices.accessAsked) << "what a standard user has";
    EXPECT_EQ(static_cast<DWORD>(SC_ENUM_PROCESS_INFO), fakeServices.levelAsked);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_WIN32), fakeServices.typesAsked);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_ACTIVE), fakeServices.statesAsked);
    EXPECT_EQ(1, fakeServices.closed);
}

TEST_F(ServiceNamesTest, AListLargerThanTheFirstBufferIsReadWholeInABufferGrownByWhatTheManagerSaysItNeeds)
{
    std::vector<std::wstring> many;
    // The numbers 1000 to 1599 all have four digits, so the order of creation is also the sorted
    // order and the list can be compared as it stands.
    for (int service = 0; service < 600; ++service)
        many.push_back(L"Service" + std::to_wstring(1000 + service));
    for (const std::wstring& name : many)
        fakeServices.services.push_back({kHost, name.c_str()});
    ASSERT_EQ(1, names.Read());
    ASSERT_EQ(2u, fakeServices.sizesGiven.size()) << "one call found the buffer too small, the next one large enough";
    EXPECT_EQ(static_cast<DWORD>(ServiceNames::kInitialBuffer), fakeServices.sizesGiven[0]);
    ASSERT_NE(nullptr, names.Of(kHost));
    EXPECT_EQ(many, *names.Of(kHost));
}

TEST_F(ServiceNamesTest, AFailedReadLeavesEveryProcessWithoutServicesAndClosesWhatItOpened)
{
    struct FailureCase {
        const char* name;
        bool opens;
        DWORD failure;
    };
    const FailureCase cases[] = {
        {"the manager refused", false, NO_ERROR},
        {"the list refused", true, ERROR_ACCESS_DENIED},
        {"the list unreadable", true, ERROR_INVALID_PARAMETER},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        fakeServices = FakeServiceManager();
        fakeServices.services = {{kHost, L"Dnscache"}};
        // A read that succeeds comes first, so that the failing one has services to drop.
        ASSERT_EQ(1, names.Read());
        fakeServices.opens = c.opens;
        fakeServices.failure = c.failure;
        EXPECT_EQ(0, names.Read());
        EXPECT_EQ(nullptr, names.Of(kHost)) << "the last read's services are gone";
        EXPECT_STREQ("", names.Text(kHost));
        // Both counts span the two reads. They are compared with each other because a refused
        // manager leaves nothing to close the second time.
        EXPECT_EQ(fakeServices.opened, fakeServices.closed);
    }
}
