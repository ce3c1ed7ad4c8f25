// Owners in a refresh: what each row shows (name, picture, order, selection) and one lookup per process and per file.
#include "MainWindowFixture.h"
#include "ChildProcess.h"
#include "UnspellableFolder.h"
#include "res/resource.h"
#include <map>
#include <memory>

namespace {
const char kIdleChild[] = "IdleChild.exe";
const DWORD kNoOwner = 0xFFFFFFFF;
const DWORD kGoneProcess = 0x7FFFFFF0;   // listed in the snapshot, but no process to open
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kNone = RGB(255, 255, 255);   // the white the picture is drawn on: no picture

// What the faked process-status calls and the faked shell answer, and how often each was asked.
struct FakeOwners {
    std::map<DWORD, std::string> paths;          // the executable of each process that can be read
    std::map<std::string, COLORREF> iconColors;  // the colour of each executable's icon; missing: it has none
    std::map<DWORD, int> moduleQueries;          // path lookups that reached each process
    std::map<std::string, int> extractions;      // icon requests for each path
};
FakeOwners fakeOwners;

HICON SolidIcon(COLORREF color)
{
    HDC screen = GetDC(nullptr);
    HBITMAP colorBits = CreateCompatibleBitmap(screen, 16, 16);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(dc, colorBits);
    RECT all = {0, 0, 16, 16};
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SelectObject(dc, previous);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    static const WORD kOpaque[16] = {};
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, kOpaque);
    ICONINFO info = {TRUE, 0, 0, mask, colorBits};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(colorBits);
    return icon;
}

DWORD WINAPI FakeGetModuleFileNameEx(HANDLE process, HMODULE, LPSTR path, DWORD size)
{
    DWORD processId = GetProcessId(process);
    ++fakeOwners.moduleQueries[processId];
    auto known = fakeOwners.paths.find(processId);
    if (known == fakeOwners.paths.end())
        return 0;
    lstrcpynA(path, known->second.c_str(), static_cast<int>(size));
    return static_cast<DWORD>(lstrlenA(path));
}

HICON WINAPI FakeExtractAssociatedIcon(HINSTANCE, LPSTR path, LPWORD)
{
    ++fakeOwners.extractions[path];
    auto color = fakeOwners.iconColors.find(path);
    return color == fakeOwners.iconColors.end() ? nullptr : SolidIcon(color->second);
}


// The file's own small icon, drawn from an image list made as the row images are.
std::vector<COLORREF> IconDrawing(const std::string& path)
{
    HICON icon = nullptr;
    ExtractIconExA(path.c_str(), 0, nullptr, &icon, 1);
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 1);
    int image = icon ? ImageList_ReplaceIcon(images, -1, icon) : -1;
    std::vector<COLORREF> pixels = ImageDrawing(images, image);
    ImageList_Destroy(images);
    if (icon)
        DestroyIcon(icon);
    return pixels;
}

class RefreshOwnersTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        fakeOwners = FakeOwners();
        saved = {app.processes.getModuleFileNameExFn, app.processes.queryFullProcessImageNameFn,
                 app.processes.getModuleFileNameExWFn, app.processes.queryFullProcessImageNameWFn,
                 app.collector.extractAssociatedIcon, app.collector.defExtractIcon};
        app.processes.getModuleFileNameExFn = FakeGetModuleFileNameEx;
        app.processes.queryFullProcessImageNameFn = nullptr;
        // The faked paths name no file; the real wide queries would find the real programs' files instead.
        app.processes.getModuleFileNameExWFn = nullptr;
        app.processes.queryFullProcessImageNameWFn = nullptr;
        app.collector.extractAssociatedIcon = FakeExtractAssociatedIcon;
        // The faked shell answers every icon request, as on a system without the call for a file's own icon.
        app.collector.defExtractIcon = nullptr;
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        app.processes.getModuleFileNameExFn = saved.getModuleFileNameEx;
        app.processes.queryFullProcessImageNameFn = saved.queryFullProcessImageName;
        app.processes.getModuleFileNameExWFn = saved.getModuleFileNameExW;
        app.processes.queryFullProcessImageNameWFn = saved.queryFullProcessImageNameW;
        app.collector.extractAssociatedIcon = saved.extractIcon;
        app.collector.defExtractIcon = saved.defExtractIcon;
    }

    // The colour a row's picture shows in its middle.
    COLORREF PictureOf(int row) const
    {
        return RowDrawing(row)[8 * 16 + 8];
    }

    // Starts an idle child that the snapshot lists and the faked module query names after the path (none: unnamed).
    DWORD StartOwner(const char* path)
    {
        children.emplace_back(new ChildProcess);
        EXPECT_TRUE(children.back()->Start(kIdleChild, "", true)) << kIdleChild << " error " << GetLastError();
        DWORD processId = children.back()->Id();
        fakeSystem.processIds.push_back(processId);
        if (path)
            fakeOwners.paths[processId] = path;
        return processId;
    }

    struct Saved {
        ProcessInspector::GetModuleFileNameExFn getModuleFileNameEx;
        ProcessInspector::QueryFullProcessImageNameFn queryFullProcessImageName;
        ProcessInspector::GetModuleFileNameExWFn getModuleFileNameExW;
        ProcessInspector::QueryFullProcessImageNameWFn queryFullProcessImageNameW;
        ConnectionCollector::ExtractAssociatedIconFn extractIcon;
        ConnectionCollector::DefExtractIconFn defExtractIcon;
    } saved = {};
    std::vector<std::unique_ptr<ChildProcess>> children;
};

