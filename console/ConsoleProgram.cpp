// ConsoleProgram: usage and messages, the rows filtered and sorted as the window sorts them, as Copy's lines or CSV.
#include "console/ConsoleProgram.h"
#include "console/ConsoleText.h"
#include "app/ConnectionFormat.h"
#include "app/SnapshotChanges.h"
#include "net/ErrorText.h"
#include "res/resource.h"
#include <algorithm>
#include <unordered_map>

namespace {
// The window's first refresh sorts by the type column, descending: UDP first.
const int kFirstSortColumn = 1;

// Sorts the rows by the column, ascending or not, each row's record as the projection gives it; tied rows keep their
// order.
template <class Row, class Project>
void SortRows(std::vector<Row>& rows, int column, int ascending, Project record)
{
    std::stable_sort(rows.begin(), rows.end(), [column, ascending, record](const Row& p, const Row& q) {
        int order = ConnectionFormat::Compare(*record(p), *record(q), column);
        return ascending ? order < 0 : order > 0;
    });
}

// Puts the rows in the window's order: that of its first refresh (ties in the order given), then, for -s or -r, that
// of a header click, which sorts the list as it stands, so tied rows stay as the first refresh left them.
template <class Row, class Project>
void SortAsListed(std::vector<Row>& rows, const ConsoleOptions& options, Project record)
{
    SortRows(rows, kFirstSortColumn, 0, record);
    if (options.sorted || options.reverse)
        SortRows(rows, options.sortColumn, options.Ascending(), record);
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
    SortAsListed(rows, options, [](const ConnectionRecord* row) { return row; });
    return rows;
}

// The leading columns of watch mode's CSV.
const char kWatchCsvColumns[] = "Time,Change,";

// How long the handler of the console closing lets the last batch be written before the system ends the program.
const DWORD kLastBatchWait = 4000;

// Watch mode's stop: asked for by the console's control handler, answered once the last batch is written.
HANDLE stopAsked = nullptr;
HANDLE lastBatchWritten = nullptr;

// Ctrl+C, Ctrl+Break and the console closing end watch mode after its batch; where the system ends the program as
// soon as the handler returns, the handler waits for that batch.
BOOL WINAPI OnConsoleControl(DWORD event)
{
    SetEvent(stopAsked);
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        WaitForSingleObject(lastBatchWritten, kLastBatchWait);
    return TRUE;
}

// The local time to the millisecond, as a change line begins.
std::string TimeStamp(ConsoleProgram::GetLocalTimeFn getLocalTime)
{
    SYSTEMTIME now = {};
    getLocalTime(&now);
    char text[32];
    wsprintfA(text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
              now.wSecond, now.wMilliseconds);
    return text;
}

// Each record's owner's whole name, by process ID.
std::unordered_map<DWORD, std::wstring> OwnerNames(const ConsoleSnapshot& snapshot)
{
    std::unordered_map<DWORD, std::wstring> names;
    for (const ConnectionRecord& record : snapshot.records)
        names.emplace(record.processId, snapshot.WholeName(record.processId));
    return names;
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
    return options.watch ? Watch(options) : List(options);
}

int ConsoleProgram::WaitForNextRead(DWORD milliseconds)
{
    return WaitForSingleObject(stopAsked, milliseconds) == WAIT_TIMEOUT;
}

// Lists the rows as List does, then reads the tables again after each interval and writes the rows that appeared,
// vanished or changed state since the read before, filtered and ordered as the listing, until asked to stop. A table
// that cannot be read is said when it starts failing and when it reads again; its rows meanwhile stay as they were
// read last. Owners are looked up once while they run.
int ConsoleProgram::Watch(const ConsoleOptions& options)
{
    if (!Start()) {
        errors.Write("QuorlCon: " + std::string(snapshot.errorText) + "\r\n");
        return kTablesUnread;
    }
    stopAsked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    lastBatchWritten = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    int asked[kEndpointTableCount];
    for (int table = 0; table < kEndpointTableCount; ++table)
        asked[table] = options.Reads(kEndpointTables[table]);
    snapshot.Take(asked, options.fullPath);
    ReportReadChanges();
    ConnectionFormat::Widths widths;
    std::vector<ConnectionRecord> previous = snapshot.records;
    std::unordered_map<DWORD, std::wstring> previousNames = OwnerNames(snapshot);
    ServiceNames previousServices = snapshot.services;
    std::vector<Change> listing;
    for (const ConnectionRecord& record : previous)
        listing.push_back({&record, &previousNames[record.processId], &previousServices, 0});
    int written = WriteChanges(listing, options, widths, true);
    while (written && WaitForNextRead(static_cast<DWORD>(options.watchSeconds) * 1000)) {
        snapshot.Take(asked, options.fullPath);
        ReportReadChanges();
        for (const ConnectionRecord& record : previous) {
            if (snapshot.unread[TableOf(record)])
                snapshot.records.push_back(record);
        }
        std::unordered_map<DWORD, std::wstring> names = OwnerNames(snapshot);
        for (auto& name : names) {
            if (name.second.empty() && previousNames.count(name.first))
                name.second = previousNames[name.first];
        }
        const SnapshotChanges found =
            Compare(previous.data(), previous.size(), snapshot.records.data(), snapshot.records.size());
        std::vector<Change> changes;
        const auto fresh = [&](size_t at, char mark) {
            const DWORD processId = snapshot.records[at].processId;
            return Change{&snapshot.records[at], &names[processId], &snapshot.services, mark};
        };
        for (size_t at : found.appeared)
            changes.push_back(fresh(at, '+'));
        for (size_t at : found.vanished)
            changes.push_back({&previous[at], &previousNames[previous[at].processId], &previousServices, '-'});
        for (size_t at : found.restated)
            changes.push_back(fresh(at, '~'));
        written = changes.empty() || WriteChanges(changes, options, widths, false);
        previous = snapshot.records;
        previousNames.swap(names);
        previousServices = snapshot.services;
        ConnectionFormat::services = &snapshot.services;
    }
    SetEvent(lastBatchWritten);
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    return written ? kSucceeded : ReportWriteFailure();
}

// Writes the rows that the filters select, in the listing's order: the first listing as List writes it (with -c under
// the header of watch mode's columns), each later batch as change lines, the time and the mark before each row. The
// fields widen for a longer text than came before, and stay so.
int ConsoleProgram::WriteChanges(const std::vector<Change>& changes, const ConsoleOptions& options,
                                 ConnectionFormat::Widths& widths, bool listing)
{
    std::vector<Change> rows;
    for (const Change& change : changes) {
        if (options.Lists(*change.row, *change.owner, change.services->Of(change.row->processId)))
            rows.push_back(change);
    }
    SortAsListed(rows, options, [](const Change& change) { return change.row; });
    const std::string time = TimeStamp(getLocalTime);
    if (options.csv && listing && !WriteCsvHeader(kWatchCsvColumns))
        return 0;
    // A row's services are those of the read that listed it: a vanished row keeps the services it had.
    for (const Change& change : rows) {
        ConnectionFormat::services = change.services;
        ConnectionFormat::Widen(widths, change.row);
    }
    for (const Change& change : rows) {
        ConnectionFormat::services = change.services;
        const char mark[2] = {change.mark, '\0'};
        std::string lead;
        if (options.csv)
            lead = time + "," + mark + ",";
        else if (!listing)
            lead = time + " " + mark + " ";
        const int written = output.Write(lead) && (options.csv ? WriteCsvRecord(*change.row, *change.owner)
                                                               : WriteLine(*change.row, *change.owner, widths));
        if (!written)
            return 0;
    }
    return 1;
}

// Says which tables started failing, and why, and which read again since.
void ConsoleProgram::ReportReadChanges()
{
    for (int table = 0; table < kEndpointTableCount; ++table) {
        if (snapshot.unread[table] && !failing[table])
            errors.Write(ConsoleText::Format(IDS_CONSOLE_TABLE_UNREAD, kEndpointTables[table].name) + WhyUnread(table));
        else if (!snapshot.unread[table] && failing[table])
            errors.Write(ConsoleText::Format(IDS_CONSOLE_TABLE_READS_AGAIN, kEndpointTables[table].name));
        failing[table] = snapshot.unread[table];
    }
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

// The lines that Copy all gives: the name and ID fields as wide as their longest texts.
int ConsoleProgram::WriteLines(const std::vector<const ConnectionRecord*>& rows)
{
    ConnectionFormat::Widths widths;
    for (const ConnectionRecord* row : rows)
        ConnectionFormat::Widen(widths, row);
    for (const ConnectionRecord* row : rows) {
        if (!WriteLine(*row, snapshot.WholeName(row->processId), widths))
            return 0;
    }
    return 1;
}

// A header of the column titles, then one record per row.
int ConsoleProgram::WriteCsv(const std::vector<const ConnectionRecord*>& rows)
{
    if (!WriteCsvHeader(""))
        return 0;
    for (const ConnectionRecord* row : rows) {
        if (!WriteCsvRecord(*row, snapshot.WholeName(row->processId)))
            return 0;
    }
    return 1;
}

// One line of the listing, ended by CR LF; it begins with its owner's name, which a console gets whole.
int ConsoleProgram::WriteLine(const ConnectionRecord& row, const std::wstring& owner,
                              const ConnectionFormat::Widths& widths)
{
    char line[ConnectionFormat::kLineSize];
    const int length = ConnectionFormat::FormatLine(&row, widths, line);
    return output.Write(std::string(line, length), lstrlenA(row.processName), owner);
}

// The header of the column titles after the leading columns given, ended by CR LF.
int ConsoleProgram::WriteCsvHeader(const char* leading)
{
    std::string header;
    for (int column = 0; column < ConnectionFormat::kColumnCount; ++column)
        AppendField(header, column, ConsoleText::ColumnTitle(column));
    return output.Write(leading + header + "\r\n");
}

// One CSV record, ended by CR LF; it begins with its owner's name, which a console gets whole.
int ConsoleProgram::WriteCsvRecord(const ConnectionRecord& row, const std::wstring& owner)
{
    std::string line;
    std::wstring wholeName;
    AppendField(line, 0, std::string(row.processName));
    AppendField(wholeName, 0, owner);
    const size_t nameLength = line.size();
    for (int column = 1; column < ConnectionFormat::kColumnCount; ++column)
        AppendField(line, column, std::string(ConnectionFormat::CellText(row, column)));
    return output.Write(line + "\r\n", nameLength, wholeName);
}

// An argument, which arrives in UTF-8, in the text code page of the messages that quote it.
std::string ConsoleProgram::InTextCodePage(const std::string& argument) const
{
    return ConsoleText::Narrow(ConsoleText::Widen(argument, CP_UTF8), textCodePage);
}
