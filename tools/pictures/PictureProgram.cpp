// PictureProgram: the programs the README pictures show, one source built as each of them with an icon of its own:
// "listen PORT..." a server's listeners, "connect ADDRESS PORT..." a client's connections, "udp PORT..." a program's
// UDP endpoints. It writes "ready" once its sockets are open, then holds them for an hour or until it is ended.
#include <winsock2.h>
#include <windows.h>
#include <cstdlib>
#include <cstring>

namespace {
const DWORD kHoldTime = 3600000;
const int kMaxSockets = 8;

sockaddr_in Endpoint(const char* address, const char* port)
{
    sockaddr_in endpoint = {};
    endpoint.sin_family = AF_INET;
    endpoint.sin_addr.s_addr = inet_addr(address);
    endpoint.sin_port = htons(static_cast<u_short>(std::atoi(port)));
    return endpoint;
}

bool Bind(SOCKET socket, const char* address, const char* port)
{
    const sockaddr_in local = Endpoint(address, port);
    return bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0;
}

// Each opener uses its socket once itself, as a program at work does: Wine names the owner of a socket only from then
// on. A listener that only waits is given an option.
bool Listen(SOCKET socket, const char*, const char* port)
{
    const BOOL on = TRUE;
    return Bind(socket, "0.0.0.0", port) && listen(socket, SOMAXCONN) == 0
           && setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof(on)) == 0;
}

bool Connect(SOCKET socket, const char* address, const char* port)
{
    const sockaddr_in remote = Endpoint(address, port);
    const char request = '\n';
    return connect(socket, reinterpret_cast<const sockaddr*>(&remote), sizeof(remote)) == 0
           && send(socket, &request, 1, 0) == 1;
}

bool Datagram(SOCKET socket, const char*, const char* port)
{
    const sockaddr_in self = Endpoint("127.0.0.1", port);
    char byte = 'q';
    return Bind(socket, "0.0.0.0", port)
           && sendto(socket, &byte, 1, 0, reinterpret_cast<const sockaddr*>(&self), sizeof(self)) == 1
           && recv(socket, &byte, 1, 0) == 1;
}

// What the program does with each port: its socket's type, whether the first argument is an address, and the opener.
struct Role {
    const char* name;
    int type;
    bool takesAddress;
    bool (*open)(SOCKET socket, const char* address, const char* port);
};
const Role kRoles[] = {
    {"listen", SOCK_STREAM, false, Listen},
    {"connect", SOCK_STREAM, true, Connect},
    {"udp", SOCK_DGRAM, false, Datagram},
};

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

// Opens one socket per port into sockets, counting them in opened; answers whether every one opened.
bool OpenAll(const Role& role, int count, char** arguments, SOCKET* sockets, int& opened)
{
    const char* address = role.takesAddress ? arguments[0] : nullptr;
    const int first = role.takesAddress ? 1 : 0;
    if (count <= first || count - first > kMaxSockets)
        return false;
    for (int at = first; at < count; ++at) {
        SOCKET socket = ::socket(AF_INET, role.type, 0);
        if (socket == INVALID_SOCKET)
            return false;
        sockets[opened++] = socket;
        if (!role.open(socket, address, arguments[at]))
            return false;
    }
    return true;
}
}

// Exit codes: 0 held to the end, 1 a socket did not open, 2 a bad command line or no Winsock.
int main(int argc, char** argv)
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
        Sleep(kHoldTime);
    }
    while (opened > 0)
        closesocket(sockets[--opened]);
    WSACleanup();
    return ready ? 0 : 1;
}
