// ProcessInspector: snapshot, path lookup and termination of processes, the debug privilege on around each or a batch.
#include "proc/ProcessInspector.h"
#include "proc/EntryPoint.h"
#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

// Processes that have a name even when they cannot be opened: the idle process and the system.
struct FixedName {
    DWORD processId;
    const char* name;
};
const FixedName kFixedNames[] = {
    {0, "System Idle Process"},
    {2, "System"},
    {4, "System"},
    {8, "System"},
};

const DWORD kTerminateExitCode = 0xDEAD;

// What a refused OpenProcess tells, without and with the debug privilege on. No process has the ID any more: the
// system answers ERROR_INVALID_PARAMETER. Access denied: without the privilege, the process is another account's or
// a service; with it, the process is protected, since the privilege opens every other one.
struct OpenRefusal {
    DWORD code;
    ProcessInspector::KillOutcome unprivileged;
    ProcessInspector::KillOutcome privileged;
};
const OpenRefusal kOpenRefusals[] = {
    {ERROR_INVALID_PARAMETER, ProcessInspector::kKillGone, ProcessInspector::kKillGone},
    {ERROR_ACCESS_DENIED, ProcessInspector::kKillDenied, ProcessInspector::kKillProtected},
};

ProcessInspector::KillOutcome OutcomeOfRefusal(DWORD code, int privileged)
{
    for (const OpenRefusal& refusal : kOpenRefusals) {
        if (refusal.code == code)
            return privileged ? refusal.privileged : refusal.unprivileged;
    }
    return ProcessInspector::kKillFailed;
}

#ifndef _WIN64
static_assert(sizeof(PROCESSENTRY32W) == 556, "PROCESSENTRY32W of a 32-bit build, the size its first entry is given");
#endif

// Opens the process with the given access; where that fails, sets gone when no process has the ID any more, which
// OpenProcess tells by ERROR_INVALID_PARAMETER.
HANDLE OpenOrTellGone(const ProcessInspector& inspector, DWORD access, DWORD processId, bool* gone)
{
    HANDLE process = inspector.openProcessFn(access, FALSE, processId);
    if (!process)
        *gone = GetLastError() == ERROR_INVALID_PARAMETER;
    return process;
}

// The image query, where the system has it (Vista and later), reads the path with limited access.
int ImagePath(const ProcessInspector& inspector, HANDLE process, char* path)
{
    DWORD length = MAX_PATH;
    return inspector.queryFullProcessImageNameFn(process, 0, path, &length) != FALSE;
}

int WideImagePath(const ProcessInspector& inspector, HANDLE process, wchar_t* path)
{
    DWORD length = MAX_PATH;
    return inspector.queryFullProcessImageNameWFn
        && inspector.queryFullProcessImageNameWFn(process, 0, path, &length) != FALSE;
}

// The module query names the executable for no module handle: the first module, without walking the module list.
int ModulePath(const ProcessInspector& inspector, HANDLE process, char* path)
{
    return inspector.getModuleFileNameExFn(process, nullptr, path, MAX_PATH) != 0;
}

int WideModulePath(const ProcessInspector& inspector, HANDLE process, wchar_t* path)
{
    return inspector.getModuleFileNameExWFn && inspector.getModuleFileNameExWFn(process, nullptr, path, MAX_PATH) != 0;
}

// A way to read a process's executable path: the access its handle needs, and its query in ANSI and in wide text.
struct PathSource {
    DWORD access;
    int (*ansi)(const ProcessInspector& inspector, HANDLE process, char* path);
    int (*wide)(const ProcessInspector& inspector, HANDLE process, wchar_t* path);
};
const PathSource kImageSource = {PROCESS_QUERY_LIMITED_INFORMATION, ImagePath, WideImagePath};
const PathSource kModuleSource = {PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, ModulePath, WideModulePath};

// An image name of the system's process list in the ANSI code page, as the ANSI functions give it, cut to size - 1
// characters; without flags, which every code page takes.
void CopyAnsiName(const ProcessInspector& inspector, const std::wstring& name, char* buffer, int size)
{
    char ansi[4 * MAX_PATH];
    if (!inspector.wideCharToMultiByteFn(inspector.ansiCodePage, 0, name.c_str(), -1, ansi, sizeof(ansi), nullptr,
                                         nullptr))
        ansi[0] = '\0';
    lstrcpynA(buffer, ansi, size);
}

