// EndpointsChild: for each family a loopback TCP listener, established pair and UDP socket, each used for I/O once (so
// the system names this process as their owner), an IPv6 listener on ::, and as many more used IPv4 UDP sockets as
// asked; reports ports, then adds an IPv4 listener per input line or only holds them. It can let every other program
// end it but not read it.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <aclapi.h>
#include <cstdlib>

namespace {
const int kMaxExtraDatagrams = 512;
const int kMaxSockets = 16 + kMaxExtraDatagrams;
// How long a helper serves its input at most, should its test never close it: as long as CTest gives a suite, so that
// no test outlives the helpers it started (it closes their input when it ends, and they end with it).
const DWORD kLifetime = 2700000;
const DWORD kHoldTime = 3600000;
const DWORD kPollInterval = 50;

// Every socket the helper holds open, closed together at the end.
struct SocketSet {
    SOCKET sockets[kMaxSockets];
    int count;
};

SOCKET Keep(SocketSet& set, SOCKET socket)
{
    if (socket != INVALID_SOCKET && set.count < kMaxSockets)
        set.sockets[set.count++] = socket;
    return socket;
}

void CloseAll(SocketSet& set)
{
    while (set.count > 0)
        closesocket(set.sockets[--set.count]);
}

// The loopback (127.0.0.1 or ::1) or the unspecified address (0.0.0.0 or ::) of the family at the port.
sockaddr_storage Address(int family, bool loopback, unsigned short port)
{
    sockaddr_storage address = {};
    if (family == AF_INET6) {
        sockaddr_in6& ipv6 = reinterpret_cast<sockaddr_in6&>(address);
        ipv6.sin6_family = AF_INET6;
        ipv6.sin6_addr = loopback ? in6addr_loopback : in6addr_any;
        ipv6.sin6_port = htons(port);
    } else {
        sockaddr_in& ipv4 = reinterpret_cast<sockaddr_in&>(address);
        ipv4.sin_family = AF_INET;
        ipv4.sin_addr.s_addr = htonl(loopback ? INADDR_LOOPBACK : INADDR_ANY);
        ipv4.sin_port = htons(port);
    }
    return address;
}

int AddressLength(int family)
{
    return family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

// The local port of a bound socket, 0 when it has none.
unsigned short LocalPort(SOCKET socket)
{
    sockaddr_storage address = {};
    int length = sizeof(address);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                               : reinterpret_cast<sockaddr_in&>(address).sin_port);
}

// A socket of the family and type bound to the loopback or the unspecified address at a port the system picks, kept
// in the set; answers the port or 0.
unsigned short OpenBound(SocketSet& set, int family, bool loopback, int type, SOCKET* opened)
{
    *opened = Keep(set, socket(family, type, 0));
    sockaddr_storage address = Address(family, loopback, 0);
    if (*opened == INVALID_SOCKET || bind(*opened, reinterpret_cast<sockaddr*>(&address), AddressLength(family)) != 0)
        return 0;
    return LocalPort(*opened);
}

unsigned short OpenListener(SocketSet& set, int family, bool loopback, SOCKET* listener)
{
    unsigned short port = OpenBound(set, family, loopback, SOCK_STREAM, listener);
    return port && listen(*listener, 4) == 0 ? port : 0;
}

// Sends one byte from one connected socket and receives it on the other; answers whether it arrived.
bool Exchange(SOCKET from, SOCKET to)
{
    char byte = 'q';
    return send(from, &byte, 1, 0) == 1 && recv(to, &byte, 1, 0) == 1;
}

// Sends one datagram from a bound UDP socket to itself on the loopback and receives it; answers whether it arrived.
bool EchoToSelf(SOCKET datagram, int family, unsigned short port)
{
    sockaddr_storage self = Address(family, true, port);
    char byte = 'q';
    return sendto(datagram, &byte, 1, 0, reinterpret_cast<sockaddr*>(&self), AddressLength(family)) == 1
        && recv(datagram, &byte, 1, 0) == 1;
}

void Report(const char* text)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, lstrlenA(text), &written, nullptr);
}

// The ports of one family's endpoints; all 0 where the family's sockets could not be made.
struct FamilyPorts {
    unsigned short listener;
    unsigned short client;
    unsigned short udp;
};

// Loopback listener, client end connected to it, accepted server end and UDP socket of the family, each connected
// end and the UDP socket used once; answers their ports, all 0 on failure.
FamilyPorts OpenEndpoints(SocketSet& set, int family)
{
    SOCKET listener;
    SOCKET datagram;
    FamilyPorts ports = {};
    ports.listener = OpenListener(set, family, true, &listener);
    ports.udp = OpenBound(set, family, true, SOCK_DGRAM, &datagram);
    SOCKET client = Keep(set, socket(family, SOCK_STREAM, 0));
    sockaddr_storage server = Address(family, true, ports.listener);
    if (!ports.listener || !ports.udp || client == INVALID_SOCKET
        || connect(client, reinterpret_cast<sockaddr*>(&server), AddressLength(family)) != 0)
        return FamilyPorts();
    SOCKET accepted = Keep(set, accept(listener, nullptr, nullptr));
    if (accepted == INVALID_SOCKET || !Exchange(client, accepted) || !Exchange(accepted, client)
        || !EchoToSelf(datagram, family, ports.udp))
        return FamilyPorts();
    ports.client = LocalPort(client);
    return ports;
}

