// FakeIpHelper: fake IP Helper table functions serving a fixture's rows, put into a source's entry points.
#pragma once
#include "AddressPairs.h"
#include "net/NetTableSource.h"
#include <array>
#include <vector>

// How the fake table calls answer.
enum class FakeFetch { kServes, kFails, kGrows };

// The rows the fakes serve and what they were asked.
struct FakeTables {
    std::vector<MIB_TCPROW_OWNER_PID> tcp;
    std::vector<MIB_UDPROW_OWNER_PID> udp;
    std::vector<MIB_TCP6ROW_OWNER_PID> tcp6;
    std::vector<MIB_UDP6ROW_OWNER_PID> udp6;
    FakeFetch fetch = FakeFetch::kServes;           // how the calls of every table answer, IPv6 where ipv6 says not
    bool tcpOwnersFail = false;                     // the TCP owner tables' calls fail while the plain ones serve
    bool udpOwnersFail = false;                     // the same for UDP
    DWORD ownersFailure = ERROR_NOT_SUPPORTED;      // what the failing owner tables answer
    DWORD ipv6 = NO_ERROR;                          // what every IPv6 table call answers, where not NO_ERROR:
                                                    // ERROR_NOT_SUPPORTED as on a system without IPv6
    bool xpWithoutIpv6 = false;                     // the XP owner tables answer ERROR_NOT_SUPPORTED for IPv6
    int growths = -1;                               // answers of "too small" after which a growing table grows;
                                                    // -1: every one
    int growthRows = 1;                             // rows of each kind a growth adds
    bool growthDoubles = false;                     // each growth adds twice as many rows as the one before
    int sizeQueries = 0;                            // table calls without a buffer
    int fetches = 0;                                // table calls with a buffer
    const MIB_TCPROW_OWNER_PID* refused = nullptr;  // the TCP row whose deletion SetTcpEntry refuses
    DWORD refusal = ERROR_ACCESS_DENIED;            // with this code
    std::vector<MIB_TCPROW> deleteRequests;         // rows passed to SetTcpEntry, in order
    int plainCalls = 0;
    int extendedCalls = 0;
    int allocateCalls = 0;
};

// Which fakes go into the entry points; the others are nulled.
enum FakeBinding { kPlain = 1, kExtended = 2, kAllocate = 4, kSetEntry = 8 };

void BindFakes(NetTableSource* source, FakeTables* tables, int bindings);

// Winsock's socket call on a system without IPv6: a socket of that family is refused with WSAEAFNOSUPPORT.
SOCKET WSAAPI SocketWithoutIpv6(int family, int type, int protocol);

// The five fields of a plain TCP row, for comparisons that print well.
std::array<DWORD, 5> Fields(const MIB_TCPROW& row);
std::array<DWORD, 5> Fields(const MIB_TCPROW_OWNER_PID& row, DWORD state);