// The calls that differ between a lookup in ANSI text and one in wide text.
template <class Char>
struct TextCalls;

template <>
struct TextCalls<char> {
    static bool HasImageQuery(const ProcessInspector& inspector) { return inspector.queryFullProcessImageNameFn; }
    static int Query(const PathSource& source, const ProcessInspector& inspector, HANDLE process, char* path)
    {
        return source.ansi(inspector, process, path);
    }
    static DWORD LongPath(const char* path, char* buffer, int size) { return GetLongPathNameA(path, buffer, size); }
    static void Copy(char* target, const char* text, int size) { lstrcpynA(target, text, size); }
    static void CopyName(const ProcessInspector& inspector, const std::wstring& name, char* buffer, int size)
    {
        CopyAnsiName(inspector, name, buffer, size);
    }
    // The path that a lookup keeps as part of the process's identity, which Kill reads in ANSI text.
    static const char* IdentityPath(const char* path) { return path; }
};

template <>
struct TextCalls<wchar_t> {
    static bool HasImageQuery(const ProcessInspector& inspector) { return inspector.queryFullProcessImageNameWFn; }
    static int Query(const PathSource& source, const ProcessInspector& inspector, HANDLE process, wchar_t* path)
    {
        return source.wide(inspector, process, path);
    }
    static DWORD LongPath(const wchar_t* path, wchar_t* buffer, int size)
    {
        return GetLongPathNameW(path, buffer, size);
    }
    static void Copy(wchar_t* target, const wchar_t* text, int size) { lstrcpynW(target, text, size); }
    static void CopyName(const ProcessInspector&, const std::wstring& name, wchar_t* buffer, int size)
    {
        lstrcpynW(buffer, name.c_str(), size);
    }
    static const char* IdentityPath(const wchar_t*) { return nullptr; }
};

// Writes the long form of path into buffer; where it fails or does not fit, the path itself cut to size - 1 characters.
// Answers whether the path names a file, which the long form is found for.
template <class Char>
int CopyLongFormOrPath(const Char* path, Char* buffer, int size)
{
    DWORD length = TextCalls<Char>::LongPath(path, buffer, size);
    if (length == 0 || length >= static_cast<DWORD>(size))
        TextCalls<Char>::Copy(buffer, path, size);
    return length != 0;
}

// Converts wide text into the ANSI code page, into a buffer of MAX_PATH characters; 0 where it does not fit or the code
// page has no character for one of its own. UTF-8 (65001) has every character and refuses the best-fit flag and the
// stand-in report, so it is asked without them.
int SpellInCodePage(const ProcessInspector& inspector, const wchar_t* text, char* buffer)
{
    const UINT codePage = inspector.ansiCodePage;
    if (codePage == CP_UTF8)
        return inspector.wideCharToMultiByteFn(codePage, 0, text, -1, buffer, MAX_PATH, nullptr, nullptr);
    BOOL standIn = FALSE;
    int converted = inspector.wideCharToMultiByteFn(codePage, WC_NO_BEST_FIT_CHARS, text, -1, buffer, MAX_PATH,
                                                    nullptr, &standIn);
    return standIn ? 0 : converted;
}