// Opens the endpoints of both families and an IPv6 listener on :: and reports "listener client udp" of IPv4, the same
// of IPv6 and the port of the listener on ::, IPv6 ports 0 where this system has no IPv6; 0 when IPv4 failed.
int OpenAndReport(SocketSet& set)
{
    const FamilyPorts ipv4 = OpenEndpoints(set, AF_INET);
    if (!ipv4.client)
        return 0;
    const FamilyPorts ipv6 = OpenEndpoints(set, AF_INET6);
    SOCKET anyListener;
    const unsigned short anyPort = OpenListener(set, AF_INET6, false, &anyListener);
    char text[96];
    wsprintfA(text, "%u %u %u %u %u %u %u\n", ipv4.listener, ipv4.client, ipv4.udp, ipv6.listener, ipv6.client,
              ipv6.udp, anyPort);
    Report(text);
    return 1;
}

// Opens more UDP sockets, each used once, up to the set's room; answers whether every one came up.
bool OpenUsedDatagrams(SocketSet& set, int count)
{
    for (int opened = 0; opened < count && opened < kMaxExtraDatagrams; ++opened) {
        SOCKET datagram;
        unsigned short port = OpenBound(set, AF_INET, true, SOCK_DGRAM, &datagram);
        if (!port || !EchoToSelf(datagram, AF_INET, port))
            return false;
    }
    return true;
}

void ReportNewListener(SocketSet& set)
{
    SOCKET listener;
    char text[16];
    wsprintfA(text, "%u\n", OpenListener(set, AF_INET, true, &listener));
    Report(text);
}

// The number of line feeds that have arrived on the input; -1 once the input has closed.
int ReadLineFeeds(HANDLE input)
{
    DWORD available = 0;
    if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr))
        return -1;
    char chunk[64];
    DWORD read = 0;
    if (!available || !ReadFile(input, chunk, available < sizeof(chunk) ? available : sizeof(chunk), &read, nullptr))
        return 0;
    int lineFeeds = 0;
    for (DWORD at = 0; at < read; ++at)
        lineFeeds += chunk[at] == '\n';
    return lineFeeds;
}

// Opens and reports one more listener per input line; 0 once the input has closed, 3 when the lifetime ran out.
int ServeInput(SocketSet& set)
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    for (DWORD waited = 0; waited < kLifetime; waited += kPollInterval) {
        int lineFeeds = ReadLineFeeds(input);
        if (lineFeeds < 0)
            return 0;
        while (lineFeeds-- > 0)
            ReportNewListener(set);
        Sleep(kPollInterval);
    }
    return 3;
}

// Gives the process a DACL of its own that grants everyone only its termination and the wait for its end.
bool GrantOnlyTermination()
{
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone))
        return false;
    EXPLICIT_ACCESSA access = {};
    access.grfAccessPermissions = PROCESS_TERMINATE | SYNCHRONIZE;
    access.grfAccessMode = SET_ACCESS;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.ptstrName = static_cast<LPSTR>(everyone);
    PACL acl = nullptr;
    bool set = SetEntriesInAclA(1, &access, nullptr, &acl) == ERROR_SUCCESS
        && SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT,
                           DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, acl,
                           nullptr) == ERROR_SUCCESS;
    LocalFree(acl);
    FreeSid(everyone);
    return set;
}
}

// With the argument "hold" (the sample endpoints of the run and screenshot scripts, whose input is no Windows pipe)
// it only holds its endpoints for the hold time; otherwise it serves its input. The arguments "udp N" open N more used
// UDP sockets before the ports are reported; "terminate-only" first grants others only its termination.
int main(int argc, char** argv)
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 0), &data) != 0)
        return 1;
    SocketSet set = {};
    bool hold = argc > 1 && lstrcmpA(argv[1], "hold") == 0;
    int extraDatagrams = argc > 2 && lstrcmpA(argv[1], "udp") == 0 ? atoi(argv[2]) : 0;
    bool terminateOnly = argc > 1 && lstrcmpA(argv[1], "terminate-only") == 0;
    int result = 2;
    if ((!terminateOnly || GrantOnlyTermination()) && OpenUsedDatagrams(set, extraDatagrams) && OpenAndReport(set)) {
        if (hold)
            Sleep(kHoldTime);
        result = hold ? 0 : ServeInput(set);
    }
    CloseAll(set);
    WSACleanup();
    return result;
}
