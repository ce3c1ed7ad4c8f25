// ServiceChild: a Windows service of its own process that holds a loopback TCP listener with a connection to it and a
// UDP socket, each used for I/O once (so the system names this process as their owner), and writes their ports to
// the file its command line names, then its service name; it stops when the service manager asks, or after a while on
// its own.
#include <winsock2.h>
#include <windows.h>
#include <cstdio>
#include <initializer_list>

namespace {
// How long the service holds its sockets at most, should its test never stop it.
const DWORD kLifetime = 600000;

SERVICE_STATUS_HANDLE statusHandle;
HANDLE stopEvent;
const char* portsFile;
char* serviceName;

// Tells the service manager the service's state.
void Report(DWORD state)
{
    SERVICE_STATUS status = {};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    SetServiceStatus(statusHandle, &status);
}

DWORD WINAPI OnControl(DWORD control, DWORD, void*, void*)
{
    if (control == SERVICE_CONTROL_STOP)
        SetEvent(stopEvent);
    return NO_ERROR;
}

// A socket bound to 127.0.0.1 at a port of the system's choice.
SOCKET BoundSocket(int type)
{
    SOCKET socket = ::socket(AF_INET, type, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    return socket;
}

unsigned short PortOf(SOCKET socket, sockaddr_in* address = nullptr)
{
    sockaddr_in bound = {};
    int length = sizeof(bound);
    getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length);
    if (address)
        *address = bound;
    return ntohs(bound.sin_port);
}

// Opens the sockets, uses each once, writes "listener client udp" to the ports file and holds them until stopped.
void Serve()
{
    SOCKET listener = BoundSocket(SOCK_STREAM);
    listen(listener, 1);
    sockaddr_in listening;
    const unsigned short listenerPort = PortOf(listener, &listening);
    SOCKET client = ::socket(AF_INET, SOCK_STREAM, 0);
    connect(client, reinterpret_cast<sockaddr*>(&listening), sizeof(listening));
    SOCKET server = accept(listener, nullptr, nullptr);
    char byte = 'q';
    send(client, &byte, 1, 0);
    recv(server, &byte, 1, 0);
    SOCKET udp = BoundSocket(SOCK_DGRAM);
    sockaddr_in self;
    const unsigned short udpPort = PortOf(udp, &self);
    sendto(udp, &byte, 1, 0, reinterpret_cast<sockaddr*>(&self), sizeof(self));
    recv(udp, &byte, 1, 0);
    char line[64];
    const int length = std::snprintf(line, sizeof(line), "%u %u %u\n", listenerPort, PortOf(client), udpPort);
    HANDLE file = CreateFileA(portsFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, line, length, &written, nullptr);
    CloseHandle(file);
    WaitForSingleObject(stopEvent, kLifetime);
    for (SOCKET socket : {udp, server, client, listener})
        closesocket(socket);
}

void WINAPI ServiceMain(DWORD, char**)
{
    statusHandle = RegisterServiceCtrlHandlerExA(serviceName, OnControl, nullptr);
    stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Report(SERVICE_RUNNING);
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    Serve();
    WSACleanup();
    Report(SERVICE_STOPPED);
}
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    portsFile = argv[1];
    serviceName = argv[2];
    SERVICE_TABLE_ENTRYA services[] = {{serviceName, ServiceMain}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherA(services) ? 0 : 1;
}
