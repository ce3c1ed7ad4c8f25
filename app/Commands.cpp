// The commands of the main window: toggles, refresh, kill, close, properties, About and the two copies.
#include "app/Commands.h"
#include "app/AboutBox.h"
#include "app/AppState.h"
#include "app/ClipboardExport.h"
#include "app/MainWindow.h"
#include "app/RefreshCycle.h"
#include "app/ShellPath.h"
#include "res/resource.h"
#include <shellapi.h>
#include <algorithm>
#include <vector>

#ifndef _WIN64
static_assert(sizeof(SHELLEXECUTEINFOA) == 60, "SHELLEXECUTEINFOA of a 32-bit build");
#endif

namespace {
// The process ID of a row whose table named no owner.
const DWORD kNoOwner = 0xFFFFFFFF;

// Processes that no one can end: the idle process and the system.
const DWORD kSystemProcesses[] = {0, 4};

// The record behind the current row, or null when no row is current.
const ConnectionRecord* CurrentRecord()
{
    const int position = app.connectionList.CurrentItem();
    return position >= 0 ? app.connections.At(app.connectionList.GetItemParam(position)) : nullptr;
}

// Asks a Yes/No question over the main window; 1 for Yes.
int Confirm(HWND window, const char* question)
{
    return MessageBoxA(window, question, kAppTitle, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ShowFailure(HWND window, UINT textId)
{
    MessageBoxA(window, LoadResourceText(textId, nullptr, 0), kAppTitle, MB_ICONERROR);
}

// Shows an error box whose text is a template with one process ID.
void ShowProcessFailure(HWND window, UINT textId, DWORD processId)
{
    char text[1024];
    wsprintfA(text, LoadResourceText(textId, nullptr, 0), processId);
    MessageBoxA(window, text, kAppTitle, MB_ICONERROR);
}

// The text that says why a process cannot be ended, or 0 when it may be tried: the system's own processes cannot,
// nor can one that was not running when the list was read, since only processes of that snapshot are ever opened.
UINT WhyNotKillable(DWORD processId)
{
    for (DWORD system : kSystemProcesses) {
        if (processId == system)
            return IDS_KILL_SYSTEM_PROCESS;
    }
    const std::vector<DWORD>& snapshot = app.processes.processIds;
    return std::find(snapshot.begin(), snapshot.end(), processId) == snapshot.end() ? IDS_KILL_UNLISTED : 0;
}

void Refresh(HWND)
{
    RefreshConnections();
}

// Flips one view flag and rebuilds the list under it.
template <int AppState::*flag>
void Toggle(HWND)
{
    app.*flag = !(app.*flag);
    RefreshConnections();
}

// Asks about the current record's process by its ID and path, or its ID alone when it has no name, then ends it;
// refreshes after Yes whatever came of it. A row without owner beeps; a process that cannot be ended says why.
void KillCurrentProcess(HWND window)
{
    const ConnectionRecord* record = CurrentRecord();
    if (!record)
        return;
    const DWORD processId = record->processId;
    if (processId == kNoOwner) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    if (const UINT reason = WhyNotKillable(processId)) {
        ShowProcessFailure(window, reason, processId);
        return;
    }
    char path[MAX_PATH];
    char question[1024];
    if (app.processes.GetProcessPath(processId, path, MAX_PATH))
        wsprintfA(question, LoadResourceText(IDS_CONFIRM_KILL, nullptr, 0), processId, path);
    else
        wsprintfA(question, LoadResourceText(IDS_CONFIRM_KILL_ID, nullptr, 0), processId);
    if (!Confirm(window, question))
        return;
    if (!app.processes.KillProcess(processId))
        ShowFailure(window, IDS_KILL_FAILED);
    RefreshConnections();
}

// Asks, then deletes the current established TCP connection; refreshes after Yes whatever came of it.
void CloseCurrentConnection(HWND window)
{
    const ConnectionRecord* record = CurrentRecord();
    if (!record || record->protocol != kProtocolTcp || record->tcpState != MIB_TCP_STATE_ESTAB) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    ConnectionRecord connection = *record;
    char local[32];
    char remote[32];
    char question[1024];
    wsprintfA(question, LoadResourceText(IDS_CONFIRM_CLOSE, nullptr, 0), FormatIPv4(connection.localAddress, local),
              connection.localPort, FormatIPv4(connection.remoteAddress, remote), connection.remotePort);
    if (!Confirm(window, question))
        return;
    const int closed = app.collector.CloseTcpConnection(connection.localAddress, connection.localPort,
                                                        connection.remoteAddress, connection.remotePort,
                                                        MIB_TCP_STATE_ESTAB);
    if (closed <= 0)
        ShowFailure(window, closed == NetTableSource::kTableUnread ? IDS_CLOSE_UNREAD : IDS_CLOSE_FAILED);
    RefreshConnections();
}

// Opens the shell's property sheet of the current record's executable, by the path that names its file; a name
// without a folder has none.
void ShowProperties(HWND)
{
    const ConnectionRecord* record = CurrentRecord();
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
    if (!CurrentRecord())
        return;
    int position = app.connectionList.CurrentItem();
    CopyRowsToClipboard(position, position + 1);
}

void CopyAll(HWND)
{
    CopyRowsToClipboard(0, app.connectionList.GetItemCount());
}

struct Command {
    UINT identifier;
    void (*run)(HWND window);
};

const Command kCommands[] = {
    {CMD_REFRESH, Refresh},
    {CMD_SHOW_TCP, Toggle<&AppState::showTcp>},
    {CMD_SHOW_UDP, Toggle<&AppState::showUdp>},
    {CMD_SHOW_PATH, Toggle<&AppState::showFullPath>},
    {CMD_KILL_PROCESS, KillCurrentProcess},
    {CMD_CLOSE_CONNECTION, CloseCurrentConnection},
    {CMD_PROPERTIES, ShowProperties},
    {CMD_ABOUT, ShowAbout},
    {CMD_COPY_LINE, CopyLine},
    {CMD_COPY_ALL, CopyAll},
};
}

// Runs the command of that identifier; any other identifier, Esc's IDCANCEL among them, does nothing.
INT_PTR ExecuteCommand(HWND window, UINT identifier)
{
    for (const Command& command : kCommands) {
        if (command.identifier == identifier) {
            command.run(window);
            break;
        }
    }
    return TRUE;
}