FakeTcpRow Tcp(WORD localPort, DWORD processId)
{
    return {MIB_TCP_STATE_ESTAB, Address(127, 0, 0, 1), localPort, Address(127, 0, 0, 1), 80, processId};
}

FakeUdpRow Udp(WORD localPort)
{
    return {Address(0, 0, 0, 0), localPort, 0};
}

typedef std::vector<std::string> Texts;

// One record as a row shows it: its name in either Path state, its PID text and the colour of its picture.
struct ExpectedRow {
    const char* port;
    const char* fileName;
    std::string fullPath;
    std::string pid;
    COLORREF picture;
};
}

TEST_F(RefreshOwnersTest, RowsShowWhatTheirOwnerLookupGivesWithOneLookupPerProcessAndOneIconPerExecutable)
{
    const std::string alpha = "C:\\Apps\\alpha.exe";
    const std::string beta = "C:\\Apps\\beta.exe";
    const std::string plain = "C:\\Apps\\plain.exe";
    const DWORD self = GetCurrentProcessId();
    fakeOwners.paths[self] = alpha;
    const DWORD plainOwner = StartOwner(plain.c_str());
    const DWORD betaOwner = StartOwner(beta.c_str());
    const DWORD secondAlpha = StartOwner(alpha.c_str());
    const DWORD unnamed = StartOwner(nullptr);
    ASSERT_FALSE(HasFailure());
    fakeSystem.processIds.push_back(kGoneProcess);
    fakeOwners.iconColors = {{alpha, kRed}, {beta, kBlue}};
    // plain.exe has no icon, so alpha.exe's icon is image 0: rows without one must not show it.
    fakeSystem.ownerTcp = {Tcp(1001, plainOwner), Tcp(1002, self),         Tcp(1003, betaOwner), Tcp(1004, 4),
                           Tcp(1005, 0),          Tcp(1006, kGoneProcess), Tcp(1007, unnamed),  Tcp(1008, secondAlpha),
                           Tcp(1009, betaOwner),  Tcp(1010, self),         Tcp(1011, plainOwner)};
    // An IPv6 row of alpha.exe: its name and icon as any row's.
    fakeSystem.ownerTcp6 = {{MIB_TCP_STATE_ESTAB, "::1", 1012, "::1", 80, secondAlpha}};
    fakeSystem.plainUdp = {Udp(2001), Udp(2002)};   // the owner UDP table is empty: these rows have no owner
    auto id = [](DWORD processId) { return std::to_string(processId); };
    // Rows without an icon of their own show no picture, not another program's icon.
    const ExpectedRow kRows[] = {
        {"1001", "plain.exe", plain, id(plainOwner), kNone},  {"1002", "alpha.exe", alpha, id(self), kRed},
        {"1003", "beta.exe", beta, id(betaOwner), kBlue},     {"1004", "System", "System", "4", kNone},
        {"1005", "System Idle Process", "System Idle Process", "0", kNone},
        {"1006", "", "", id(kGoneProcess), kNone},            {"1007", "", "", id(unnamed), kNone},
        {"1008", "alpha.exe", alpha, id(secondAlpha), kRed},  {"1009", "beta.exe", beta, id(betaOwner), kBlue},
        {"1010", "alpha.exe", alpha, id(self), kRed},         {"1011", "plain.exe", plain, id(plainOwner), kNone},
        {"1012", "alpha.exe", alpha, id(secondAlpha), kRed},  {"2001", "", "", "-", kNone},
        {"2002", "", "", "-", kNone},
    };
    const std::map<DWORD, int> kOneLookupEach = {{self, 1}, {plainOwner, 1}, {betaOwner, 1}, {secondAlpha, 1},
                                                 {unnamed, 1}};
    const std::map<std::string, int> kOneRequestEach = {{alpha, 1}, {beta, 1}, {plain, 1}};
    const std::vector<std::string> kOrder = {"2001", "2002", "1012", "1001", "1002", "1003", "1004",
                                             "1005", "1006", "1007", "1008", "1009", "1010", "1011"};
    OpenWindow();
    EXPECT_EQ(0, SelectedRow()) << "the first refresh selects row 0";
    EXPECT_EQ(kOneLookupEach, fakeOwners.moduleQueries);
    EXPECT_EQ(kOneRequestEach, fakeOwners.extractions) << "none for fixed names or unnamed processes";
    const int selectedRecord = 8;   // the second row of beta.exe
    SelectRow(RowOfRecord(selectedRecord));
    // A refresh finds every owner still running and looks up none; the path toggle names each anew, and the icons
    // of their executables are kept.
    for (int showFullPath : {0, 1, 0}) {
        fakeOwners.moduleQueries.clear();
        fakeOwners.extractions.clear();
        const bool toggled = showFullPath != app.showFullPath;
        Command(toggled ? CMD_SHOW_PATH : CMD_REFRESH);
        SCOPED_TRACE(testing::Message() << "showFullPath " << showFullPath);
        ASSERT_EQ(14, RowCount());
        EXPECT_EQ(kOrder, ColumnTexts(3));
        for (LPARAM index = 0; index < 14; ++index) {
            const ExpectedRow& expected = kRows[index];
            int row = RowOfRecord(index);
            SCOPED_TRACE(testing::Message() << "record " << index << ", port " << expected.port);
            EXPECT_EQ(expected.port, CellText(row, 3));
            EXPECT_EQ(showFullPath ? expected.fullPath : expected.fileName, CellText(row, 0));
            EXPECT_EQ(expected.pid, CellText(row, 6));
            EXPECT_EQ(expected.picture, PictureOf(row));
        }
        EXPECT_EQ(selectedRecord, RowParam(SelectedRow()));
        EXPECT_EQ((toggled ? kOneLookupEach : std::map<DWORD, int>()), fakeOwners.moduleQueries);
        EXPECT_EQ((std::map<std::string, int>()), fakeOwners.extractions);
        EXPECT_EQ(2, ImageList_GetImageCount(app.rowImages));
    }
}

