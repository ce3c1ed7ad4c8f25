// RefreshBench: times the main window's refresh at 1,000, 10,000 and 50,000 endpoints beside its floor; counts lookups;
// or the real system's refresh beside a crowd of sockets.
#include "app/AppState.h"
#include "app/Lifetime.h"
#include "app/MainWindow.h"
#include "app/RefreshCycle.h"
#include "app/ShellPath.h"
#include "bench/SyntheticSystem.h"
#include "bench/TableWalkProbe.h"
#include "res/resource.h"
#include <psapi.h>
#include <shellapi.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {
// The table sizes: untimed refreshes first (each leaves the list full, as in use), then the timed runs of the whole
// refresh and its floor, and of the refresh taken step by step.
struct TableSize {
    int endpoints;
    int warmUps;
    int runs;
    int splitRuns;
};
const TableSize kSizes[] = {{1000, 1, 11, 7}, {10000, 1, 11, 5}, {50000, 1, 5, 3}};
// The filter field's words of the narrowing runs: part of a name, which every row's owner is compared with.
const char kNarrowingWords[] = "host";

// The times of one refresh taken step by step, in the order of RefreshConnections, in milliseconds.
struct StepTimes {
    double clear;      // remember the view, new process list
    double tables;     // the table walk with every entry turned into a record, owners checked or looked up
    double update;     // the comparison with the last refresh, the list updated in place
    double redraw;     // commands and caption
};

// Everything measured at one table size, medians in milliseconds.
struct SizeResult {
    int endpoints;
    int runs;
    int splitRuns;
    int rows;
    int images;
    int owners;        // distinct owner IDs in the tables
    int executables;   // distinct paths among the owners that name a file
    int lookups;       // path lookups of the last timed refresh
    int extractions;   // icon extractions of the last timed refresh
    double refresh;
    double floor;
    double reads;         // the process list and the bare walk of the tables: what any refresh must read
    double steady;        // a refresh in which nothing changed
    double changed;       // a refresh in which 1% of the endpoints vanished and as many appeared
    double paint;
    double peakMiB;
    double walk;
    double pathLookups;   // each owner's path looked up once, alone
    double iconLookups;   // each executable's icon extracted once, alone
    StepTimes steps;
    double lateRefresh;   // the whole refresh when the live owners started after its process list
    int lateListReads;    // reads of the process list in the last such refresh
    double narrowing;     // the filter field's words applied to the list the refresh left
    double widening;      // the field emptied again: every row listed anew
    int narrowedRows;
};

SyntheticSystem synthetic;
int insertedRows;
int iconExtractions;

// Milliseconds that one piece of work takes, by the performance counter.
template <typename Work>
double Time(Work work)
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    work();
    QueryPerformanceCounter(&end);
    return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double MedianOf(const std::vector<StepTimes>& runs, double StepTimes::*field)
{
    std::vector<double> values;
    for (const StepTimes& run : runs)
        values.push_back(run.*field);
    return Median(values);
}

