// HelperPorts: the ports of the sockets that the endpoints helper opened, as its first line reports them.
#pragma once
#include <cstdio>
#include <string>

struct HelperPorts {
    // Reads "listener client udp" of IPv4, the same of IPv6 and the IPv6 listener on ::; false when the line does not
    // hold all seven.
    bool Read(const std::string& line)
    {
        return std::sscanf(line.c_str(), "%u %u %u %u %u %u %u", &listener, &client, &udp, &listener6, &client6,
                           &udp6, &anyListener6) == 7;
    }
    // Whether the helper could open its IPv6 sockets: the system has IPv6.
    bool HasIpv6() const { return client6 != 0 && anyListener6 != 0; }

    unsigned listener = 0;      // on 127.0.0.1
    unsigned client = 0;
    unsigned udp = 0;
    unsigned listener6 = 0;     // on ::1; 0 without IPv6
    unsigned client6 = 0;
    unsigned udp6 = 0;
    unsigned anyListener6 = 0;  // on ::, a listener of IPv6 alone
};