namespace {
// The process times of a process started a moment after the one that held its ID before.
BOOL WINAPI LaterCreationTime(HANDLE process, LPFILETIME created, LPFILETIME exited, LPFILETIME kernel,
                              LPFILETIME user)
{
    const BOOL read = GetProcessTimes(process, created, exited, kernel, user);
    created->dwLowDateTime += 1;
    return read;
}
}

// An owner is looked up once while it runs: a refresh takes its name and icon again, even where its path would now
// read otherwise, until its ID belongs to a process started later, which is looked up afresh.
TEST_F(RefreshOwnersTest, OwnersAreLookedUpOnceWhileTheyRunAgainForAReusedIdAndTheSnapshotIsSizedOncePerTable)
{
    const DWORD self = GetCurrentProcessId();
    fakeOwners.paths[self] = "C:\\Apps\\first.exe";
    fakeOwners.iconColors = {{"C:\\Apps\\first.exe", kRed}, {"C:\\Apps\\second.exe", kBlue}};
    for (WORD port = 1; port <= 100; ++port)
        fakeSystem.ownerTcp.push_back(Tcp(port, self));
    for (WORD port = 1; port <= 50; ++port)
        fakeSystem.ownerUdp.push_back({Address(0, 0, 0, 0), port, self});
    OpenWindow();
    // Grown 8 at a time from 32, 150 records would take 152; sized per table, exactly 100 and then 150.
    EXPECT_EQ(150, app.connections.capacity);
    EXPECT_EQ(kRed, PictureOf(0));
    fakeOwners.paths[self] = "C:\\Apps\\second.exe";
    fakeOwners.moduleQueries.clear();
    fakeOwners.extractions.clear();
    Command(CMD_REFRESH);
    EXPECT_TRUE(fakeOwners.moduleQueries.empty()) << "the same process";
    EXPECT_TRUE(fakeOwners.extractions.empty());
    EXPECT_EQ("first.exe", CellText(0, 0));
    EXPECT_EQ(kRed, PictureOf(0));
    app.processes.getProcessTimesFn = LaterCreationTime;
    Command(CMD_REFRESH);
    app.processes.getProcessTimesFn = GetProcessTimes;
    EXPECT_EQ((std::map<DWORD, int>{{self, 1}}), fakeOwners.moduleQueries) << "a reused ID";
    EXPECT_EQ((std::map<std::string, int>{{"C:\\Apps\\second.exe", 1}}), fakeOwners.extractions);
    EXPECT_EQ("second.exe", CellText(0, 0));
    EXPECT_EQ(kBlue, PictureOf(0));
    EXPECT_EQ(2, ImageList_GetImageCount(app.rowImages)) << "the icons of executables are kept";
}

