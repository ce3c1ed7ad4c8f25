// ConsoleProgram: QuorlCon's run: the command line read, one snapshot taken, its rows written, the exit code.
#pragma once
#include "console/ConsoleOptions.h"
#include "console/ConsoleSnapshot.h"
#include "console/ConsoleWriter.h"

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

    ConsoleSnapshot snapshot;

private:
    int List(const ConsoleOptions& options);
    int WriteUsage(ConsoleWriter& writer);
    void ReportUnreadTables();
    int ReportOwnersMissing();
    int ReportWriteFailure();
    int WriteRows(const std::vector<const ConnectionRecord*>& rows, const ConsoleOptions& options);
    std::string WhyUnread(int table) const;
    int WriteLines(const std::vector<const ConnectionRecord*>& rows);
    int WriteCsv(const std::vector<const ConnectionRecord*>& rows);
    std::string InTextCodePage(const std::string& argument) const;

    ProcessInspector& processes;
    ConsoleWriter output;
    ConsoleWriter errors;
    UINT textCodePage;
};
