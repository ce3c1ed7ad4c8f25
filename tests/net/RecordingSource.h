// RecordingSource: a NetTableSource that keeps every hook call, and the helpers that describe table fields.
#pragma once
#include "net/NetTableSource.h"
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

const DWORD kNoOwner = 0xFFFFFFFF;

// An IPv4 address in network order, bytes in memory order.
constexpr DWORD IPv4(BYTE first, BYTE second, BYTE third, BYTE fourth)
{
    return first | second << 8 | third << 16 | static_cast<DWORD>(fourth) << 24;
}

// A table's port field holding these bytes in memory order: the port in network order, then the upper bytes.
constexpr DWORD WirePort(BYTE first, BYTE second, BYTE third = 0, BYTE fourth = 0)
{
    return IPv4(first, second, third, fourth);
}

// One hook call; UDP calls have no remote end and state 0.
struct HookCall {
    bool udp;
    DWORD localAddress;
    DWORD localPort;
    DWORD remoteAddress;
    DWORD remotePort;
    DWORD processId;
    DWORD state;

    bool operator==(const HookCall& other) const
    {
        return std::tie(udp, localAddress, localPort, remoteAddress, remotePort, processId, state) ==
               std::tie(other.udp, other.localAddress, other.localPort, other.remoteAddress, other.remotePort,
                        other.processId, other.state);
    }
};

inline std::ostream& operator<<(std::ostream& out, const HookCall& call)
{
    return out << (call.udp ? "UDP " : "TCP ") << std::hex << call.localAddress << std::dec << ":" << call.localPort
               << " -> " << std::hex << call.remoteAddress << std::dec << ":" << call.remotePort << " owner "
               << static_cast<long>(call.processId == kNoOwner ? -1 : static_cast<long>(call.processId))
               << " state " << call.state;
}

// A size hook call: the entry count, and how many entries had been handed over before it.
typedef std::pair<DWORD, size_t> SizeCall;

class RecordingSource : public NetTableSource {
public:
    std::vector<HookCall> calls;
    std::vector<SizeCall> sizes;

    void OnTableSize(DWORD entryCount) override
    {
        sizes.push_back({entryCount, calls.size()});
    }

    void OnTcpEntry(DWORD localAddress, DWORD localPort, DWORD remoteAddress, DWORD remotePort, DWORD processId,
                    DWORD state) override
    {
        calls.push_back({false, localAddress, localPort, remoteAddress, remotePort, processId, state});
    }

    void OnUdpEntry(DWORD localAddress, DWORD localPort, DWORD processId) override
    {
        calls.push_back({true, localAddress, localPort, 0, 0, processId, 0});
    }
};
