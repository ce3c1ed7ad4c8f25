// RefreshBench: times the main window's refresh over synthetic tables of 1,000, 10,000 and 50,000 endpoints.
#include "app/AppState.h"
#include "app/Lifetime.h"
#include "app/MainWindow.h"
#include "app/RefreshCycle.h"
#include "bench/SyntheticSystem.h"
#include "bench/TableWalkProbe.h"
#include "res/resource.h"
#include <psapi.h>
#include <shellapi.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {
// The table sizes, and how many timed runs of the whole refresh and of the split each gets after one warm-up refresh.
struct TableSize {
    int endpoints;
    int runs;
    int splitRuns;
};
const TableSize kSizes[] = {{1000, 11, 7}, {10000, 3, 3}, {50000, 3, 1}};

// The times of one refresh taken step by step, in the order of RefreshConnections, in milliseconds.
struct StepTimes {
    double clear;      // remember the row, redraw off, empty the snapshot, rows and images, new process list
    double tables;     // the table walk with every entry turned into a record and a row
    double sort;
    double reselect;
    double redraw;     // redraw back on
};

// One part of the row building, timed alone over the same table walk.
struct RowPart {
    const char* name;
    TableWalkProbe::Step step;
};

SyntheticSystem synthetic;
std::map<DWORD, std::string> ownerPaths;   // every snapshot process's path, looked up once before the parts run
int insertedRows;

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
    LPARAM remembered = -1;
    times.clear = Time([&remembered] { remembered = BeginRefresh(); });
    times.tables = Time(CollectConnections);
    times.sort = Time(SortConnections);
    times.reselect = Time([remembered] { ReselectConnection(remembered); });
    times.redraw = Time(EndRefresh);
    return times;
}

// Milliseconds of one walk of the synthetic tables through a probe with the given step per entry.
double TimeWalk(TableWalkProbe::Step step)
{
    TableWalkProbe probe(step);
    probe.Start(2, 0);
    synthetic.Install(probe);
    double milliseconds = Time([&probe] { probe.Walk(); });
    probe.Stop();
    return milliseconds;
}

// Empties the snapshot, the rows and the row images, with redrawing off, so that a part starts from nothing.
void EmptySnapshot()
{
    SendMessageA(app.listWindow, WM_SETREDRAW, FALSE, 0);
    app.connections.Clear();
    app.connectionList.DeleteAllItems();
    ImageList_Remove(app.rowImages, -1);
    insertedRows = 0;
}

void LookUpPath(DWORD processId)
{
    char path[MAX_PATH];
    app.processes.GetProcessPath(processId, path, MAX_PATH);
}

// Looks up every snapshot process's path once, for the parts that start from a known path.
void RememberOwnerPaths()
{
    ownerPaths.clear();
    for (DWORD processId : synthetic.processIds) {
        char path[MAX_PATH];
        app.processes.GetProcessPath(processId, path, MAX_PATH);
        ownerPaths[processId] = path;
    }
}

// The file name and extension of a path, as the list shows a process name.
void FileNameOf(const char* path, char* name)
{
    char fileName[256];
    char extension[256];
    SplitPath(path, nullptr, nullptr, fileName, extension);
    MakePath(name, nullptr, nullptr, fileName, extension);
}

void NameFromPath(DWORD processId)
{
    char name[MAX_PATH];
    FileNameOf(ownerPaths.at(processId).c_str(), name);
}

void AddIcon(DWORD processId)
{
    char path[MAX_PATH];
    lstrcpynA(path, ownerPaths.at(processId).c_str(), MAX_PATH);
    WORD iconIndex = 0;
    HICON icon = ExtractAssociatedIconA(app.instance, path, &iconIndex);
    if (!icon)
        return;
    ImageList_ReplaceIcon(app.rowImages, -1, icon);
    DestroyIcon(icon);
}

void AppendRecord(DWORD processId)
{
    ConnectionRecord record;
    std::memset(&record, 0, sizeof(record));
    record.processId = processId;
    app.connections.Append(record);
}

void InsertRow(DWORD)
{
    app.connectionList.InsertItem(nullptr, -1, -1, insertedRows++);
}

const RowPart kRowParts[] = {
    {"path lookups", LookUpPath},
    {"names", NameFromPath},
    {"icons", AddIcon},
    {"appends", AppendRecord},
    {"row inserts", InsertRow},
};
const int kRowPartCount = sizeof(kRowParts) / sizeof(kRowParts[0]);

// Everything measured at one table size, medians in milliseconds.
struct SizeResult {
    int endpoints;
    int runs;
    int splitRuns;
    int rows;
    int images;
    double refresh;
    double paint;
    double peakMiB;
    StepTimes steps;
    double walkFloor;
    double parts[kRowPartCount];
};