// Writes into file the short path of the executable, from the source's wide path, where the ANSI code page spells it
// without a stand-in character; 0 when the wide query fails, the file has no short path, or the code page cannot
// spell that either (short names switched off give the long path back).
int CopyShortPath(const ProcessInspector& inspector, const PathSource& source, HANDLE process, char* file, int size)
{
    wchar_t path[MAX_PATH];
    wchar_t shortPath[MAX_PATH];
    if (!source.wide(inspector, process, path))
        return 0;
    DWORD length = inspector.getShortPathNameWFn(path, shortPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 0;
    char ansi[MAX_PATH];
    int converted = SpellInCodePage(inspector, shortPath, ansi);
    if (converted == 0 || converted > size)
        return 0;
    lstrcpynA(file, ansi, size);
    return 1;
}

// Names the process after its executable through the source; 0 when it cannot be opened or the path read. Where the
// path names no file and file is given, file receives the executable's short path if that can be spelt. What it read
// is kept as the process's identity.
template <class Char>
int NameFromSource(ProcessInspector& inspector, const PathSource& source, DWORD processId, Char* buffer, char* file,
                   int size, bool* gone)
{
    HANDLE process = OpenOrTellGone(inspector, source.access, processId, gone);
    if (!process)
        return 0;
    Char path[MAX_PATH];
    int named = TextCalls<Char>::Query(source, inspector, process, path);
    if (named && !CopyLongFormOrPath(path, buffer, size) && file)
        CopyShortPath(inspector, source, process, file, size);
    inspector.KeepIdentity(processId, process, named ? TextCalls<Char>::IdentityPath(buffer) : nullptr);
    CloseHandle(process);
    return named;
}

// Copies the fixed name of the idle or system process into buffer, cut to size - 1 characters; 0 for any other
// process ID.
template <class Char>
int CopyFixedName(DWORD processId, Char* buffer, int size)
{
    for (const FixedName& fixed : kFixedNames) {
        if (fixed.processId != processId)
            continue;
        for (int length = 0; length < size; ++length) {
            buffer[length] = length < size - 1 ? fixed.name[length] : 0;
            if (!buffer[length])
                break;
        }
        return 1;
    }
    return 0;
}

// Copies the image file name that the system's process list gives the process; 0 when the list does not name it.
template <class Char>
int CopyImageName(const ProcessInspector& inspector, DWORD processId, Char* buffer, int size)
{
    for (const ProcessInspector::ImageName& image : inspector.imageNames) {
        if (image.processId == processId && !image.fileName.empty()) {
            TextCalls<Char>::CopyName(inspector, image.fileName, buffer, size);
            return 1;
        }
    }
    return 0;
}

// The process's creation time, from a handle with query access; 0 when it cannot be read.
ULONGLONG CreationTime(const ProcessInspector& inspector, HANDLE process)
{
    FILETIME created, exited, kernel, user;
    if (!inspector.getProcessTimesFn(process, &created, &exited, &kernel, &user))
        return 0;
    return static_cast<ULONGLONG>(created.dwHighDateTime) << 32 | created.dwLowDateTime;
}

// The file name at the end of a path; the text itself where it has no folder.
const char* FileNameOf(const char* path)
{
    const char* slash = strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

// What one way of telling processes apart says of an opened process and a kept identity.
enum Sameness { kCannotTell, kSame, kAnother };

// Each way is given the process's ID and the handle of the least query right, null where that was refused.
Sameness SameCreationTime(ProcessInspector& inspector, DWORD, HANDLE query, const ProcessInspector::Identity& identity)
{
    const ULONGLONG created = identity.created && query ? CreationTime(inspector, query) : 0;
    if (!created)
        return kCannotTell;
    return created == identity.created ? kSame : kAnother;
}

// The path read now, in its long form, against the kept one, case ignored as the file system ignores it. Only the
// image query reads it with the least query right; before Vista the path needs the right to read memory, which Kill
// does not ask for.
Sameness SamePath(ProcessInspector& inspector, DWORD, HANDLE query, const ProcessInspector::Identity& identity)
{
    char path[MAX_PATH];
    if (identity.path.empty() || !query || !inspector.queryFullProcessImageNameFn
        || !ImagePath(inspector, query, path))
        return kCannotTell;
    char longForm[MAX_PATH];
    CopyLongFormOrPath(path, longForm, MAX_PATH);
    return lstrcmpiA(longForm, identity.path.c_str()) == 0 ? kSame : kAnother;
}

// The file name that the system's process list gives the ID now against the kept path's or listed name's. The list
// needs no right on the process, so this tells where nothing can be read through a handle.
Sameness SameListedName(ProcessInspector& inspector, DWORD processId, HANDLE, const ProcessInspector::Identity& identity)
{
    const char* kept = identity.path.empty() ? identity.listedName.c_str() : FileNameOf(identity.path.c_str());
    if (!*kept)
        return kCannotTell;
    inspector.ForgetImageNames();
    inspector.TakeImageNames();
    char listed[MAX_PATH];
    const int found = CopyImageName(inspector, processId, listed, MAX_PATH);
    inspector.ForgetImageNames();
    if (!found)
        return kCannotTell;
    return lstrcmpiA(FileNameOf(listed), kept) == 0 ? kSame : kAnother;
}

// The ways of telling, in order: the creation time; where that was not read, the path; else the listed file name.
using SamenessCheck = Sameness (*)(ProcessInspector&, DWORD, HANDLE, const ProcessInspector::Identity&);
const SamenessCheck kSamenessChecks[] = {SameCreationTime, SamePath, SameListedName};

// Whether the opened process is the one the batch's lookups read under its ID, by the first way that can tell.
Sameness Identify(ProcessInspector& inspector, DWORD processId, HANDLE query)
{
    const auto known = inspector.identities.find(processId);
    const ProcessInspector::Identity identity = known != inspector.identities.end() ? known->second
                                                                                     : ProcessInspector::Identity();
    for (SamenessCheck check : kSamenessChecks) {
        const Sameness sameness = check(inspector, processId, query, identity);
        if (sameness != kCannotTell)
            return sameness;
    }
    return kCannotTell;
}

// Whether the process ends within the time. Meanwhile the thread's windows are painted: only paint messages are
// taken from its queue, so no command or input runs inside the wait.
bool Ends(const ProcessInspector& inspector, HANDLE process, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD spent = GetTickCount() - start;
        const DWORD left = spent < milliseconds ? milliseconds - spent : 0;
        const DWORD woken = inspector.msgWaitFn(1, &process, FALSE, left, QS_PAINT);
        if (woken != WAIT_OBJECT_0 + 1 || left == 0)
            return woken == WAIT_OBJECT_0;
        MSG message;
        while (PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
            DispatchMessageA(&message);
    }
}

// The handles Kill holds on a process: one to end it and wait for its end and, opened while that one holds the ID so
// that both reach the same process, one of the least query right, null where refused. Neither is opened after a
// refused first, whose error stays the thread's last.
struct KillHandles {
    KillHandles(ProcessInspector& inspector, DWORD processId)
        : process(inspector.openProcessFn(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId)),
          query(process ? inspector.OpenForQuery(processId) : nullptr)
    {
    }
    ~KillHandles()
    {
        for (HANDLE handle : {query, process}) {
            if (handle)
                CloseHandle(handle);
        }
    }
    KillHandles(const KillHandles&) = delete;
    KillHandles& operator=(const KillHandles&) = delete;

    const HANDLE process;
    const HANDLE query;
};

} // namespace

ProcessInspector::ProcessInspector()
    : psapiModule(nullptr), enumProcessesFn(nullptr), getModuleFileNameExFn(nullptr),
      queryFullProcessImageNameFn(nullptr), getModuleFileNameExWFn(nullptr), queryFullProcessImageNameWFn(nullptr),
      getShortPathNameWFn(GetShortPathNameW), createToolhelp32SnapshotFn(nullptr), process32FirstFn(nullptr),
      process32NextFn(nullptr), threadToken(nullptr), processIds(), processCount(0), imageNames(), imageNamesTaken(0)
{
}

ProcessInspector::~ProcessInspector()
{
    Unload();
}

// Binds the process-status library and the thread's token; 0 when a library is held already or a binding fails.
int ProcessInspector::Load()
{
    if (psapiModule)
        return 0;
    psapiModule = LoadSystemLibrary("psapi.dll");
    if (!psapiModule)
        return 0;
    if (!BindEntryPoint(psapiModule, "EnumProcesses", enumProcessesFn)
        || !BindEntryPoint(psapiModule, "GetModuleFileNameExA", getModuleFileNameExFn))
        return 0;
    // Optional: systems before Vista lack the image query, and then paths come from the module query alone; the
    // process list names what neither can read. The wide queries reach a file that the code page cannot spell.
    BindEntryPoint(psapiModule, "GetModuleFileNameExW", getModuleFileNameExWFn);
    HMODULE kernel = GetModuleHandleA("kernel32");
    BindEntryPoint(kernel, "QueryFullProcessImageNameA", queryFullProcessImageNameFn);
    BindEntryPoint(kernel, "QueryFullProcessImageNameW", queryFullProcessImageNameWFn);
    BindEntryPoint(kernel, "CreateToolhelp32Snapshot", createToolhelp32SnapshotFn);
    BindEntryPoint(kernel, "Process32FirstW", process32FirstFn);
    BindEntryPoint(kernel, "Process32NextW", process32NextFn);
    threadToken = AcquireThreadToken();
    return 1;
}

// Closes the token and frees the library; answers FreeLibrary's result, or 0 when no library was held.
int ProcessInspector::Unload()
{
    if (threadToken)
        CloseHandle(threadToken);
    int freed = psapiModule ? FreeLibrary(psapiModule) : 0;
    psapiModule = nullptr;
    enumProcessesFn = nullptr;
    getModuleFileNameExFn = nullptr;
    queryFullProcessImageNameFn = nullptr;
    getModuleFileNameExWFn = nullptr;
    queryFullProcessImageNameWFn = nullptr;
    createToolhelp32SnapshotFn = nullptr;
    process32FirstFn = nullptr;
    process32NextFn = nullptr;
    threadToken = nullptr;
    return freed;
}

int ProcessInspector::IsReady() const
{
    return psapiModule && enumProcessesFn && getModuleFileNameExFn;
}

// Opens the calling thread's token, first making the thread impersonate its own process when it has no token.
HANDLE ProcessInspector::AcquireThreadToken()
{
    const DWORD access = TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY;
    HANDLE token = nullptr;
    if (OpenThreadToken(GetCurrentThread(), access, FALSE, &token))
        return token;
    if (GetLastError() == ERROR_NO_TOKEN && ImpersonateSelf(SecurityImpersonation)
        && OpenThreadToken(GetCurrentThread(), access, FALSE, &token))
        return token;
    return nullptr;
}

// Sets "SeDebugPrivilege" on token as enable asks: the first call learns the previous state, the second writes it back
// with the enabled bit changed. A privilege the account does not hold (ERROR_NOT_ALL_ASSIGNED) counts as a failure.
// Inside a batch of lookups the thread's token keeps the privilege as the batch set it.
int ProcessInspector::SetDebugPrivilege(HANDLE token, int enable)
{
    if (lookupBatch > 0 && token == threadToken)
        return batchPrivilege;
    LUID debugLuid;
    if (!token || !LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &debugLuid))
        return 0;
    TOKEN_PRIVILEGES change = {};
    change.PrivilegeCount = 1;
    change.Privileges[0].Luid = debugLuid;
    TOKEN_PRIVILEGES previous = {};
    DWORD length = sizeof(previous);
    AdjustTokenPrivileges(token, FALSE, &change, sizeof(previous), &previous, &length);
    if (GetLastError() != ERROR_SUCCESS)
        return 0;
    previous.PrivilegeCount = 1;
    previous.Privileges[0].Luid = debugLuid;
    if (enable)
        previous.Privileges[0].Attributes |= SE_PRIVILEGE_ENABLED;
    else
        previous.Privileges[0].Attributes &= ~SE_PRIVILEGE_ENABLED;
    AdjustTokenPrivileges(token, FALSE, &previous, length, nullptr, nullptr);
    return GetLastError() == ERROR_SUCCESS;
}

