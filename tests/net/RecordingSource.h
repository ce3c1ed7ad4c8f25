// RecordingSource: a NetTableSource that keeps every hook call, and the helpers that describe table fields.
#pragma once
#include "AddressPairs.h"
#include "net/NetTableSource.h"
#include <cstring>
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

// One hook call: the protocol and the entry, its addresses as texts (with their zones where not 0); UDP calls have
// no remote end and state 0.
struct HookCall {
    bool udp;
    std::string localAddress;
    DWORD localPort;
    std::string remoteAddress;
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
    return out << (call.udp ? "UDP " : "TCP ") << call.localAddress << " port " << call.localPort << " -> "
               << call.remoteAddress << " port " << call.remotePort << " owner "
               << static_cast<long>(call.processId == kNoOwner ? -1 : static_cast<long>(call.processId))
               << " state " << call.state;
}

// The text of an entry's address as the system writes it (inet_ntop), with its zone where not 0.
inline std::string AddressText(int family, const IpAddress& address, DWORD zone)
{
    char text[64] = "";
    inet_ntop(family, const_cast<BYTE*>(address.bytes), text, sizeof(text));
    return zone ? std::string(text) + "%" + std::to_string(zone) : std::string(text);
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

    void OnTcpEntry(const TableEntry& entry) override
    {
        calls.push_back(Call(false, entry));
    }

    void OnUdpEntry(const TableEntry& entry) override
    {
        calls.push_back(Call(true, entry));
    }

private:
    static HookCall Call(bool udp, const TableEntry& entry)
    {
        return {udp, AddressText(entry.family, entry.localAddress, entry.localScopeId), entry.localPort,
                AddressText(entry.family, entry.remoteAddress, entry.remoteScopeId), entry.remotePort,
                entry.processId, entry.state};
    }
};
