// The main window at each display scale: what it sizes in pixels follows its DPI, at start and when the DPI changes.
#include "MainWindowFixture.h"
#include "ChildProcess.h"
#include <algorithm>
#include <cstdlib>

namespace {
// The variable that tells the test run in a child process the DPI its prefix was set to.
const char kDpiVariable[] = "QUORL_TEST_DPI";
const char kChildTest[] = "ScaledWindowTest.EverythingTheWindowSizesInPixelsFollowsTheDisplaysDpi";
const DWORD kChildTimeout = 120000;

// What the window sizes in pixels at one DPI.
struct ScaledFigures {
    int dpi;
    int columns[8];
    int picture;         // the toolbar's pictures
    int rowPicture;      // the rows' pictures: the small-icon size
    RECT toolbar;        // left, top and bottom in the window's client area; right: the window's right edge
    SIZE smallest;       // the smallest window of the design, which the toolbar row may widen
    COLORREF rowColour;  // IdleChild's icon holds a square of its own colour at each of these sizes
};
const ScaledFigures kFigures[] = {
    {96, {200, 50, 100, 80, 100, 88, 60, 90}, 32, 16, {4, 4, 0, 60}, {540, 200}, RGB(255, 0, 0)},
    {120, {250, 63, 125, 100, 125, 110, 75, 113}, 40, 20, {5, 5, 0, 75}, {675, 250}, RGB(0, 160, 0)},
    {144, {300, 75, 150, 120, 150, 132, 90, 135}, 48, 24, {6, 6, 0, 90}, {810, 300}, RGB(0, 0, 255)},
    {192, {400, 100, 200, 160, 200, 176, 120, 180}, 64, 32, {8, 8, 0, 120}, {1080, 400}, RGB(255, 200, 0)},
};

const ScaledFigures* FiguresAt(int dpi)
{
    for (const ScaledFigures& figures : kFigures) {
        if (figures.dpi == dpi)
            return &figures;
    }
    return nullptr;
}

// The DPI the test's prefix is set to: the parent test's word for a child, 96 for the suite's own run.
int PrefixDpi()
{
    const char* given = std::getenv(kDpiVariable);
    return given ? std::atoi(given) : 96;
}

std::vector<LONG> Corners(const RECT& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// The display scale of the prefix, the user's LogPixels, set for the life of the object; what was there before, a
// value or none, is put back. Wine reads it when a process starts (Windows, when the user signs in).
class PrefixDisplayScale {
public:
    explicit PrefixDisplayScale(DWORD dpi)
    {
        RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, &key, nullptr);
        DWORD size = sizeof(previous);
        hadValue = RegQueryValueExA(key, kValue, nullptr, nullptr, reinterpret_cast<BYTE*>(&previous), &size)
                   == ERROR_SUCCESS;
        set = RegSetValueExA(key, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi))
              == ERROR_SUCCESS;
    }

    ~PrefixDisplayScale()
    {
        if (hadValue)
            RegSetValueExA(key, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&previous), sizeof(previous));
        else
            RegDeleteValueA(key, kValue);
        RegCloseKey(key);
    }

    PrefixDisplayScale(const PrefixDisplayScale&) = delete;
    PrefixDisplayScale& operator=(const PrefixDisplayScale&) = delete;

    bool set = false;

private:
    static constexpr const char* kValue = "LogPixels";
    HKEY key = nullptr;
    bool hadValue = false;
    DWORD previous = 0;
};

// Runs this suite's own program with the arguments and the DPI in its environment until it ends; answers its exit code
// (-1 when it did not end in time) and what it wrote.
int RunThisSuite(const char* arguments, int dpi, std::string& output)
{
    const std::string self = ChildProcess::TestExecutablePath();
    const std::string name = self.substr(self.find_last_of("\\/") + 1);
    SetEnvironmentVariableA(kDpiVariable, std::to_string(dpi).c_str());
    ChildProcess child;
    const int started = child.Start(name.c_str(), arguments, true);
    SetEnvironmentVariableA(kDpiVariable, nullptr);
    if (!started)
        return -1;
    child.CloseInput();
    DWORD exitCode = 0;
    std::string line;
    for (DWORD waited = 0; waited < kChildTimeout; waited += 50) {
        while (child.ReadLine(line, 50))
            output += line + "\n";
        if (child.WaitForExit(0, &exitCode)) {
            // What is left in the pipe, up to its end.
            while (child.ReadLine(line, kChildTimeout))
                output += line + "\n";
            return static_cast<int>(exitCode);
        }
    }
    return -1;
}
}

