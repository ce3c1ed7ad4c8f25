// PictureProgram: the programs the README pictures show, one source built as each of them with an icon of its own:
// "listen PORT..." a server's listeners and "udp PORT..." a program's UDP endpoints, each in IPv4 and IPv6, and
// "connect ADDRESS PORT..." a client's connections, over IPv6 where the address is ::1. It writes "ready" once its
// sockets are open, then holds them for an hour or until it is ended.
// "service NAME" before these runs it as the Windows service of that name, which holds its sockets until the service
// manager stops it.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <cstdlib>
#include <cstring>

namespace {
const DWORD kHoldTime = 3600000;
const int kMaxSockets = 8;

const char kIpv6Loopback[] = "::1";

// An endpoint of the family: the dotted quad's address, or for IPv6 the loopback address where one is asked for (as
// ::1 or 127.0.0.1) and the unspecified one otherwise (the programs name no other IPv6 address).
sockaddr_storage Endpoint(int family, const char* address, const char* port)
{
    sockaddr_storage endpoint = {};
    const u_short networkPort = htons(static_cast<u_short>(std::atoi(port)));
    if (family == AF_INET6) {
        sockaddr_in6& ipv6 = reinterpret_cast<sockaddr_in6&>(endpoint);
        ipv6.sin6_family = AF_INET6;
        const bool loopback = std::strcmp(address, "127.0.0.1") == 0 || std::strcmp(address, kIpv6Loopback) == 0;
        ipv6.sin6_addr = loopback ? in6addr_loopback : in6addr_any;
        ipv6.sin6_port = networkPort;
        return endpoint;
    }
    sockaddr_in& ipv4 = reinterpret_cast<sockaddr_in&>(endpoint);
    ipv4.sin_family = AF_INET;
    ipv4.sin_addr.s_addr = inet_addr(address);
    ipv4.sin_port = networkPort;
    return endpoint;
}

int EndpointSize(int family)
{
    return family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

// An IPv6 socket is bound for IPv6 alone, as Windows binds it, so that it shares its port with the IPv4 one.
bool Bind(SOCKET socket, int family, const char* address, const char* port)
{
    const DWORD only = TRUE;
    const sockaddr_storage local = Endpoint(family, address, port);
    return (family != AF_INET6
            || setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&only), sizeof(only)) == 0)
           && bind(socket, reinterpret_cast<const sockaddr*>(&local), EndpointSize(family)) == 0;
}

// Each opener uses its socket once itself, as a program at work does: Wine names the owner of a socket only from then
// on. A listener that only waits is given an option.
bool Listen(SOCKET socket, int family, const char*, const char* port)
{
    const BOOL on = TRUE;
    return Bind(socket, family, "0.0.0.0", port) && listen(socket, SOMAXCONN) == 0
           && setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof(on)) == 0;
}

bool Connect(SOCKET socket, int family, const char* address, const char* port)
{
    const sockaddr_storage remote = Endpoint(family, address, port);
    const char request = '\n';
    return connect(socket, reinterpret_cast<const sockaddr*>(&remote), EndpointSize(family)) == 0
           && send(socket, &request, 1, 0) == 1;
}

bool Datagram(SOCKET socket, int family, const char*, const char* port)
{
    const sockaddr_storage self = Endpoint(family, "127.0.0.1", port);
    char byte = 'q';
    return Bind(socket, family, "0.0.0.0", port)
           && sendto(socket, &byte, 1, 0, reinterpret_cast<const sockaddr*>(&self), EndpointSize(family)) == 1
           && recv(socket, &byte, 1, 0) == 1;
}

// What the program does with each port: its socket's type, the families it opens the port in (0: the family of the
// address, the first argument), and the opener. Wine names the owner of an IPv6 socket only for UDP: the TCPv6 rows
// show no program, and the pictures show them so.
struct Role {
    const char* name;
    int type;
    int families[2];
    bool (*open)(SOCKET socket, int family, const char* address, const char* port);
};
const Role kRoles[] = {
    {"listen", SOCK_STREAM, {AF_INET, AF_INET6}, Listen},
    {"connect", SOCK_STREAM, {0, 0}, Connect},
    {"udp", SOCK_DGRAM, {AF_INET, AF_INET6}, Datagram},
};