// Takes a new snapshot of the process IDs and forgets the identities read under the previous one; a failing
// enumeration keeps the previous snapshot.
DWORD ProcessInspector::RefreshProcessList()
{
    if (ReadProcessList())
        identities.clear();
    return processCount;
}

// A table has been read since the process list, so the processes it names may have started after the list was read;
// it matters to the lookups of a batch only.
void ProcessInspector::NoteTableRead()
{
    tableReadSinceList = lookupBatch > 0;
}

// Reads the process IDs into the snapshot, in a buffer that grows until the system leaves part of it unfilled;
// answers whether the system listed them, for a failing enumeration keeps the previous snapshot.
int ProcessInspector::ReadProcessList()
{
    if (!IsReady())
        return 0;
    tableReadSinceList = 0;
    SetDebugPrivilege(threadToken, 1);
    std::vector<DWORD> ids(kInitialSnapshot);
    DWORD bytesReturned = 0;
    BOOL listed;
    for (;;) {
        DWORD bytesGiven = static_cast<DWORD>(ids.size() * sizeof(DWORD));
        listed = enumProcessesFn(ids.data(), bytesGiven, &bytesReturned);
        if (!listed || bytesReturned < bytesGiven || ids.size() >= kSnapshotLimit)
            break;
        ids.resize(2 * ids.size());
    }
    if (listed) {
        ids.resize(std::min<size_t>(ids.size(), bytesReturned / sizeof(DWORD)));
        processIds.swap(ids);
        processCount = static_cast<DWORD>(processIds.size());
        ForgetImageNames();
    }
    SetDebugPrivilege(threadToken, 0);
    return listed;
}