// A program that starts between the process list and a table that names it: the refresh reads the list once more for
// that table, not once for each row, and its rows name it; an ID that no read lists costs one read per table.
TEST_F(RefreshOwnersTest, AProgramStartedAfterTheProcessListIsNamedThroughOneMoreReadForTheTable)
{
    const DWORD self = GetCurrentProcessId();
    const DWORD late = StartOwner("C:\\Apps\\late.exe");
    ASSERT_FALSE(HasFailure());
    fakeSystem.processIds.pop_back();
    fakeSystem.startedLater = {late};
    fakeOwners.paths[self] = "C:\\Apps\\self.exe";
    const FakeUdpRow lateUdp = {Address(0, 0, 0, 0), 2001, late};
    const FakeUdpRow goneUdp = {Address(0, 0, 0, 0), 2002, kGoneProcess + 4};
    struct Case {
        const char* name;
        std::vector<FakeTcpRow> tcp;
        std::vector<FakeUdpRow> udp;
        int listReads;
        Texts names;      // by local port, ascending
    };
    const Case cases[] = {
        {"every owner listed: one read", {Tcp(1001, self)}, {}, 1, {"self.exe"}},
        {"a program started since, on three rows of a table: one more read", {Tcp(1001, late), Tcp(1002, self),
         Tcp(1003, late), Tcp(1004, late)}, {}, 2, {"late.exe", "self.exe", "late.exe", "late.exe"}},
        {"named by both tables: the first table's read lists it for the second", {Tcp(1001, late)}, {lateUdp}, 2,
         {"late.exe", "late.exe"}},
        {"IDs that no read lists, in both tables: one more read for each table", {Tcp(1001, kGoneProcess),
         Tcp(1002, kGoneProcess)}, {goneUdp}, 3, {"", "", ""}},
    };
    OpenWindow();
    app.sortColumn = 3;
    app.connectionList.SetSortAscending(3, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakeSystem.ownerTcp = c.tcp;
        fakeSystem.ownerUdp = c.udp;
        fakeSystem.processListReads = 0;
        Command(CMD_REFRESH);
        EXPECT_EQ(c.listReads, fakeSystem.processListReads);
        EXPECT_EQ(c.names, ReadTexts(0));
    }
}

// The real program, its process and the shell's icons, with a helper that carries its own icon started from a folder
// whose name the ANSI code page cannot spell: the ANSI path reads stand-ins and names no file.
TEST_F(MainWindowTest, AProgramInAFolderTheCodePageCannotSpellShowsItsOwnIconAndItsNameAsTheAnsiPathGivesIt)
{
    const char kHelper[] = "EndpointsChild.exe";
    UnspellableFolder folder;
    const std::wstring copy = folder.Copy(kHelper);
    ASSERT_FALSE(copy.empty()) << "no copy in a folder the code page cannot spell";
    ASSERT_FALSE(UnspellableFolder::Spellable(copy));
    ChildProcess helper;
    ASSERT_TRUE(helper.StartAt(copy, L"hold")) << "error " << GetLastError();
    const std::vector<COLORREF> ownIcon = IconDrawing(ChildProcess::PathOf(kHelper));
    const std::vector<COLORREF> noPicture(ownIcon.size(), kNone);
    ASSERT_FALSE(noPicture == ownIcon) << "the helper has no icon of its own";
    fakeSystem.processIds.push_back(helper.Id());
    fakeSystem.ownerTcp = {Tcp(1001, helper.Id()), Tcp(1002, 4)};
    OpenWindow();
    const int row = RowOfLocalPort(1001);
    ASSERT_GE(row, 0);
    EXPECT_EQ(kHelper, CellText(row, 0));
    EXPECT_TRUE(ownIcon == RowDrawing(row)) << "the row does not show the helper's icon";
    EXPECT_TRUE(noPicture == RowDrawing(RowOfLocalPort(1002))) << "the system's row has no icon of its own";
    Command(CMD_SHOW_PATH);
    EXPECT_EQ(UnspellableFolder::Ansi(copy), CellText(RowOfLocalPort(1001), 0)) << "the path shown is the ANSI path";
    EXPECT_TRUE(ownIcon == RowDrawing(RowOfLocalPort(1001))) << "with paths shown";
}
