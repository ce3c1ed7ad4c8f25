// The commands of the main window: toggles, refresh, kill, close, properties, About and the two copies.
#include "app/Commands.h"
#include "app/AboutBox.h"
#include "app/AppState.h"
#include "app/ClipboardExport.h"
#include "app/MainWindow.h"
#include "app/RefreshCycle.h"
#include "app/ShellPath.h"
#include "net/ErrorText.h"
#include "res/resource.h"
#include <shellapi.h>
#include <cstdio>

#ifndef _WIN64
static_assert(sizeof(SHELLEXECUTEINFOA) == 60, "SHELLEXECUTEINFOA of a 32-bit build");
#endif

namespace {
// The process ID of a row whose table named no owner.
const DWORD kNoOwner = 0xFFFFFFFF;

// Processes that no one can end: the idle process and the system.
const DWORD kSystemProcesses[] = {0, 4};

// Asks a Yes/No question over the main window; 1 for Yes.
int Confirm(HWND window, const char* question)
{
    return MessageBoxA(window, question, kAppTitle, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// A box that says what stopped a command: its text, and its icon, MB_ICONINFORMATION where what the user wanted has
// happened already, else MB_ICONERROR.
struct Report {
    UINT textId;
    UINT icon;
};

// The report for one cause of a command's failure.
template <class Cause>
struct CauseReport {
    Cause cause;
    Report report;
};

// The report that the table gives the cause, or otherwise.
template <class Cause, size_t count>
Report ReportFor(const CauseReport<Cause> (&table)[count], Cause cause, const Report& otherwise)
{
    for (const CauseReport<Cause>& entry : table) {
        if (entry.cause == cause)
            return entry.report;
    }
    return otherwise;
}

// Shows the report's text, a template filled in with the arguments, in a box over the main window.
template <class... Arguments>
void ShowReport(HWND window, const Report& report, Arguments... arguments)
{
    char text[1024];
    wsprintfA(text, LoadResourceText(report.textId, nullptr, 0), arguments...);
    MessageBoxA(window, text, kAppTitle, report.icon);
}

// What a close that deleted nothing says, by the code the system refused it with; no code: no row matched, so the
// connection had gone, as it had when the deletion found none (ERROR_NOT_FOUND). Many versions refuse a program
// without administrator rights with 317 in place of 5.
const CauseReport<DWORD> kCloseRefusals[] = {
    {NO_ERROR, {IDS_CLOSE_GONE, MB_ICONINFORMATION}},
    {ERROR_NOT_FOUND, {IDS_CLOSE_GONE, MB_ICONINFORMATION}},
    {ERROR_ACCESS_DENIED, {IDS_CLOSE_NEEDS_ADMIN, MB_ICONERROR}},
    {ERROR_MR_MID_NOT_FOUND, {IDS_CLOSE_NEEDS_ADMIN, MB_ICONERROR}},
};
const Report kCloseFailed = {IDS_CLOSE_FAILED, MB_ICONERROR};
const Report kCloseUnread = {IDS_CLOSE_UNREAD, MB_ICONERROR};

// What a kill that ended nothing says, by what stopped it; each text takes the process ID, then the system's words
// and code where it names them.
const CauseReport<ProcessInspector::KillOutcome> kKillReports[] = {
    {ProcessInspector::kKillGone, {IDS_KILL_GONE, MB_ICONINFORMATION}},
    {ProcessInspector::kKillDenied, {IDS_KILL_NEEDS_ADMIN, MB_ICONERROR}},
    {ProcessInspector::kKillProtected, {IDS_KILL_PROTECTED, MB_ICONERROR}},
    {ProcessInspector::kKillUnlisted, {IDS_KILL_UNLISTED, MB_ICONERROR}},
    {ProcessInspector::kKillReused, {IDS_KILL_REUSED, MB_ICONINFORMATION}},
    {ProcessInspector::kKillUnverified, {IDS_KILL_UNVERIFIED, MB_ICONERROR}},
    {ProcessInspector::kKillEnding, {IDS_KILL_ENDING, MB_ICONINFORMATION}},
};
const Report kKillFailed = {IDS_KILL_FAILED, MB_ICONERROR};

// The text that says why a process cannot be ended, or 0 when it may be tried: the system's own processes cannot,
// nor can one that was not running when the list was read, since only processes of that snapshot are ever opened.
UINT WhyNotKillable(DWORD processId)
{
    for (DWORD system : kSystemProcesses) {
        if (processId == system)
            return IDS_KILL_SYSTEM_PROCESS;
    }
    return app.processes.IsListed(processId) ? 0 : IDS_KILL_UNLISTED;
}

// Adds to Kill's question the services that ending the process stops, where it hosts any.
void AppendServicesStopped(char* question, int size, DWORD processId)
{
    const char* services = app.services.Text(processId);
    if (!*services)
        return;
    const int length = lstrlenA(question);
    _snprintf(question + length, size - length, LoadResourceText(IDS_KILL_STOPS_SERVICES, nullptr, 0), services);
    question[size - 1] = '\0';
}

void Refresh(HWND)
{
    RefreshConnections();
}

// Flips one view flag, shows it on its button and lists afresh what it shows.
template <int AppState::*flag>
void Toggle(HWND)
{
    app.*flag = !(app.*flag);
    UpdateViewButtons();
    RebuildConnections();
}

// The path toggle names every owner anew.
void TogglePath(HWND window)
{
    app.collector.ForgetOwners();
    Toggle<&AppState::showFullPath>(window);
}

// Turns automatic refreshing on or off.
void ToggleLive(HWND)
{
    app.live.Switch(!app.live.on);
    UpdateLiveState();
}

// Adds to Kill's question that only the process list's file name can tell the process from a later one of its ID,
// where the system lets it be ended but not read.
void AppendNameOnlyCheck(char* question, int size, DWORD processId)
{
    if (!app.processes.KillChecksNameOnly(processId))
        return;
    const int length = lstrlenA(question);
    lstrcpynA(question + length, LoadResourceText(IDS_KILL_NAME_ONLY, nullptr, 0), size - length);
}

// Asks about the current record's process by its ID and the path the refresh named it by, or its ID alone when it had
// no name, then ends it and says what stopped it, if anything; refreshes after Yes whatever came of it. A row without
// owner beeps; a process that cannot be ended says why before it is asked about.
void KillCurrentProcess(HWND window)
{
    const ConnectionRecord* record = app.connectionList.CurrentRecord();
    if (!record)
        return;
    const DWORD processId = record->processId;
    if (processId == kNoOwner) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    if (const UINT reason = WhyNotKillable(processId)) {
        ShowReport(window, {reason, MB_ICONERROR}, processId);
        return;
    }
    const char* path = app.collector.PathOf(processId);
    char question[2048];
    if (*path)
        wsprintfA(question, LoadResourceText(IDS_CONFIRM_KILL, nullptr, 0), processId, path);
    else
        wsprintfA(question, LoadResourceText(IDS_CONFIRM_KILL_ID, nullptr, 0), processId);
    AppendServicesStopped(question, sizeof(question), processId);
    AppendNameOnlyCheck(question, sizeof(question), processId);
    if (!Confirm(window, question))
        return;
    if (!app.processes.KillProcess(processId)) {
        const DWORD code = app.processes.killError;
        ShowReport(window, ReportFor(kKillReports, app.processes.killOutcome, kKillFailed), processId,
                   ErrorText(code).c_str(), code);
    }
    RefreshConnections();
}

// Asks, then deletes the current established IPv4 TCP connection and says what stopped it, if anything; refreshes
// after Yes whatever came of it.
void CloseCurrentConnection(HWND window)
{
    const ConnectionRecord* record = app.connectionList.CurrentRecord();
    if (!record || !IsClosable(*record) || app.connectionList.IsVanished(app.connectionList.CurrentItem())) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    ConnectionRecord connection = *record;
    char local[32];
    char remote[32];
    char question[1024];
    wsprintfA(question, LoadResourceText(IDS_CONFIRM_CLOSE, nullptr, 0), FormatIPv4(connection.localAddress.ipv4, local),
              connection.localPort, FormatIPv4(connection.remoteAddress.ipv4, remote), connection.remotePort);
    if (!Confirm(window, question))
        return;
    const int closed = app.collector.CloseTcpConnection(connection.localAddress.ipv4, connection.localPort,
                                                        connection.remoteAddress.ipv4, connection.remotePort,
                                                        MIB_TCP_STATE_ESTAB);
    if (closed <= 0) {
        const DWORD refusal = app.collector.closeError;
        const Report report = closed == NetTableSource::kTableUnread ? kCloseUnread
                                                                     : ReportFor(kCloseRefusals, refusal, kCloseFailed);
        ShowReport(window, report, ErrorText(refusal).c_str(), refusal);
    }
    RefreshConnections();
}

// Opens the shell's property sheet of the current record's executable, by the path that names its file; a name
// without a folder has none.
void ShowProperties(HWND)
{
    const ConnectionRecord* record = app.connectionList.CurrentRecord();
    char path[MAX_PATH];
    char file[MAX_PATH];
    if (!record || !app.processes.GetProcessPath(record->processId, path, MAX_PATH, file) || !ShellPath::IsFile(file))
        return;
    char shellPath[MAX_PATH];
    ShellPath::Map(file, shellPath, MAX_PATH);
    SHELLEXECUTEINFOA execute = {};
    execute.cbSize = sizeof(execute);
    execute.fMask = SEE_MASK_INVOKEIDLIST;
    execute.lpVerb = "properties";
    execute.lpFile = shellPath;
    ShellExecuteExA(&execute);
}

void ShowAbout(HWND)
{
    DialogBoxParamA(app.instance, MAKEINTRESOURCEA(IDD_ABOUT), nullptr, AboutDialogProc, 0);
}

// Copies the current row; without one the clipboard keeps what it held.
void CopyLine(HWND)
{
    if (!app.connectionList.CurrentRecord())
        return;
    int position = app.connectionList.CurrentItem();
    CopyRowsToClipboard(position, position + 1);
}

// Copies the rows the list shows, which the filter may have narrowed.
void CopyAll(HWND)
{
    CopyRowsToClipboard(0, app.connectionList.GetItemCount());
}

// Gives the filter field the keyboard, its text selected, so that typing replaces it.
void FindInFilter(HWND window)
{
    SendMessageA(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(app.filterWindow), TRUE);
}

struct Command {
    UINT identifier;
    void (*run)(HWND window);
};

const Command kCommands[] = {
    {CMD_REFRESH, Refresh},
    {CMD_SHOW_TCP, Toggle<&AppState::showTcp>},
    {CMD_SHOW_UDP, Toggle<&AppState::showUdp>},
    {CMD_SHOW_PATH, TogglePath},
    {CMD_LIVE, ToggleLive},
    {CMD_KILL_PROCESS, KillCurrentProcess},
    {CMD_CLOSE_CONNECTION, CloseCurrentConnection},
    {CMD_PROPERTIES, ShowProperties},
    {CMD_ABOUT, ShowAbout},
    {CMD_COPY_LINE, CopyLine},
    {CMD_COPY_ALL, CopyAll},
    {CMD_FIND, FindInFilter},
};
}

// Runs the command of that identifier, holding Live's refreshes off until it returns; any other identifier, Esc's
// IDCANCEL among them, does nothing.
INT_PTR ExecuteCommand(HWND window, UINT identifier)
{
    for (const Command& command : kCommands) {
        if (command.identifier == identifier) {
            ++app.live.commandsRunning;
            command.run(window);
            --app.live.commandsRunning;
            break;
        }
    }
    return TRUE;
}