// Reads the process list once more where a table read since names an ID missing from it, once for each such table.
// Only inside a batch: a command's lookup never changes the snapshot that the rows were named from.
void ProcessInspector::ListLateProcess(DWORD processId)
{
    if (tableReadSinceList && !IsListed(processId))
        ReadProcessList();
}

// Reads the system's process list, where the system offers it, once until ForgetImageNames.
void ProcessInspector::TakeImageNames()
{
    if (imageNamesTaken)
        return;
    imageNamesTaken = 1;
    imageNames.clear();
    if (!createToolhelp32SnapshotFn || !process32FirstFn || !process32NextFn)
        return;
    HANDLE list = createToolhelp32SnapshotFn(TH32CS_SNAPPROCESS, 0);
    if (list == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = process32FirstFn(list, &entry); more; more = process32NextFn(list, &entry))
        imageNames.push_back({entry.th32ProcessID, entry.szExeFile});
    CloseHandle(list);
}

// Drops the process list: its names hold for one batch of lookups, or for one lookup outside a batch.
void ProcessInspector::ForgetImageNames()
{
    imageNamesTaken = 0;
    imageNames.clear();
}

// Writes the long path of a snapshot process's executable (from the image query where the system has it, else from the
// module query), or the fixed name of the idle or system process, or else the image file name that the system's
// process list gives a snapshot process; 0 with the empty text when there is none of these. A file that is given
// receives the short path that the queries found for the executable, else the same text as the buffer. In a batch, an
// ID missing from the snapshot that a table read since names has the list read once more first.
int ProcessInspector::GetProcessPath(DWORD processId, char* buffer, int size, char* file)
{
    if (file && size > 0)
        file[0] = '\0';
    const int named = LookUp(processId, buffer, size, file);
    if (file && size > 0 && !file[0])
        lstrcpynA(file, buffer, size);
    return named;
}