double PeakWorkingSetMiB()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// Dispatches everything queued for the thread, the dialog's own handling first, as the modal loop does.
void Pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (IsDialogMessageA(app.mainWindow, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// The processes running now, read before the snapshot is made up: this program and the Wine session's services.
std::vector<DWORD> LiveProcesses()
{
    DWORD ids[ProcessInspector::kInitialSnapshot];
    DWORD bytes = 0;
    app.processes.enumProcessesFn(ids, sizeof(ids), &bytes);
    return std::vector<DWORD>(ids, ids + bytes / sizeof(DWORD));
}

// Counts the icon extractions of a refresh on their way to the shell, one per executable: the request for the file's
// own icon at the row size, or, where the system lacks that call, the request for the shell's icon of the file.
ConnectionCollector::DefExtractIconFn shellDefExtractIcon = nullptr;

HRESULT WINAPI CountedDefExtractIcon(LPCSTR path, int index, UINT flags, HICON* large, HICON* small, UINT sizes)
{
    ++iconExtractions;
    return shellDefExtractIcon(path, index, flags, large, small, sizes);
}

HICON WINAPI CountedExtractIcon(HINSTANCE instance, LPSTR path, WORD* iconIndex)
{
    ++iconExtractions;
    return ExtractAssociatedIconA(instance, path, iconIndex);
}

void InstallCounters()
{
    shellDefExtractIcon = app.collector.defExtractIcon;
    if (shellDefExtractIcon)
        app.collector.defExtractIcon = CountedDefExtractIcon;
    else
        app.collector.extractAssociatedIcon = CountedExtractIcon;
}

// The path lookups of the last refresh: one per owner it knows.
int PathLookups()
{
    return static_cast<int>(app.collector.owners.Size());
}

// The distinct executables of the owners: their found paths, the fixed names of the idle process and System aside.
// Each owner is looked up once, in one batch, as a refresh does.
std::set<std::string> LookUpExecutables(const std::set<DWORD>& owners)
{
    std::set<std::string> paths;
    app.processes.BeginLookups();
    for (DWORD owner : owners) {
        char path[MAX_PATH];
        char file[MAX_PATH];
        if (app.processes.GetProcessPath(owner, path, MAX_PATH, file) && ShellPath::IsFile(file))
            paths.insert(file);
    }
    app.processes.EndLookups();
    return paths;
}

// Extracts the icon of every executable once, as a refresh does, without adding it to the row images.
void ExtractIcons(const std::set<std::string>& executables)
{
    for (const std::string& path : executables) {
        HICON icon = app.collector.ExtractOwnerIcon(path.c_str(), app.display.Scale(16));
        if (icon)
            DestroyIcon(icon);
    }
}

// Selects the last row, as a user who clicked it: the next refresh has to walk the whole list to find it again.
void SelectLastRow()
{
    app.connectionList.SelectItem(app.connectionList.GetItemCount() - 1, 1);
    Pump();
}

// The steps of RefreshConnections, in its order, each timed on its own.
StepTimes RefreshStepByStep()
{
    StepTimes times;
    RememberedRow remembered = {};
    times.clear = Time([&remembered] { remembered = BeginRefresh(); });
    times.tables = Time(CollectConnections);
    times.update = Time([&remembered] { UpdateConnections(remembered); });
    times.redraw = Time(EndRefresh);
    return times;
}

void InsertRow(DWORD)
{
    app.connectionList.InsertItem(nullptr, -1, -1, insertedRows++);
}

// Milliseconds of one walk of the synthetic tables through a probe with the given step per entry. With listRows the
// walk fills the list as a refresh does: redraw off, the list emptied, the walk, redraw on, all inside the timing.
double TimeWalk(TableWalkProbe::Step step, bool listRows)
{
    TableWalkProbe probe(step);
    probe.Start(2, 0);
    synthetic.Install(probe);
    insertedRows = 0;
    double milliseconds = Time([&probe, listRows] {
        if (listRows) {
            SendMessageA(app.listWindow, WM_SETREDRAW, FALSE, 0);
            app.connectionList.DeleteAllItems();
        }
        probe.Walk();
        if (listRows)
            SendMessageA(app.listWindow, WM_SETREDRAW, TRUE, 0);
    });
    probe.Stop();
    return milliseconds;
}

// The reads every refresh makes, alone: the process list and a walk of the tables that keeps nothing.
double TimeReads()
{
    return Time([] { app.processes.RefreshProcessList(); }) + TimeWalk(nullptr, false);
}

// Each run: the list built afresh as the first refresh builds it, with the last row selected, its first paint, then a
// refresh in which nothing changed, one in which 1% of the endpoints changed, the reads alone, and the floor on the
// list the refreshes left: emptied and filled with one row per entry of the same tables, no lookups.
void MeasureRefreshAndFloor(SizeResult& result)
{
    std::vector<double> refresh;
    std::vector<double> paint;
    std::vector<double> floor;
    std::vector<double> reads;
    std::vector<double> steady;
    std::vector<double> changed;
    for (int run = 0; run < result.runs; ++run) {
        SelectLastRow();
        iconExtractions = 0;
        refresh.push_back(Time(RebuildConnections));
        result.extractions = iconExtractions;
        result.lookups = PathLookups();
        paint.push_back(Time([] { UpdateWindow(app.listWindow); }));
        Pump();
        result.rows = app.connectionList.GetItemCount();
        result.images = ImageList_GetImageCount(app.rowImages);
        steady.push_back(Time(RefreshConnections));
        Pump();
        synthetic.ChangeEvery(100);
        changed.push_back(Time(RefreshConnections));
        Pump();
        reads.push_back(TimeReads());
        floor.push_back(TimeWalk(InsertRow, true));
        Pump();
    }
    result.refresh = Median(refresh);
    result.paint = Median(paint);
    result.floor = Median(floor);
    result.reads = Median(reads);
    result.steady = Median(steady);
    result.changed = Median(changed);
}

// The live processes that own endpoints, the benchmark aside: those that start after the process list in the runs of
// MeasureLateOwners.
std::vector<DWORD> LateOwners(const std::vector<DWORD>& live)
{
    std::vector<DWORD> late;
    for (DWORD processId : live) {
        if (processId != GetCurrentProcessId())
            late.push_back(processId);
    }
    return late;
}

// Each run: the whole refresh with the live owners but the benchmark missing from its first read of the process list,
// as programs started between that read and the tables; the refresh reads the list once more and names them.
void MeasureLateOwners(SizeResult& result, const std::vector<DWORD>& live)
{
    std::vector<double> refresh;
    const std::vector<DWORD> late = LateOwners(live);
    for (int run = 0; run < result.runs; ++run) {
        SelectLastRow();
        synthetic.listReads = 0;
        synthetic.StartAfterNextList(late);
        refresh.push_back(Time(RefreshConnections));
        result.lateListReads = synthetic.listReads;
        Pump();
    }
    result.lateRefresh = Median(refresh);
}

// Each run: the filter field's words read and applied to the list a refresh left, as a keystroke applies them (the
// list emptied and filled with the rows they select, sorted, the current row found again), then the field emptied.
void MeasureNarrowing(SizeResult& result)
{
    std::vector<double> narrowing;
    std::vector<double> widening;
    RefreshConnections();
    Pump();
    for (int run = 0; run < result.runs; ++run) {
        SelectLastRow();
        narrowing.push_back(Time([] {
            app.filter.Read(kNarrowingWords);
            FilterConnections();
        }));
        result.narrowedRows = app.connectionList.GetItemCount();
        Pump();
        widening.push_back(Time([] {
            app.filter.Read("");
            FilterConnections();
        }));
        Pump();
    }
    result.narrowing = Median(narrowing);
    result.widening = Median(widening);
}

// The steps of the refresh one by one, then the bare walk and the refresh's lookups alone.
void MeasureSteps(SizeResult& result, const std::set<DWORD>& owners)
{
    if (result.splitRuns == 0)
        return;
    std::vector<StepTimes> runs;
    std::vector<double> walk;
    std::vector<double> paths;
    std::vector<double> icons;
    std::set<std::string> executables;
    RefreshConnections();
    Pump();
    for (int run = 0; run < result.splitRuns; ++run) {
        SelectLastRow();
        runs.push_back(RefreshStepByStep());
        UpdateWindow(app.listWindow);
        Pump();
        walk.push_back(TimeWalk(nullptr, false));
        paths.push_back(Time([&executables, &owners] { executables = LookUpExecutables(owners); }));
        icons.push_back(Time([&executables] { ExtractIcons(executables); }));
    }
    result.pathLookups = Median(paths);
    result.iconLookups = Median(icons);
    result.steps = {MedianOf(runs, &StepTimes::clear), MedianOf(runs, &StepTimes::tables),
                    MedianOf(runs, &StepTimes::update), MedianOf(runs, &StepTimes::redraw)};
    result.walk = Median(walk);
}

SizeResult Measure(const TableSize& size, const std::vector<DWORD>& live)
{
    SizeResult result = {};
    result.endpoints = size.endpoints;
    result.runs = size.runs;
    result.splitRuns = size.splitRuns;
    synthetic.Generate(size.endpoints, live);
    std::set<DWORD> owners = synthetic.Owners();
    result.owners = static_cast<int>(owners.size());
    result.executables = static_cast<int>(LookUpExecutables(owners).size());
    for (int run = 0; run < size.warmUps; ++run) {
        RefreshConnections();
        Pump();
    }
    MeasureRefreshAndFloor(result);
    MeasureLateOwners(result, live);
    MeasureNarrowing(result);
    MeasureSteps(result, owners);
    result.peakMiB = PeakWorkingSetMiB();
    return result;
}

// The file names of the live processes, as the list shows them.
std::string ProcessNames(const std::vector<DWORD>& processes)
{
    std::string names;
    for (DWORD processId : processes) {
        char path[MAX_PATH];
        char name[MAX_PATH];
        app.processes.GetProcessPath(processId, path, MAX_PATH);
        NameOwner(path, 0, name);
        names += (names.empty() ? "" : ", ") + std::string(name);
    }
    return names;
}

void PrintSetting(const std::vector<DWORD>& live, double baselineMiB)
{
    std::printf("Live processes owning endpoints: %u (%s)\n", static_cast<unsigned>(live.size()),
                ProcessNames(live).c_str());
    std::printf("Process snapshot: %u IDs; sort column %d; the last row is selected before every refresh\n",
                static_cast<unsigned>(synthetic.processIds.size()), app.sortColumn);
    std::printf("Peak working set with the window open, before the first synthetic refresh: %.1f MiB\n\n",
                baselineMiB);
}

void PrintWholeRefresh(const std::vector<SizeResult>& results)
{
    std::printf("Whole refresh against its floor: the list built afresh on the real window, as the first refresh and the\n"
                "toggles build it; floor = bare walk + emptying and\n"
                "filling the same list with as many rows, redraw off and on, no lookups (medians of the runs, ms)\n");
    std::printf("endpoints  runs   rows  refresh ms  floor ms  refresh/floor  us per endpoint  first paint ms  peak working set MiB\n");
    for (const SizeResult& r : results)
        std::printf("%9d  %4d  %5d  %10.1f  %8.1f  %13.2f  %15.2f  %14.1f  %20.1f\n", r.endpoints, r.runs, r.rows,
                    r.refresh, r.floor, r.refresh / r.floor, 1000.0 * r.refresh / r.endpoints, r.paint, r.peakMiB);
    std::printf("\n");
}

void PrintSteadyRefresh(const std::vector<SizeResult>& results)
{
    std::printf("Refreshes that keep the list: nothing changed, and 1%% of the endpoints gone and as many new, against\n"
                "the reads alone = the process list and the bare walk of the tables (medians of the runs, ms)\n");
    std::printf("endpoints  runs  reads ms  nothing changed ms  ratio  1%% changed ms  ratio\n");
    for (const SizeResult& r : results)
        std::printf("%9d  %4d  %8.1f  %18.1f  %5.2f  %13.1f  %5.2f\n", r.endpoints, r.runs, r.reads, r.steady,
                    r.steady / r.reads, r.changed, r.changed / r.reads);
    std::printf("\n");
}

void PrintLookups(const std::vector<SizeResult>& results)
{
    std::printf("Lookups per refresh: owner IDs and executables in the tables, path lookups and icon extractions that ran\n");
    std::printf("endpoints  owner IDs  path lookups  executables  icon extractions  row images\n");
    for (const SizeResult& r : results)
        std::printf("%9d  %9d  %12d  %11d  %16d  %10d\n", r.endpoints, r.owners, r.lookups, r.executables,
                    r.extractions, r.images);
    std::printf("\n");
}

void PrintSteps(const std::vector<SizeResult>& results)
{
    std::printf("Step by step: the same steps timed one by one (medians, ms); row building = walk and rows - bare walk;\n"
                "then the refresh's lookups alone: every owner's path once, every executable's icon once\n");
    std::printf("endpoints  runs     clear  walk and records   update   caption     total  bare walk  record building"
                "  path lookups  icons\n");
    for (const SizeResult& r : results) {
        if (r.splitRuns == 0)
            continue;
        const StepTimes& s = r.steps;
        double total = s.clear + s.tables + s.update + s.redraw;
        std::printf("%9d  %4d  %8.1f  %16.1f  %7.1f  %8.1f  %8.1f  %9.2f  %15.1f  %12.1f  %5.1f\n", r.endpoints,
                    r.splitRuns, s.clear, s.tables, s.update, s.redraw, total, r.walk, s.tables - r.walk,
                    r.pathLookups, r.iconLookups);
    }
}

// The refresh whose live owners started after its process list, beside the refresh that lists them at once.
void PrintLateOwners(const std::vector<SizeResult>& results, const std::vector<DWORD>& live)
{
    std::printf("Owners started after the process list: the %u live owners but the benchmark missing from the first\n"
                "read of the list in each refresh, named through one more read (medians of the runs, ms)\n",
                static_cast<unsigned>(LateOwners(live).size()));
    std::printf("endpoints  runs  list reads  refresh ms  all listed ms  late/all listed\n");
    for (const SizeResult& r : results)
        std::printf("%9d  %4d  %10d  %10.1f  %13.1f  %15.2f\n", r.endpoints, r.runs, r.lateListReads, r.lateRefresh,
                    r.refresh, r.lateRefresh / r.refresh);
    std::printf("\n");
}

// The filter field's narrowing and emptying beside the whole refresh and its floor, the list work of a refresh.
void PrintNarrowing(const std::vector<SizeResult>& results)
{
    std::printf("Filter field: the words \"%s\" applied to the list a refresh left, then the field emptied, each as a\n"
                "keystroke applies it (medians of the runs, ms), against the whole refresh and its floor\n",
                kNarrowingWords);
    std::printf("endpoints  runs  rows shown  narrowing ms  emptying ms  refresh ms  floor ms  narrowing/floor\n");
    for (const SizeResult& r : results)
        std::printf("%9d  %4d  %10d  %12.1f  %11.1f  %10.1f  %8.1f  %15.2f\n", r.endpoints, r.runs, r.narrowedRows,
                    r.narrowing, r.widening, r.refresh, r.floor, r.narrowing / r.floor);
    std::printf("\n");
}

// One read of the system's own process list, as a refresh's extra read makes it (median of 21 reads).
void PrintProcessListRead()
{
    std::vector<double> reads;
    DWORD ids[ProcessInspector::kInitialSnapshot];
    DWORD bytes = 0;
    for (int read = 0; read < 21; ++read)
        reads.push_back(Time([&ids, &bytes] { EnumProcesses(ids, sizeof(ids), &bytes); }));
    std::printf("One read of the system's process list (EnumProcesses, %u IDs): %.3f ms\n\n",
                static_cast<unsigned>(bytes / sizeof(DWORD)), Median(reads));
}

// Opens the real main window over the system's own tables, the way the program starts.
HWND OpenMainWindow()
{
    HWND window = CreateDialogParamA(app.instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDialogProc, 0);
    if (window) {
        ShowWindow(window, SW_SHOW);
        Pump();
    }
    return window;
}

// The real system's tables while this program holds a crowd of used loopback UDP sockets: the bare reads of the four
// owner tables, the process list, the owners' creation times, and a refresh of the real window in which nothing
// changed, step by step (medians of the runs, ms).
const int kLiveRuns = 3;

// Opens up to count UDP sockets on 127.0.0.1, each sending itself a datagram, so that Wine names this program their
// owner; answers them.
std::vector<SOCKET> OpenCrowd(int count)
{
    std::vector<SOCKET> sockets;
    for (int k = 0; k < count; ++k) {
        SOCKET crowd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof(address);
        sockaddr* named = reinterpret_cast<sockaddr*>(&address);
        if (crowd == INVALID_SOCKET || bind(crowd, named, sizeof(address)) != 0
            || getsockname(crowd, named, &length) != 0 || sendto(crowd, "q", 1, 0, named, sizeof(address)) != 1) {
            closesocket(crowd);
            break;
        }
        sockets.push_back(crowd);
    }
    return sockets;
}

// An owner table as the bare read asks for it.
struct OwnerTable {
    const char* name;
    bool tcp;
    ULONG family;
};
const OwnerTable kOwnerTables[] = {
    {"TCP", true, AF_INET}, {"TCPv6", true, AF_INET6}, {"UDP", false, AF_INET}, {"UDPv6", false, AF_INET6}};

DWORD ReadOwnerTable(const OwnerTable& table, std::vector<char>& buffer)
{
    DWORD size = static_cast<DWORD>(buffer.size());
    return table.tcp ? GetExtendedTcpTable(buffer.data(), &size, FALSE, table.family, TCP_TABLE_OWNER_PID_ALL, 0)
                     : GetExtendedUdpTable(buffer.data(), &size, FALSE, table.family, UDP_TABLE_OWNER_PID, 0);
}

// One read of the table into a buffer already large enough: the least any refresh must spend on it.
double BareRead(const OwnerTable& table)
{
    std::vector<char> buffer(1 << 20);
    while (ReadOwnerTable(table, buffer) == ERROR_INSUFFICIENT_BUFFER)
        buffer.resize(buffer.size() * 2);
    std::vector<double> reads;
    for (int run = 0; run < kLiveRuns; ++run)
        reads.push_back(Time([&table, &buffer] { ReadOwnerTable(table, buffer); }));
    return Median(reads);
}

// Opens each listed owner and reads its creation time, as a refresh checks that a kept owner still runs.
double CreationTimes(const std::set<DWORD>& owners)
{
    return Time([&owners] {
        for (DWORD owner : owners) {
            HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, owner);
            if (!process)
                continue;
            FILETIME times[4];
            GetProcessTimes(process, &times[0], &times[1], &times[2], &times[3]);
            CloseHandle(process);
        }
    });
}

void MeasureLiveSystem(int crowdSize)
{
    const std::vector<SOCKET> crowd = OpenCrowd(crowdSize);
    RefreshConnections();
    std::set<DWORD> owners;
    for (int at = 0; at < app.previous.count; ++at)
        owners.insert(app.previous.records[at].processId);
    std::printf("Live against the real system: %u used loopback UDP sockets of this program, %d endpoints listed, "
                "%u owners\n", static_cast<unsigned>(crowd.size()), app.previous.count,
                static_cast<unsigned>(owners.size()));
    double bare = 0;
    std::printf("bare reads of the owner tables, ms:");
    for (const OwnerTable& table : kOwnerTables) {
        const double read = BareRead(table);
        bare += read;
        std::printf("  %s %.1f", table.name, read);
    }
    std::printf("  (sum %.1f)\n", bare);
    std::vector<StepTimes> runs;
    std::vector<double> totals;
    for (int run = 0; run < kLiveRuns; ++run) {
        StepTimes steps = {};
        RememberedRow remembered = {};
        steps.clear = Time([&remembered] { remembered = BeginRefresh(); });
        steps.tables = Time(CollectConnections);
        steps.update = Time([&remembered] { UpdateConnections(remembered); });
        steps.redraw = Time(EndRefresh);
        runs.push_back(steps);
        totals.push_back(steps.clear + steps.tables + steps.update + steps.redraw);
    }
    DWORD ids[ProcessInspector::kInitialSnapshot];
    DWORD bytes = 0;
    const double processList = Time([&ids, &bytes] { EnumProcesses(ids, sizeof(ids), &bytes); });
    const double refresh = Median(totals);
    std::printf("one read of the process list %.1f ms; the creation times of the %u owners %.1f ms\n", processList,
                static_cast<unsigned>(owners.size()), CreationTimes(owners));
    std::printf("a refresh in which nothing changed: %.1f ms = process list and view %.1f + tables and owners %.1f + "
                "update %.1f + caption %.1f\n", refresh, MedianOf(runs, &StepTimes::clear),
                MedianOf(runs, &StepTimes::tables), MedianOf(runs, &StepTimes::update),
                MedianOf(runs, &StepTimes::redraw));
    std::printf("refresh / bare reads: %.2f; the goal, at most 1.15 x %.1f + 500 = %.1f ms: %s\n", refresh / bare,
                bare, 1.15 * bare + 500, refresh <= 1.15 * bare + 500 ? "met" : "missed");
    for (SOCKET socket : crowd)
        closesocket(socket);
}
}

