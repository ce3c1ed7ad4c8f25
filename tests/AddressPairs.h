// AddressPairs: pairs of IPv4 addresses in ascending dotted-quad order, or equal, for the sorts of the list and QuorlCon.
#pragma once
#include <windows.h>
#include <cstdio>
#include <cstring>

// Two addresses as dotted quads: lower sorts first ascending, and a pair of equal addresses ties.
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
};

// The network-order value of a dotted quad, as the tables store it.
inline DWORD DottedQuad(const char* text)
{
    unsigned parts[4] = {};
    std::sscanf(text, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
    const BYTE octets[4] = {static_cast<BYTE>(parts[0]), static_cast<BYTE>(parts[1]), static_cast<BYTE>(parts[2]),
                            static_cast<BYTE>(parts[3])};
    DWORD address;
    std::memcpy(&address, octets, sizeof(address));
    return address;
}