// The main window beside an owner whose icon tells the size of the picture its row shows.
class ScaledWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        boundDpiForWindow = app.display.getDpiForWindowFn;
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        app.display.getDpiForWindowFn = boundDpiForWindow;
    }

    void OpenWindowBesideOwner()
    {
        ASSERT_TRUE(owner.Start("IdleChild.exe", "", true)) << "error " << GetLastError();
        fakeSystem.processIds.push_back(owner.Id());
        fakeSystem.ownerTcp = {{MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), 8080, Address(0, 0, 0, 0), 0, owner.Id()}};
        OpenWindow();
        ASSERT_EQ(1, RowCount());
    }

    std::vector<int> ColumnWidths() const
    {
        std::vector<int> widths;
        for (int column = 0; column < 8; ++column)
            widths.push_back(static_cast<int>(SendMessageA(app.listWindow, LVM_GETCOLUMNWIDTH, column, 0)));
        return widths;
    }

    // The side of the pictures of the image list.
    static int PictureSize(HIMAGELIST images)
    {
        int width = 0;
        int height = 0;
        ImageList_GetIconSize(images, &width, &height);
        EXPECT_EQ(width, height);
        return width;
    }

    // The list's distances from the left, top, right and bottom edges of the window's client area.
    RECT ListInsets() const
    {
        RECT client = {};
        GetClientRect(window, &client);
        const RECT list = ControlRect(app.listWindow);
        return {list.left, list.top, client.right - list.right, client.bottom - list.bottom};
    }

    // The font height of the list's text, in pixels.
    static LONG FontHeight()
    {
        LOGFONTA font = {};
        GetObjectA(reinterpret_cast<HFONT>(SendMessageA(app.listWindow, WM_GETFONT, 0, 0)), sizeof(font), &font);
        return font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
    }

    // Every button within the toolbar: none cut off at the right or at the bottom, each as tall as its picture.
    void ExpectWholeButtons(int picture) const
    {
        HWND toolbar = app.toolbarWindow;
        RECT bar = {};
        GetClientRect(toolbar, &bar);
        const int buttons = static_cast<int>(SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0));
        for (int button = 0; button < buttons; ++button) {
            RECT item = {};
            SendMessageA(toolbar, TB_GETITEMRECT, button, reinterpret_cast<LPARAM>(&item));
            EXPECT_LE(item.right, bar.right) << "button " << button << " is cut off";
            EXPECT_LE(item.bottom, bar.bottom) << "button " << button << " is cut off";
            EXPECT_GE(item.bottom - item.top, picture) << "button " << button;
        }
    }

    // The columns and the toolbar as the figures give them, the toolbar reaching the window's right edge with every
    // button whole, the list below it, the row of the owner showing its icon's image of the small-icon size, and the
    // smallest window, which still shows every button whole; the window's size stays as it was.
    void ExpectFigures(const ScaledFigures& figures, const std::vector<int>& columns)
    {
        EXPECT_EQ(figures.dpi, app.display.dpi);
        EXPECT_EQ(columns, ColumnWidths());
        HWND toolbar = app.toolbarWindow;
        EXPECT_EQ(figures.picture,
                  PictureSize(reinterpret_cast<HIMAGELIST>(SendMessageA(toolbar, TB_GETIMAGELIST, 0, 0))));
        RECT client = {};
        GetClientRect(window, &client);
        RECT expectedToolbar = figures.toolbar;
        expectedToolbar.right = client.right;
        const RECT placed = ControlRect(toolbar);
        EXPECT_EQ(Corners(expectedToolbar), Corners(placed));
        EXPECT_GE(ControlRect(app.listWindow).top, placed.bottom) << "the list covers the toolbar's lower edge";
        ExpectWholeButtons(figures.picture);
        EXPECT_EQ(figures.rowPicture, PictureSize(app.rowImages));
        const std::vector<COLORREF> picture = RowDrawing(0);
        const int side = figures.rowPicture;
        ASSERT_EQ(static_cast<size_t>(side * side), picture.size());
        EXPECT_EQ(figures.rowColour, picture[(side / 2) * side + side / 2]) << "the middle of the row's picture";
        MINMAXINFO limits = {};
        SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        EXPECT_GE(limits.ptMinTrackSize.x, figures.smallest.cx) << "and wide enough for the toolbar row";
        EXPECT_EQ(figures.smallest.cy, limits.ptMinTrackSize.y);
        RECT frame = {};
        GetWindowRect(window, &frame);
        SetWindowPos(window, nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER);
        Pump();
        {
            SCOPED_TRACE("the smallest window");
            ExpectWholeButtons(figures.picture);
        }
        SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        Pump();
    }

    // Tells the window it now lies on a display of that DPI, with the system's suggested rectangle; the system's
    // answer for the window follows as well.
    void MoveToDpi(int dpi, const RECT& suggested)
    {
        windowDpi = dpi;
        SendMessageA(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        Pump();
    }

    static UINT WINAPI FakeGetDpiForWindow(HWND)
    {
        return windowDpi;
    }

    ChildProcess owner;
    DisplayScale::GetDpiForWindowFn boundDpiForWindow = nullptr;
    static UINT windowDpi;
};