// Without arguments, the synthetic tables at three sizes; with "live COUNT", the real system's tables beside COUNT
// sockets of this program.
int main(int argc, char** argv)
{
    app.instance = GetModuleHandleA(nullptr);
    if (!AppStartup()) {
        std::fprintf(stderr, "Network services did not start\n");
        return 1;
    }
    HWND window = OpenMainWindow();
    if (!window) {
        std::fprintf(stderr, "The main window did not open\n");
        AppShutdown();
        return 1;
    }
    if (argc > 2 && std::strcmp(argv[1], "live") == 0) {
        MeasureLiveSystem(std::atoi(argv[2]));
        DestroyWindow(window);
        Pump();
        AppShutdown();
        return 0;
    }
    std::vector<DWORD> live = LiveProcesses();
    synthetic.Generate(0, live);
    synthetic.Install(app.collector);
    synthetic.Install(app.processes);
    InstallCounters();
    PrintSetting(live, PeakWorkingSetMiB());
    std::vector<SizeResult> results;
    for (const TableSize& size : kSizes) {
        std::fprintf(stderr, "Measuring %d endpoints...\n", size.endpoints);
        results.push_back(Measure(size, live));
    }
    PrintWholeRefresh(results);
    PrintSteadyRefresh(results);
    PrintLookups(results);
    PrintLateOwners(results, live);
    PrintNarrowing(results);
    PrintProcessListRead();
    PrintSteps(results);
    DestroyWindow(window);
    Pump();
    AppShutdown();
    return 0;
}
