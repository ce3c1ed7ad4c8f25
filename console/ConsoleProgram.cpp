// ConsoleProgram: usage and messages, the rows filtered and sorted as the window sorts them, as Copy's lines or CSV.
#include "console/ConsoleProgram.h"
#include "console/ConsoleText.h"
#include "app/ConnectionFormat.h"
#include "net/ErrorText.h"
#include "res/resource.h"
#include <algorithm>

namespace {
// The window's first refresh sorts by the type column, descending: UDP first.
const int kFirstSortColumn = 1;

// Sorts the rows by the column, ascending or not; tied rows keep their order.
void SortRows(std::vector<const ConnectionRecord*>& rows, int column, int ascending)
{
    std::stable_sort(rows.begin(), rows.end(), [column, ascending](const ConnectionRecord* p,
                                                                   const ConnectionRecord* q) {
        int order = ConnectionFormat::Compare(*p, *q, column);
        return ascending ? order < 0 : order > 0;
    });
}

// The rows that the filters select, in the window's order: that of its first refresh (ties in the tables' order),
// then, for -s or -r, that of a header click, which sorts the list as it stands, so tied rows stay as the first
// refresh left them.
std::vector<const ConnectionRecord*> ListedRows(const ConsoleSnapshot& snapshot, const ConsoleOptions& options)
{
    std::vector<const ConnectionRecord*> rows;
    for (const ConnectionRecord& record : snapshot.records) {
        if (options.Lists(record, snapshot.WholeName(record.processId), snapshot.services.Of(record.processId)))
            rows.push_back(&record);
    }
    SortRows(rows, kFirstSortColumn, 0);
    if (options.sorted || options.reverse)
        SortRows(rows, options.sortColumn, options.Ascending());
    return rows;
}

// Appends one CSV field after its separator; a text with a comma, quote, space or line break is quoted, and its
// quotes doubled. The field may be in a code page's text or whole, in UTF-16.
template <class Text>
void AppendField(Text& line, int column, const Text& text)
{
    static const char kQuoted[] = ",\" \r\n";
    if (column > 0)
        line += ',';
    if (std::find_first_of(text.begin(), text.end(), kQuoted, kQuoted + sizeof(kQuoted) - 1) == text.end()) {
        line += text;
        return;
    }
    line += '"';
    for (auto c : text) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}
}

ConsoleProgram::ConsoleProgram(ProcessInspector& processes, HANDLE output, HANDLE errors, UINT textCodePage,
                               UINT outputCodePage)
    : snapshot(processes, textCodePage), processes(processes), output(output, textCodePage, outputCodePage),
      errors(errors, textCodePage, outputCodePage), textCodePage(textCodePage)
{
}

int ConsoleProgram::Run(int count, const char* const* arguments)
{
    ConsoleOptions options;
    switch (options.Parse(count, arguments)) {
    case ConsoleOptions::kHelp:
        return WriteUsage(output) ? kSucceeded : ReportWriteFailure();
    case ConsoleOptions::kUsageError:
        errors.Write(ConsoleText::Format(options.errorId, InTextCodePage(options.errorArgument)));
        WriteUsage(errors);
        return kUsageError;
    case ConsoleOptions::kList:
        break;
    }
    return List(options);
}

int ConsoleProgram::Start()
{
    int started = snapshot.Start(2, 0);
    processes.Load();
    return started;
}

// Starts, takes the snapshot and writes the rows the filters select from the tables it read, as the window shows
// them: a table that could not be read costs no row of the others. Nothing is written to the output when no table
// asked for was read, nor when filters select no row. The exit code follows the precedence ExitCode gives.
int ConsoleProgram::List(const ConsoleOptions& options)
{
    if (!Start()) {
        errors.Write("QuorlCon: " + std::string(snapshot.errorText) + "\r\n");
        return kTablesUnread;
    }
    int asked[kEndpointTableCount];
    for (int table = 0; table < kEndpointTableCount; ++table)
        asked[table] = options.Reads(kEndpointTables[table]);
    const int complete = snapshot.Take(asked, options.fullPath);
    if (!complete)
        ReportUnreadTables();
    if (!complete && !snapshot.ReadAny())
        return kTablesUnread;
    const std::vector<const ConnectionRecord*> rows = ListedRows(snapshot, options);
    const bool noMatch = rows.empty() && !options.filters.empty();
    const int written = noMatch || WriteRows(rows, options);
    const int ownersMissing = ReportOwnersMissing();
    if (!written)
        return ReportWriteFailure();
    if (!complete)
        return kTablesUnread;
    if (ownersMissing)
        return kOwnersMissing;
    return noMatch ? kNoMatch : kSucceeded;
}

