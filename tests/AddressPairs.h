// AddressPairs: pairs of addresses of either family in ascending order, or equal, for the sorts of the list and
// QuorlCon; addresses, and IPv6 table rows, made of their texts as the system reads them.
#pragma once
#include "net/NetTableSource.h"
#include <cstdio>
#include <cstring>
#include <string>

// Two addresses as texts, a zone after %: lower sorts first ascending, and a pair of equal addresses ties.
struct AddressPair {
    const char* name;
    const char* lower;
    const char* higher;
};

const AddressPair kAddressPairs[] = {
    {"the first octet weighs most", "10.0.0.2", "192.168.0.1"},
    {"the second octet before the fourth", "127.0.0.5", "127.1.2.3"},
    {"octets compare as numbers, not texts", "127.0.0.5", "127.0.0.10"},
    {"the highest address last", "254.255.255.255", "255.255.255.255"},
    {"equal addresses tie", "10.1.2.3", "10.1.2.3"},
    {"IPv4 before IPv6, the highest before the lowest", "255.255.255.255", "::"},
    {"IPv4 before an IPv4-mapped address", "10.0.0.1", "::ffff:10.0.0.1"},
    {"the first group weighs most", "2001:db8::ffff", "2001:db9::1"},
    {"groups compare as numbers, not texts", "2001:db8::9", "2001:db8::10"},
    {"the highest IPv6 address last", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe",
     "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
    {"the same address in a higher zone after", "fe80::1%3", "fe80::1%12"},
    {"the address before the zone", "fe80::1%12", "fe80::2%3"},
    {"equal IPv6 addresses tie", "2001:db8::1", "2001:db8::1"},
};

// An address of either family read from its text by the system (inet_pton), with the zone after a %: a text with a
// colon is IPv6, any other a dotted quad.
struct TextAddress {
    int family;
    IpAddress address;
    DWORD zone;
};

inline TextAddress ReadAddress(const char* text)
{
    TextAddress read = {};
    const std::string whole = text;
    const size_t percent = whole.find('%');
    const std::string bare = whole.substr(0, percent);
    read.family = bare.find(':') == std::string::npos ? AF_INET : AF_INET6;
    inet_pton(read.family, bare.c_str(), read.address.bytes);
    if (percent != std::string::npos)
        read.zone = std::stoul(whole.substr(percent + 1));
    return read;
}

// The network-order value of a dotted quad, as the IPv4 tables store it.
inline DWORD DottedQuad(const char* text)
{
    return ReadAddress(text).address.ipv4;
}

// The network-order bytes of an IPv6 address's text, as the IPv6 tables store them.
inline void Ipv6Bytes(const char* text, UCHAR* bytes)
{
    std::memcpy(bytes, ReadAddress(text).address.bytes, 16);
}

// IPv6 owner rows of addresses written as texts, a zone after %; ports in host order.
inline MIB_TCP6ROW_OWNER_PID Tcp6Row(DWORD state, const char* local, WORD localPort, const char* remote,
                                     WORD remotePort, DWORD owner)
{
    MIB_TCP6ROW_OWNER_PID row = {};
    Ipv6Bytes(local, row.ucLocalAddr);
    row.dwLocalScopeId = ReadAddress(local).zone;
    row.dwLocalPort = htons(localPort);
    Ipv6Bytes(remote, row.ucRemoteAddr);
    row.dwRemoteScopeId = ReadAddress(remote).zone;
    row.dwRemotePort = htons(remotePort);
    row.dwState = state;
    row.dwOwningPid = owner;
    return row;
}

inline MIB_UDP6ROW_OWNER_PID Udp6Row(const char* local, WORD localPort, DWORD owner)
{
    MIB_UDP6ROW_OWNER_PID row = {};
    Ipv6Bytes(local, row.ucLocalAddr);
    row.dwLocalScopeId = ReadAddress(local).zone;
    row.dwLocalPort = htons(localPort);
    row.dwOwningPid = owner;
    return row;
}

// The plain rows of the same endpoints, which name no owner.
inline MIB_TCP6ROW PlainTcp6Row(const MIB_TCP6ROW_OWNER_PID& row)
{
    MIB_TCP6ROW plain = {};
    plain.State = static_cast<MIB_TCP_STATE>(row.dwState);
    std::memcpy(&plain.LocalAddr, row.ucLocalAddr, sizeof(plain.LocalAddr));
    plain.dwLocalScopeId = row.dwLocalScopeId;
    plain.dwLocalPort = row.dwLocalPort;
    std::memcpy(&plain.RemoteAddr, row.ucRemoteAddr, sizeof(plain.RemoteAddr));
    plain.dwRemoteScopeId = row.dwRemoteScopeId;
    plain.dwRemotePort = row.dwRemotePort;
    return plain;
}

inline MIB_UDP6ROW PlainUdp6Row(const MIB_UDP6ROW_OWNER_PID& row)
{
    MIB_UDP6ROW plain = {};
    std::memcpy(&plain.dwLocalAddr, row.ucLocalAddr, sizeof(plain.dwLocalAddr));
    plain.dwLocalScopeId = row.dwLocalScopeId;
    plain.dwLocalPort = row.dwLocalPort;
    return plain;
}