bool TakesAddress(const Role& role)
{
    return role.families[0] == 0;
}

int AddressFamily(const char* address)
{
    return std::strcmp(address, kIpv6Loopback) == 0 ? AF_INET6 : AF_INET;
}

const Role* RoleNamed(const char* name)
{
    for (const Role& role : kRoles) {
        if (std::strcmp(role.name, name) == 0)
            return &role;
    }
    return nullptr;
}

void Report(const char* text)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, lstrlenA(text), &written, nullptr);
}

// Opens one socket per port and family into sockets, counting them in opened; answers whether every one opened.
bool OpenAll(const Role& role, int count, char** arguments, SOCKET* sockets, int& opened)
{
    const char* address = TakesAddress(role) ? arguments[0] : nullptr;
    const int first = TakesAddress(role) ? 1 : 0;
    const int families[2] = {address ? AddressFamily(address) : role.families[0], address ? 0 : role.families[1]};
    for (int at = first; at < count; ++at) {
        for (int family : families) {
            if (family == 0)
                continue;
            SOCKET socket = opened < kMaxSockets ? ::socket(family, role.type, 0) : INVALID_SOCKET;
            if (socket == INVALID_SOCKET)
                return false;
            sockets[opened++] = socket;
            if (!role.open(socket, family, address, arguments[at]))
                return false;
        }
    }
    return count > first;
}

// Opens the role's sockets for the arguments after the role's name and holds them until the event is set, or for an
// hour; says "ready" once they are open. Exit codes: 0 held to the end, 1 a socket did not open, 2 a bad command line
// or no Winsock.
int Serve(int argc, char** argv, HANDLE stop)
{
    const Role* role = argc > 2 ? RoleNamed(argv[1]) : nullptr;
    WSADATA data;
    if (!role || WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return 2;
    SOCKET sockets[kMaxSockets];
    int opened = 0;
    const bool ready = OpenAll(*role, argc - 2, argv + 2, sockets, opened);
    if (ready) {
        Report("ready\n");
        WaitForSingleObject(stop, kHoldTime);
    }
    while (opened > 0)
        closesocket(sockets[--opened]);
    WSACleanup();
    return ready ? 0 : 1;
}

// The service's command line after "service NAME", its status and the event its stop request sets.
int serviceArgc;
char** serviceArgv;
SERVICE_STATUS_HANDLE serviceStatus;
HANDLE serviceStop;

void ReportService(DWORD state, DWORD exitCode)
{
    SERVICE_STATUS status = {};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    status.dwWin32ExitCode = exitCode ? ERROR_SERVICE_SPECIFIC_ERROR : NO_ERROR;
    status.dwServiceSpecificExitCode = exitCode;
    SetServiceStatus(serviceStatus, &status);
}

DWORD WINAPI OnServiceControl(DWORD control, DWORD, void*, void*)
{
    if (control == SERVICE_CONTROL_STOP)
        SetEvent(serviceStop);
    return NO_ERROR;
}

void WINAPI ServiceMain(DWORD, char** names)
{
    serviceStatus = RegisterServiceCtrlHandlerExA(names[0], OnServiceControl, nullptr);
    serviceStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ReportService(SERVICE_RUNNING, 0);
    ReportService(SERVICE_STOPPED, static_cast<DWORD>(Serve(serviceArgc, serviceArgv, serviceStop)));
}
}

int main(int argc, char** argv)
{
    if (argc > 3 && std::strcmp(argv[1], "service") == 0) {
        serviceArgc = argc - 2;
        serviceArgv = argv + 2;
        SERVICE_TABLE_ENTRYA services[] = {{argv[2], ServiceMain}, {nullptr, nullptr}};
        return StartServiceCtrlDispatcherA(services) ? 0 : 1;
    }
    return Serve(argc, argv, GetCurrentProcess());
}