// The whole refresh as the window runs it, then its first paint; the last row selected before each run.
void MeasureWholeRefresh(SizeResult& result)
{
    std::vector<double> refresh;
    std::vector<double> paint;
    for (int run = 0; run < result.runs; ++run) {
        SelectLastRow();
        refresh.push_back(Time(RefreshConnections));
        paint.push_back(Time([] { UpdateWindow(app.listWindow); }));
        Pump();
    }
    result.refresh = Median(refresh);
    result.paint = Median(paint);
    result.rows = app.connectionList.GetItemCount();
    result.images = ImageList_GetImageCount(app.rowImages);
}

void MeasureSteps(SizeResult& result)
{
    std::vector<StepTimes> runs;
    for (int run = 0; run < result.splitRuns; ++run) {
        SelectLastRow();
        runs.push_back(RefreshStepByStep());
        UpdateWindow(app.listWindow);
        Pump();
    }
    result.steps = {MedianOf(runs, &StepTimes::clear), MedianOf(runs, &StepTimes::tables),
                    MedianOf(runs, &StepTimes::sort), MedianOf(runs, &StepTimes::reselect),
                    MedianOf(runs, &StepTimes::redraw)};
}

// Median of the walk with the step, each run from an empty snapshot.
double MedianWalk(TableWalkProbe::Step step, int runs)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        EmptySnapshot();
        times.push_back(TimeWalk(step));
    }
    return Median(times);
}

// The bare walk, then every part of the row building alone; each part's figure has the bare walk taken off.
void MeasureRowParts(SizeResult& result)
{
    RememberOwnerPaths();
    result.walkFloor = MedianWalk(nullptr, result.splitRuns);
    for (int part = 0; part < kRowPartCount; ++part)
        result.parts[part] = MedianWalk(kRowParts[part].step, result.splitRuns) - result.walkFloor;
    EmptySnapshot();
    SendMessageA(app.listWindow, WM_SETREDRAW, TRUE, 0);
}

SizeResult Measure(const TableSize& size, const std::vector<DWORD>& live)
{
    SizeResult result = {};
    result.endpoints = size.endpoints;
    result.runs = size.runs;
    result.splitRuns = size.splitRuns;
    synthetic.Generate(size.endpoints, live);
    RefreshConnections();
    Pump();
    MeasureWholeRefresh(result);
    MeasureSteps(result);
    result.peakMiB = PeakWorkingSetMiB();
    MeasureRowParts(result);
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
        FileNameOf(path, name);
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
    std::printf("Whole refresh: RefreshConnections on the real window (medians, one warm-up refresh not counted)\n");
    std::printf("endpoints  runs   rows  row images  refresh ms  us per endpoint  first paint ms  peak working set MiB\n");
    for (const SizeResult& r : results)
        std::printf("%9d  %4d  %5d  %10d  %10.1f  %15.1f  %14.1f  %20.1f\n", r.endpoints, r.runs, r.rows, r.images,
                    r.refresh, 1000.0 * r.refresh / r.endpoints, r.paint, r.peakMiB);
    std::printf("\n");
}

void PrintSteps(const std::vector<SizeResult>& results)
{
    std::printf("Step by step: the same steps timed one by one (medians, ms); row building = walk and rows - bare walk\n");
    std::printf("endpoints  runs     clear  walk and rows     sort  reselect  redraw on     total  bare walk  row building\n");
    for (const SizeResult& r : results) {
        const StepTimes& s = r.steps;
        double total = s.clear + s.tables + s.sort + s.reselect + s.redraw;
        std::printf("%9d  %4d  %8.1f  %13.1f  %7.1f  %8.1f  %9.1f  %8.1f  %9.2f  %12.1f\n", r.endpoints, r.splitRuns,
                    s.clear, s.tables, s.sort, s.reselect, s.redraw, total, r.walkFloor, s.tables - r.walkFloor);
    }
    std::printf("\n");
}

void PrintRowParts(const std::vector<SizeResult>& results)
{
    std::printf("Row building by part: each part alone over the same walk, bare walk taken off (medians, ms)\n");
    std::printf("endpoints  runs");
    for (const RowPart& part : kRowParts)
        std::printf("  %12s", part.name);
    std::printf("  %12s\n", "sum of parts");
    for (const SizeResult& r : results) {
        double sum = 0;
        std::printf("%9d  %4d", r.endpoints, r.splitRuns);
        for (double part : r.parts) {
            std::printf("  %12.1f", part);
            sum += part;
        }
        std::printf("  %12.1f\n", sum);
    }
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
}

int main()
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
    std::vector<DWORD> live = LiveProcesses();
    synthetic.Generate(0, live);
    synthetic.Install(app.collector);
    synthetic.Install(app.processes);
    PrintSetting(live, PeakWorkingSetMiB());
    std::vector<SizeResult> results;
    for (const TableSize& size : kSizes) {
        std::fprintf(stderr, "Measuring %d endpoints...\n", size.endpoints);
        results.push_back(Measure(size, live));
    }
    PrintWholeRefresh(results);
    PrintSteps(results);
    PrintRowParts(results);
    DestroyWindow(window);
    Pump();
    AppShutdown();
    return 0;
}
