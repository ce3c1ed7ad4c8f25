// EndpointsChild: loopback TCP listener, established pair and UDP socket, each used for I/O once (so the system names
// this process as their owner), and as many more used UDP sockets as asked; reports ports, then adds a listener per
// input line or only holds them.
#include <winsock2.h>
#include <windows.h>
#include <cstdlib>

namespace {
const int kMaxExtraDatagrams = 512;
const int kMaxSockets = 16 + kMaxExtraDatagrams;
const DWORD kLifetime = 120000;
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

// The local port of a bound socket, 0 when it has none.
unsigned short LocalPort(SOCKET socket)
{
    sockaddr_in address = {};
    int length = sizeof(address);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

sockaddr_in Loopback(unsigned short port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// A socket of that type bound to 127.0.0.1 at a port the system picks, kept in the set; answers the port or 0.
unsigned short OpenBound(SocketSet& set, int type, SOCKET* opened)
{
    *opened = Keep(set, socket(AF_INET, type, 0));
    sockaddr_in address = Loopback(0);
    if (*opened == INVALID_SOCKET || bind(*opened, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return 0;
    return LocalPort(*opened);
}

unsigned short OpenListener(SocketSet& set, SOCKET* listener)
{
    unsigned short port = OpenBound(set, SOCK_STREAM, listener);
    return port && listen(*listener, 4) == 0 ? port : 0;
}

// Sends one byte from one connected socket and receives it on the other; answers whether it arrived.
bool Exchange(SOCKET from, SOCKET to)
{
    char byte = 'q';
    return send(from, &byte, 1, 0) == 1 && recv(to, &byte, 1, 0) == 1;
}

// Sends one datagram from a bound UDP socket to itself and receives it; answers whether it arrived.
bool EchoToSelf(SOCKET datagram, unsigned short port)
{
    sockaddr_in self = Loopback(port);
    char byte = 'q';
    return sendto(datagram, &byte, 1, 0, reinterpret_cast<sockaddr*>(&self), sizeof(self)) == 1
        && recv(datagram, &byte, 1, 0) == 1;
}

void Report(const char* text)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, lstrlenA(text), &written, nullptr);
}

// Listener, client end connected to it, accepted server end and UDP socket, each connected end and the UDP socket
// used once; reports "listener client udp" ports.
int OpenEndpoints(SocketSet& set)
{
    SOCKET listener;
    SOCKET datagram;
    unsigned short listenerPort = OpenListener(set, &listener);
    unsigned short udpPort = OpenBound(set, SOCK_DGRAM, &datagram);
    SOCKET client = Keep(set, socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in server = Loopback(listenerPort);
    if (!listenerPort || !udpPort || client == INVALID_SOCKET
        || connect(client, reinterpret_cast<sockaddr*>(&server), sizeof(server)) != 0)
        return 0;
    SOCKET accepted = Keep(set, accept(listener, nullptr, nullptr));
    if (accepted == INVALID_SOCKET || !Exchange(client, accepted) || !Exchange(accepted, client)
        || !EchoToSelf(datagram, udpPort))
        return 0;
    char text[64];
    wsprintfA(text, "%u %u %u\n", listenerPort, LocalPort(client), udpPort);
    Report(text);
    return 1;
}

// Opens more UDP sockets, each used once, up to the set's room; answers whether every one came up.
bool OpenUsedDatagrams(SocketSet& set, int count)
{
    for (int opened = 0; opened < count && opened < kMaxExtraDatagrams; ++opened) {
        SOCKET datagram;
        unsigned short port = OpenBound(set, SOCK_DGRAM, &datagram);
        if (!port || !EchoToSelf(datagram, port))
            return false;
    }
    return true;
}

void ReportNewListener(SocketSet& set)
{
    SOCKET listener;
    char text[16];
    wsprintfA(text, "%u\n", OpenListener(set, &listener));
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
}

// With the argument "hold" (the sample endpoints of the run and screenshot scripts, whose input is no Windows pipe)
// it only holds its endpoints for the hold time; otherwise it serves its input. The arguments "udp N" open N more used
// UDP sockets before the ports are reported.
int main(int argc, char** argv)
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 0), &data) != 0)
        return 1;
    SocketSet set = {};
    bool hold = argc > 1 && lstrcmpA(argv[1], "hold") == 0;
    int extraDatagrams = argc > 2 && lstrcmpA(argv[1], "udp") == 0 ? atoi(argv[2]) : 0;
    int result = 2;
    if (OpenUsedDatagrams(set, extraDatagrams) && OpenEndpoints(set)) {
        if (hold)
            Sleep(kHoldTime);
        result = hold ? 0 : ServeInput(set);
    }
    CloseAll(set);
    WSACleanup();
    return result;
}