int ProcessInspector::GetProcessPathW(DWORD processId, wchar_t* buffer, int size)
{
    return LookUp(processId, buffer, size, nullptr);
}

// The lookup of GetProcessPath in either text; only an ANSI lookup is given a file.
template <class Char>
int ProcessInspector::LookUp(DWORD processId, Char* buffer, int size, char* file)
{
    if (size > 0)
        buffer[0] = 0;
    if (!IsReady())
        return 0;
    ListLateProcess(processId);
    SetDebugPrivilege(threadToken, 1);
    int named = 0;
    bool listed = false;
    for (DWORD index = 0; index < processCount && !named; ++index) {
        if (processIds[index] != processId)
            continue;
        listed = true;
        // A process that has ended since the snapshot is not opened a second time; the image query is asked only where
        // the system has it, since older systems do not know its access right.
        bool gone = false;
        named = (TextCalls<Char>::HasImageQuery(*this)
                 && NameFromSource(*this, kImageSource, processId, buffer, file, size, &gone))
            || (!gone && NameFromSource(*this, kModuleSource, processId, buffer, file, size, &gone));
    }
    if (!named)
        named = CopyFixedName(processId, buffer, size);
    if (!named && listed) {
        TakeImageNames();
        named = CopyImageName(*this, processId, buffer, size);
        KeepListedName(processId);
        if (lookupBatch == 0)
            ForgetImageNames();
    }
    SetDebugPrivilege(threadToken, 0);
    return named;
}