UINT ScaledWindowTest::windowDpi = 96;

// Run by the suite at 96 DPI, and by the test below in a child process at each other display scale of the prefix.
TEST_F(ScaledWindowTest, EverythingTheWindowSizesInPixelsFollowsTheDisplaysDpi)
{
    const ScaledFigures* figures = FiguresAt(PrefixDpi());
    ASSERT_NE(nullptr, figures) << "no figures for " << PrefixDpi() << " DPI";
    ASSERT_NO_FATAL_FAILURE(OpenWindowBesideOwner());
    ExpectFigures(*figures, std::vector<int>(figures->columns, figures->columns + 8));
    // Where the system has no DPI of a window (before Windows 10), the screen's serves.
    DisplayScale screenOnly = app.display;
    screenOnly.getDpiForWindowFn = nullptr;
    EXPECT_EQ(figures->dpi, screenOnly.DpiOf(window));
}

TEST(DisplayScales, AtEachDisplayScaleOfThePrefixTheWindowIsLaidOutForIt)
{
    for (int dpi : {120, 144, 192}) {
        SCOPED_TRACE(testing::Message() << dpi << " DPI");
        PrefixDisplayScale scale(dpi);
        ASSERT_TRUE(scale.set);
        std::string output;
        const std::string arguments = std::string("--gtest_filter=") + kChildTest;
        EXPECT_EQ(0, RunThisSuite(arguments.c_str(), dpi, output)) << output;
        EXPECT_NE(std::string::npos, output.find("[  PASSED  ] 1 test.")) << output;
    }
}

TEST_F(ScaledWindowTest, MovingToADisplayOfAnotherDpiRescalesEverythingAndKeepsAWidenedColumnInProportion)
{
    struct Move {
        int dpi;
        int firstColumn;   // the width the user gave it, in proportion
        int percent;       // of the window's size at 96 DPI
    };
    static const Move kMoves[] = {{144, 390, 150}, {192, 520, 200}, {96, 260, 100}};
    app.display.getDpiForWindowFn = FakeGetDpiForWindow;
    windowDpi = 96;
    ASSERT_NO_FATAL_FAILURE(OpenWindowBesideOwner());
    SendMessageA(app.listWindow, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(260, 0));   // as the user drags it wider
    RECT start = {};
    GetWindowRect(window, &start);
    const SIZE screen = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const RECT insets = ListInsets();
    const LONG fontHeight = FontHeight();
    for (const Move& move : kMoves) {
        SCOPED_TRACE(testing::Message() << "to " << move.dpi << " DPI");
        // The system suggests the window's size in proportion, on the new display; here, on this one.
        const RECT suggested = {0, 0,
                                std::min<LONG>((start.right - start.left) * move.percent / 100, screen.cx),
                                std::min<LONG>((start.bottom - start.top) * move.percent / 100, screen.cy)};
        MoveToDpi(move.dpi, suggested);
        const ScaledFigures& figures = *FiguresAt(move.dpi);
        std::vector<int> columns(figures.columns, figures.columns + 8);
        columns[0] = move.firstColumn;
        ExpectFigures(figures, columns);
        RECT frame = {};
        GetWindowRect(window, &frame);
        EXPECT_EQ(Corners(suggested), Corners(frame));
        const RECT moved = ListInsets();
        const std::vector<LONG> before = Corners(insets);
        const std::vector<LONG> after = Corners(moved);
        for (size_t edge = 0; edge < before.size(); ++edge)
            EXPECT_NEAR(before[edge] * move.percent / 100.0, after[edge], 1.0) << "the list's distance from edge " << edge;
        EXPECT_NEAR(fontHeight * move.percent / 100.0, FontHeight(), 1.0);
    }
}
