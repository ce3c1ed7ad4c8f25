// CsvRecords: text read back as RFC 4180 records, for tests of what a program wrote as CSV.
#pragma once
#include <string>
#include <vector>

class CsvRecords {
public:
    // Reads CR LF-ended records of comma-separated fields, quoted ones with doubled quotes; answers the empty text
    // when the whole text is such records, else what is wrong.
    std::string Parse(const std::string& text);
    const std::vector<std::vector<std::string>>& Records() const { return records; }

private:
    std::vector<std::vector<std::string>> records;
};
