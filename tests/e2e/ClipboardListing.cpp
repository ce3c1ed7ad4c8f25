// ClipboardListing: line splitting, the name and ID widths every line shares, and fields read back against the layout.
#include "ClipboardListing.h"
#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {
const char kLineEnd[] = "\r\n";
const char kLoopback[] = "127.0.0.1";
const size_t kShortestIdWidth = 5;

// Splits the text at CR LF; false when something follows the last CR LF.
bool SplitLines(const std::string& text, std::vector<std::string>& rows)
{
    size_t start = 0;
    for (size_t end; (end = text.find(kLineEnd, start)) != std::string::npos; start = end + 2)
        rows.push_back(text.substr(start, end - start));
    return start == text.size();
}

bool HasProtocolAt(const std::string& row, size_t column)
{
    return row.compare(column, 6, " TCP  ") == 0 || row.compare(column, 6, " UDP  ") == 0;
}

// The first column at which every line has its protocol field; npos when there is none.
size_t FindNameWidth(const std::vector<std::string>& rows)
{
    size_t shortest = std::string::npos;
    for (const std::string& row : rows)
        shortest = std::min(shortest, row.size());
    for (size_t width = 0; width + 6 <= shortest; ++width) {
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

// Takes the state from the line; false when the line is not laid out as the copy lays out its fields at those widths,
// the state starting right after the one space that ends the PID field.
bool ReadState(const std::string& row, size_t width, size_t idWidth, CopiedLine& line)
{
    char head[1024];
    int length = std::snprintf(head, sizeof(head), "%-*s %-4s %-15s %-6s %-15s %-6s %-*s ", static_cast<int>(width),
                               line.name.c_str(), line.protocol.c_str(), line.localAddress.c_str(),
                               line.localPort.c_str(), line.remoteAddress.c_str(), line.remotePort.c_str(),
                               static_cast<int>(idWidth), line.processId.c_str());
    if (row.compare(0, length, head) != 0)
        return false;
    line.state = row.substr(length);
    return line.state.rfind(' ', 0) != 0;
}

std::string Misfit(const std::string& row)
{
    return "a line not laid out as a copied row: [" + row + "]";
}
}

std::string ClipboardListing::Parse(const std::string& text)
{
    lines.clear();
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
        idWidth = std::max(idWidth, line.processId.size());
        lines.push_back(line);
    }
    for (size_t k = 0; k < rows.size(); ++k) {
        if (!ReadState(rows[k], nameWidth, idWidth, lines[k]))
            return Misfit(rows[k]);
    }
    if (longestName != nameWidth)
        return "the names are padded to " + std::to_string(nameWidth) + ", the longest has "
               + std::to_string(longestName) + " characters";
    return "";
}

std::vector<CopiedLine> ClipboardListing::Matching(const char* protocol, unsigned localPort,
                                                   const char* remoteAddress, unsigned remotePort) const
{
    std::vector<CopiedLine> found;
    for (const CopiedLine& line : lines) {
        if (line.protocol == protocol && line.localAddress == kLoopback && line.localPort == std::to_string(localPort)
            && line.remoteAddress == remoteAddress && line.remotePort == std::to_string(remotePort))
            found.push_back(line);
    }
    return found;
}

bool ClipboardListing::HasLocalPort(const char* protocol, unsigned localPort) const
{
    return std::any_of(lines.begin(), lines.end(), [&](const CopiedLine& line) {
        return line.protocol == protocol && line.localAddress == kLoopback
               && line.localPort == std::to_string(localPort);
    });
}
