// ClipboardListing: the copied list text split into its fixed-width lines and their eight fields, and the services
// that follow them where some line of the copy has any.
#pragma once
#include <string>
#include <vector>

struct CopiedLine {
    std::string name;
    std::string protocol;
    std::string localAddress;
    std::string localPort;
    std::string remoteAddress;
    std::string remotePort;
    std::string processId;
    std::string state;
    std::string services;
};

class ClipboardListing {
public:
    // Splits the text into lines; answers the empty text when every line has the copy layout, else what is wrong.
    std::string Parse(const std::string& text);
    const std::vector<CopiedLine>& Lines() const { return lines; }
    // The width of the name field, which every line pads its name to.
    size_t NameWidth() const { return nameWidth; }
    // The widths of the type and address fields: 4 and 15, or their longest texts' where those are longer.
    size_t TypeWidth() const { return typeWidth; }
    size_t LocalAddressWidth() const { return localAddressWidth; }
    size_t RemoteAddressWidth() const { return remoteAddressWidth; }
    // The width of the PID field: 5, or the longest ID's where that is longer.
    size_t IdWidth() const { return idWidth; }
    // The lines of that protocol from the local address (127.0.0.1 where none is given) at the local port to the
    // remote address and port.
    std::vector<CopiedLine> Matching(const char* protocol, unsigned localPort, const char* remoteAddress,
                                     unsigned remotePort, const char* localAddress = "127.0.0.1") const;
    // Whether any line has that protocol and local port on the local address (127.0.0.1 where none is given).
    bool HasLocalPort(const char* protocol, unsigned localPort, const char* localAddress = "127.0.0.1") const;

private:
    std::vector<CopiedLine> lines;
    size_t nameWidth = 0;
    size_t typeWidth = 0;
    size_t localAddressWidth = 0;
    size_t remoteAddressWidth = 0;
    size_t idWidth = 0;
};
