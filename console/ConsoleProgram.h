// ConsoleProgram: QuorlCon's run: the command line read, one snapshot taken, its rows written, the exit code.
#pragma once
#include "console/ConsoleOptions.h"
#include "console/ConsoleSnapshot.h"
#include "console/ConsoleWriter.h"
#include "app/ConnectionFormat.h"

class ConsoleProgram {
public:
    // Where several hold, a usage error ends the run before anything is written, and so do unread tables where no
    // table was read; then an output that failed goes before unread tables, those before owners missing, and that
    // before no match (a filter finds no row that a table did not give, nor one whose owner is unknown).
    enum ExitCode {
        kSucceeded = 0,
        kTablesUnread = 1,
        kUsageError = 2,
        kOutputFailed = 3,
        kNoMatch = 4,          // filters were given and no row matched them
        kOwnersMissing = 5,    // a table was read without its owners; its rows were written
    };

    // Rows and the usage go to output, messages to errors; texts are converted as ConsoleWriter says.
    ConsoleProgram(ProcessInspector& processes, HANDLE output, HANDLE errors, UINT textCodePage,
                   UINT outputCodePage);
    virtual ~ConsoleProgram() = default;
    ConsoleProgram(const ConsoleProgram&) = delete;
    ConsoleProgram& operator=(const ConsoleProgram&) = delete;

    // Runs with the arguments that follow the program's name, in UTF-8, and answers the exit code.
    int Run(int count, const char* const* arguments);
    // Starts the network tables (Winsock 2.0 and IP Helper) and binds the process library, as the window's start-up
    // does; answers 0 when Winsock does not start.
    virtual int Start();
    // Waits the interval between two reads of watch mode; answers 0 at once, or as soon as Ctrl+C, Ctrl+Break or the
    // console closing asks to stop.
    virtual int WaitForNextRead(DWORD milliseconds);

    // The local time of a change line, in a field that tests replace; its type is the header's.
    using GetLocalTimeFn = decltype(&::GetLocalTime);
    GetLocalTimeFn getLocalTime = ::GetLocalTime;

    ConsoleSnapshot snapshot;

private:
    // A row of a change line or record: its record, its owner's whole name, and its mark (0 in the first listing).
    struct Change {
        const ConnectionRecord* row;
        const std::wstring* owner;
        const ServiceNames* services;   // those of the read that listed the row
        char mark;
    };

    int List(const ConsoleOptions& options);
    int Watch(const ConsoleOptions& options);
    int WriteChanges(const std::vector<Change>& changes, const ConsoleOptions& options, ConnectionFormat::Widths& widths,
                     bool listing);
    void ReportReadChanges();
    int WriteUsage(ConsoleWriter& writer);
    void ReportUnreadTables();
    int ReportOwnersMissing();
    int ReportWriteFailure();
    int WriteRows(const std::vector<const ConnectionRecord*>& rows, const ConsoleOptions& options);
    std::string WhyUnread(int table) const;
    int WriteLines(const std::vector<const ConnectionRecord*>& rows);
    int WriteCsv(const std::vector<const ConnectionRecord*>& rows);
    int WriteLine(const ConnectionRecord& row, const std::wstring& owner, const ConnectionFormat::Widths& widths);
    int WriteCsvHeader(const char* leading);
    int WriteCsvRecord(const ConnectionRecord& row, const std::wstring& owner);
    std::string InTextCodePage(const std::string& argument) const;

    ProcessInspector& processes;
    ConsoleWriter output;
    ConsoleWriter errors;
    UINT textCodePage;
    int failing[kEndpointTableCount] = {};   // watch mode: by table, whether its last read failed, as said
};