// Terminates a snapshot process with exit code 0xDEAD, if it is still the process that the last batch's lookups read
// under that ID; answers 1 when it ended, else 0, and tells in killOutcome and killError what stopped it. An ID
// missing from the snapshot is never opened.
int ProcessInspector::KillProcess(DWORD processId)
{
    killOutcome = kKillUnlisted;
    killError = 0;
    if (!IsReady() || !IsListed(processId))
        return 0;
    killOutcome = Terminate(processId, SetDebugPrivilege(threadToken, 1));
    SetDebugPrivilege(threadToken, 0);
    return killOutcome == kKilled;
}

int ProcessInspector::IsListed(DWORD processId) const
{
    const auto snapshotEnd = processIds.begin() + processCount;
    return std::find(processIds.begin(), snapshotEnd, processId) != snapshotEnd;
}

ULONGLONG ProcessInspector::ReadCreationTime(DWORD processId)
{
    if (!IsReady())
        return 0;
    SetDebugPrivilege(threadToken, 1);
    HANDLE process = OpenForQuery(processId);
    const ULONGLONG created = process ? CreationTime(*this, process) : 0;
    if (process)
        CloseHandle(process);
    SetDebugPrivilege(threadToken, 0);
    return created;
}

bool ProcessInspector::StillRunning(DWORD processId, ULONGLONG created)
{
    return created && IsListed(processId) && ReadCreationTime(processId) == created;
}

void ProcessInspector::KeepIdentity(DWORD processId, HANDLE process, const char* path)
{
    if (lookupBatch == 0)
        return;
    Identity& identity = identities[processId];
    if (const ULONGLONG created = CreationTime(*this, process))
        identity.created = created;
    if (path)
        identity.path = path;
}

// Ends the process only when it is the one the lookups read, as the handle of the least query right tells, or where
// that right is refused, the process list's file name.
ProcessInspector::KillOutcome ProcessInspector::Terminate(DWORD processId, int privileged)
{
    const KillHandles handles(*this, processId);
    if (!handles.process) {
        killError = GetLastError();
        return OutcomeOfRefusal(killError, privileged);
    }
    const Sameness sameness = Identify(*this, processId, handles.query);
    return sameness == kSame ? EndAndWait(handles.process) : (sameness == kAnother ? kKillReused : kKillUnverified);
}

// Systems before Vista do not know the limited right; they lack the image query too, which tells them.
HANDLE ProcessInspector::OpenForQuery(DWORD processId)
{
    const DWORD access = queryFullProcessImageNameFn ? PROCESS_QUERY_LIMITED_INFORMATION : PROCESS_QUERY_INFORMATION;
    return openProcessFn(access, FALSE, processId);
}

int ProcessInspector::KillChecksNameOnly(DWORD processId)
{
    if (!IsReady() || !IsListed(processId))
        return 0;
    SetDebugPrivilege(threadToken, 1);
    int nameOnly;
    {
        const KillHandles handles(*this, processId);
        nameOnly = handles.process && !handles.query;
    }
    SetDebugPrivilege(threadToken, 0);
    return nameOnly;
}

// Terminates the opened process and waits a bounded time for its end. A process that is ending already refuses with
// access denied, so that answer waits the same time: ended, it had gone; not, it is still ending.
ProcessInspector::KillOutcome ProcessInspector::EndAndWait(HANDLE process)
{
    if (terminateProcessFn(process, kTerminateExitCode))
        return Ends(*this, process, kEndingWaitMs) ? kKilled : kKillEnding;
    killError = GetLastError();
    if (killError == ERROR_ACCESS_DENIED)
        return Ends(*this, process, kEndingWaitMs) ? kKillGone : kKillEnding;
    return Ends(*this, process, 0) ? kKillGone : kKillFailed;
}

// Keeps, in a batch, the file name that the process list gives a listed process whose path no lookup read.
void ProcessInspector::KeepListedName(DWORD processId)
{
    char name[MAX_PATH];
    if (lookupBatch > 0 && CopyImageName(*this, processId, name, MAX_PATH))
        identities[processId].listedName = name;
}

void ProcessInspector::BeginLookups()
{
    if (lookupBatch == 0)
        batchPrivilege = SetDebugPrivilege(threadToken, 1);
    ++lookupBatch;
}

void ProcessInspector::EndLookups()
{
    if (lookupBatch > 0 && --lookupBatch == 0) {
        SetDebugPrivilege(threadToken, 0);
        ForgetImageNames();
        tableReadSinceList = 0;
    }
}
