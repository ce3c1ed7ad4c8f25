// CsvRecords: a strict RFC 4180 reader: quotes only around a whole field, every record ended by CR LF.
#include "CsvRecords.h"

namespace {
// Reads one quoted field from the opening quote at `at`; answers the position after its closing quote, or npos.
size_t ReadQuoted(const std::string& text, size_t at, std::string& field)
{
    for (++at; at < text.size(); ++at) {
        if (text[at] != '"') {
            field += text[at];
            continue;
        }
        if (at + 1 < text.size() && text[at + 1] == '"') {
            field += '"';
            ++at;
            continue;
        }
        return at + 1;
    }
    return std::string::npos;
}

// Reads one unquoted field up to the next comma or CR; a quote or lone line feed in it is an error (npos).
size_t ReadPlain(const std::string& text, size_t at, std::string& field)
{
    size_t end = text.find_first_of(",\r", at);
    end = end == std::string::npos ? text.size() : end;
    field = text.substr(at, end - at);
    return field.find_first_of("\"\n") == std::string::npos ? end : std::string::npos;
}
}

std::string CsvRecords::Parse(const std::string& text)
{
    records.clear();
    std::vector<std::string> record;
    for (size_t at = 0; at < text.size();) {
        std::string field;
        at = text[at] == '"' ? ReadQuoted(text, at, field) : ReadPlain(text, at, field);
        if (at == std::string::npos)
            return "a field is not laid out as RFC 4180 asks: [" + text + "]";
        record.push_back(field);
        if (at < text.size() && text[at] == ',') {
            ++at;
            continue;
        }
        if (text.compare(at, 2, "\r\n") != 0)
            return "a record does not end with CR LF: [" + text + "]";
        at += 2;
        records.push_back(record);
        record.clear();
    }
    return record.empty() ? "" : "the last record does not end with CR LF: [" + text + "]";
}