int ConsoleProgram::WriteUsage(ConsoleWriter& writer)
{
    std::string names;
    for (int column = 0; column < ConnectionFormat::kColumnCount; ++column)
        names += (column ? " " : "") + ConsoleText::ColumnName(column);
    return writer.Write(ConsoleText::Format(IDS_CONSOLE_USAGE, names));
}

// Says which tables could not be read, and why.
void ConsoleProgram::ReportUnreadTables()
{
    for (int table = 0; table < kEndpointTableCount; ++table) {
        if (snapshot.unread[table])
            errors.Write(ConsoleText::Format(IDS_CONSOLE_TABLE_UNREAD, kEndpointTables[table].name) + WhyUnread(table));
    }
}

// Says which tables were read without their owners; answers how many.
int ConsoleProgram::ReportOwnersMissing()
{
    int missing = 0;
    for (int table = 0; table < kEndpointTableCount; ++table) {
        if (snapshot.WithoutOwners(table)) {
            errors.Write(ConsoleText::Format(IDS_CONSOLE_OWNERS_MISSING, kEndpointTables[table].name));
            ++missing;
        }
    }
    return missing;
}

// Says that the output could not be written, with the system's words and code.
int ConsoleProgram::ReportWriteFailure()
{
    const DWORD code = output.error;
    errors.Write(ConsoleText::Format(IDS_CONSOLE_WRITE_FAILED, ErrorText(code), std::to_string(code)));
    return kOutputFailed;
}

// Why a table could not be read: no IP Helper, or the system's words and code for the failed read, or, where the
// system gave no code (no function reads the table), that it did not give it.
std::string ConsoleProgram::WhyUnread(int table) const
{
    const DWORD code = snapshot.unreadError[table];
    if (!snapshot.ipHlpApi)
        return ConsoleText::Load(IDS_CONSOLE_NO_IP_HELPER);
    if (code == 0)
        return ConsoleText::Load(IDS_CONSOLE_TABLE_REFUSED);
    return ConsoleText::Format(IDS_CONSOLE_TABLE_ERROR, ErrorText(code), std::to_string(code));
}

int ConsoleProgram::WriteRows(const std::vector<const ConnectionRecord*>& rows, const ConsoleOptions& options)
{
    return options.csv ? WriteCsv(rows) : WriteLines(rows);
}

// The lines that Copy all gives: the name and ID fields as wide as their longest texts. Each line begins with its
// owner's name, which a console gets whole.
int ConsoleProgram::WriteLines(const std::vector<const ConnectionRecord*>& rows)
{
    ConnectionFormat::Widths widths;
    for (const ConnectionRecord* row : rows)
        ConnectionFormat::Widen(widths, row);
    char line[ConnectionFormat::kLineSize];
    for (const ConnectionRecord* row : rows) {
        int length = ConnectionFormat::FormatLine(row, widths, line);
        if (!output.Write(std::string(line, length), lstrlenA(row->processName), snapshot.WholeName(row->processId)))
            return 0;
    }
    return 1;
}

// A header of the column titles, then one record per row, each line ended by CR LF; each record begins with its
// owner's name, which a console gets whole.
int ConsoleProgram::WriteCsv(const std::vector<const ConnectionRecord*>& rows)
{
    std::string header;
    for (int column = 0; column < ConnectionFormat::kColumnCount; ++column)
        AppendField(header, column, ConsoleText::ColumnTitle(column));
    if (!output.Write(header + "\r\n"))
        return 0;
    for (const ConnectionRecord* row : rows) {
        std::string line;
        std::wstring wholeName;
        AppendField(line, 0, std::string(row->processName));
        AppendField(wholeName, 0, snapshot.WholeName(row->processId));
        const size_t nameLength = line.size();
        for (int column = 1; column < ConnectionFormat::kColumnCount; ++column)
            AppendField(line, column, std::string(ConnectionFormat::CellText(*row, column)));
        if (!output.Write(line + "\r\n", nameLength, wholeName))
            return 0;
    }
    return 1;
}

// An argument, which arrives in UTF-8, in the text code page of the messages that quote it.
std::string ConsoleProgram::InTextCodePage(const std::string& argument) const
{
    return ConsoleText::Narrow(ConsoleText::Widen(argument, CP_UTF8), textCodePage);
}
