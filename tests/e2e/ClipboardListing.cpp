// ClipboardListing: line splitting, the field widths every line shares, and fields read back against the layout.
#include "ClipboardListing.h"
#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {
const char kLineEnd[] = "\r\n";
const size_t kShortestTypeWidth = 4;
const size_t kShortestAddressWidth = 15;
const size_t kShortestIdWidth = 5;
const char* const kTypes[] = {"TCP", "TCPv6", "UDP", "UDPv6"};
// The State column's texts, UDP's empty one among them.
const char* const kStates[] = {"",          "Closed",     "Listening",  "SYN Sent",  "SYN Rcvd",
                               "Established", "FIN Wait1", "FIN Wait2",  "Close Wait", "Closing",
                               "Last ACK",  "Time Wait",  "Delete TCB"};

// Splits the text at CR LF; false when something follows the last CR LF.
bool SplitLines(const std::string& text, std::vector<std::string>& rows)
{
    size_t start = 0;
    for (size_t end; (end = text.find(kLineEnd, start)) != std::string::npos; start = end + 2)
        rows.push_back(text.substr(start, end - start));
    return start == text.size();
}

// Whether a type, between spaces, starts at the column.
bool HasProtocolAt(const std::string& row, size_t column)
{
    return std::any_of(std::begin(kTypes), std::end(kTypes), [&row, column](const char* type) {
        return row.compare(column, std::string(type).size() + 2, " " + std::string(type) + " ") == 0;
    });
}

// The first column at which every line has its protocol field; npos when there is none.
size_t FindNameWidth(const std::vector<std::string>& rows)
{
    size_t shortest = std::string::npos;
    for (const std::string& row : rows)
        shortest = std::min(shortest, row.size());
    for (size_t width = 0; width + 5 <= shortest; ++width) {
        if (std::all_of(rows.begin(), rows.end(), [width](const std::string& row) { return HasProtocolAt(row, width); }))
            return width;
    }
    return std::string::npos;
}

// Reads the fields of one line after the name field; false when they are not all there.
bool ReadFields(const std::string& row, size_t width, CopiedLine& line)
{
    std::string nameField = row.substr(0, width);
    line.name = nameField.substr(0, nameField.find_last_not_of(' ') + 1);
    std::istringstream fields(row.substr(width));
    fields >> line.protocol >> line.localAddress >> line.localPort >> line.remoteAddress >> line.remotePort
        >> line.processId;
    return !fields.fail();
}

// The widths of the fields that a copy pads to their longest text.
struct FieldWidths {
    size_t name;
    size_t type;
    size_t localAddress;
    size_t remoteAddress;
    size_t id;
};

// The longest state text that the rest of a line begins with.
std::string StateAtStart(const std::string& rest)
{
    std::string found;
    for (const char* state : kStates) {
        if (rest.rfind(state, 0) == 0 && std::string(state).size() > found.size())
            found = state;
    }
    return found;
}

// Takes the state, and the services where some line has any, from the rest of each line after its PID field: the
// state alone, or the state padded to the longest of the copy, a space and the services.
bool ReadStatesAndServices(const std::vector<std::string>& rests, std::vector<CopiedLine>& lines)
{
    size_t stateWidth = 0;
    bool services = false;
    for (size_t k = 0; k < rests.size(); ++k) {
        lines[k].state = StateAtStart(rests[k]);
        stateWidth = std::max(stateWidth, lines[k].state.size());
        services = services || rests[k] != lines[k].state;
    }
    for (size_t k = 0; k < rests.size() && services; ++k) {
        const std::string padded = lines[k].state + std::string(stateWidth - lines[k].state.size(), ' ') + " ";
        if (rests[k].compare(0, padded.size(), padded) != 0)
            return false;
        lines[k].services = rests[k].substr(padded.size());
    }
    return true;
}

// Takes the rest of the line after its PID field; false when the line is not laid out as the copy lays out its fields
// at those widths.
bool ReadRest(const std::string& row, const FieldWidths& widths, CopiedLine& line, std::string& rest)
{
    char head[1024];
    int length = std::snprintf(head, sizeof(head), "%-*s %-*s %-*s %-6s %-*s %-6s %-*s ", static_cast<int>(widths.name),
                               line.name.c_str(), static_cast<int>(widths.type), line.protocol.c_str(),
                               static_cast<int>(widths.localAddress), line.localAddress.c_str(),
                               line.localPort.c_str(), static_cast<int>(widths.remoteAddress),
                               line.remoteAddress.c_str(), line.remotePort.c_str(), static_cast<int>(widths.id),
                               line.processId.c_str());
    if (row.compare(0, length, head) != 0)
        return false;
    rest = row.substr(length);
    return true;
}

std::string Misfit(const std::string& row)
{
    return "a line not laid out as a copied row: [" + row + "]";
}
}

std::string ClipboardListing::Parse(const std::string& text)
{
    lines.clear();
    typeWidth = kShortestTypeWidth;
    localAddressWidth = kShortestAddressWidth;
    remoteAddressWidth = kShortestAddressWidth;
    idWidth = kShortestIdWidth;
    std::vector<std::string> rows;
    if (!SplitLines(text, rows) || rows.empty())
        return "not a list of CR LF lines: [" + text + "]";
    nameWidth = FindNameWidth(rows);
    if (nameWidth == std::string::npos)
        return "no name width shared by every line:\n" + text;
    size_t longestName = 0;
    for (const std::string& row : rows) {
        CopiedLine line;
        if (!ReadFields(row, nameWidth, line))
            return Misfit(row);
        longestName = std::max(longestName, line.name.size());
        typeWidth = std::max(typeWidth, line.protocol.size());
        localAddressWidth = std::max(localAddressWidth, line.localAddress.size());
        remoteAddressWidth = std::max(remoteAddressWidth, line.remoteAddress.size());
        idWidth = std::max(idWidth, line.processId.size());
        lines.push_back(line);
    }
    const FieldWidths widths = {nameWidth, typeWidth, localAddressWidth, remoteAddressWidth, idWidth};
    std::vector<std::string> rests(rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        if (!ReadRest(rows[k], widths, lines[k], rests[k]))
            return Misfit(rows[k]);
    }
    if (!ReadStatesAndServices(rests, lines))
        return "the states and services are not laid out as a copy lays them out:\n" + text;
    if (longestName != nameWidth)
        return "the names are padded to " + std::to_string(nameWidth) + ", the longest has "
               + std::to_string(longestName) + " characters";
    return "";
}

std::vector<CopiedLine> ClipboardListing::Matching(const char* protocol, unsigned localPort,
                                                   const char* remoteAddress, unsigned remotePort,
                                                   const char* localAddress) const
{
    std::vector<CopiedLine> found;
    for (const CopiedLine& line : lines) {
        if (line.protocol == protocol && line.localAddress == localAddress
            && line.localPort == std::to_string(localPort)
            && line.remoteAddress == remoteAddress && line.remotePort == std::to_string(remotePort))
            found.push_back(line);
    }
    return found;
}

bool ClipboardListing::HasLocalPort(const char* protocol, unsigned localPort, const char* localAddress) const
{
    return std::any_of(lines.begin(), lines.end(), [&](const CopiedLine& line) {
        return line.protocol == protocol && line.localAddress == localAddress
               && line.localPort == std::to_string(localPort);
    });
}
