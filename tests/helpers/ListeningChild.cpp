// ListeningChild: listens for TCP on 127.0.0.1 at a free port, writes the port to its output, then sleeps up to a minute.
#include <winsock2.h>
#include <windows.h>

namespace {
// Writes the port as decimal digits and a line feed to the standard output.
void ReportPort(unsigned short port)
{
    char text[16];
    int length = wsprintfA(text, "%u\n", static_cast<unsigned>(port));
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, nullptr);
}

// Binds and listens on 127.0.0.1 at a port the system picks; answers that port, or 0 on failure.
unsigned short Listen(SOCKET listener)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listener, 1) != 0
        || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}
}

int main()
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 0), &data) != 0)
        return 1;
    int result = 2;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener != INVALID_SOCKET) {
        unsigned short port = Listen(listener);
        if (port) {
            ReportPort(port);
            Sleep(60000);
            result = 0;
        }
        closesocket(listener);
    }
    WSACleanup();
    return result;
}
