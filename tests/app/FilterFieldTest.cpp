// The filter field of the real main window over fake tables and services: the rows each word leaves, the caption's
// count, the field's keys and place, and the Services column beside it.
#include "MainWindowFixture.h"
#include "FakeServiceManager.h"
#include "TestClipboard.h"
#include "res/resource.h"
#include <algorithm>

namespace {
// Drives the filter field of the real main window and checks how the list, the caption and the
// keyboard focus answer. Each test opens the window over the same five rows through
// OpenSortedByPort, and Type then sets the field's text and pumps, after which the rows are read
// back, mostly by their local port in column 3. Some tests change fakeSystem or fakeServices later
// and send CMD_REFRESH, since the window learns of new fake data when it next reads it.
const DWORD kServiceHost = 868;
const DWORD kBrowser = 5000;
const COLORREF kRed = RGB(192, 0, 0);

// Two rows of a service host, two of a browser, one of the system; the services of the host and of the system.
void FillSystem()
{
    fakeSystem.ownerTcp = {
        {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), 135, Address(0, 0, 0, 0), 0, kServiceHost},
        {MIB_TCP_STATE_ESTAB, Address(10, 0, 0, 2), 1049, Address(192, 0, 2, 7), 443, kBrowser},
        {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), 445, Address(0, 0, 0, 0), 0, 4},
    };
    fakeSystem.ownerUdp = {{Address(0, 0, 0, 0), 500, kServiceHost}, {Address(127, 0, 0, 1), 53, kBrowser}};
    fakeSystem.processIds = {0, 4, kServiceHost, kBrowser};
    fakeSystem.processNames = {{kServiceHost, "svchost.exe"}, {kBrowser, "chrome.exe"}};
    // NlaSvc stands before Dnscache for the same process, so the joined text "Dnscache, NlaSvc"
    // proves that the names are sorted and not merely kept in this order.
    fakeServices.services = {{kServiceHost, L"NlaSvc"}, {4, L"LanmanServer"}, {kServiceHost, L"Dnscache"}};
}
}

class FilterFieldTest : public MainWindowTest {
protected:
    // Lists the rows by local port, ascending.
    void OpenSortedByPort()
    {
        FillSystem();
        // SetUp has put the sort back to column 1, so column and direction must be set before
        // OpenWindow for the first listing to use them.
        app.sortColumn = 3;
        app.connectionList.SetSortAscending(3, 1);
        OpenWindow();
    }

    // Writes the field's text as typing would change it, and lets the list follow.
    void Type(const char* text)
    {
        SetWindowTextA(app.filterWindow, text);
        Pump();
    }

    std::string FieldText() const
    {
        char text[256];
        GetWindowTextA(app.filterWindow, text, sizeof(text));
        return text;
    }

    std::string Caption() const
    {
        char caption[512];
        GetWindowTextA(window, caption, sizeof(caption));
        return caption;
    }

    // The colour the window gives the field's text.
    COLORREF FieldTextColor() const
    {
        // A new memory DC has black text. If the window sets no colour the answer is black, which
        // differs from kRed, and nothing needs to be painted on screen.
        HDC dc = CreateCompatibleDC(nullptr);
        SendMessageA(window, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(app.filterWindow));
        const COLORREF color = GetTextColor(dc);
        DeleteDC(dc);
        return color;
    }
};

TEST_F(FilterFieldTest, EachWordLeavesTheRowsItSelectsAndTheCaptionCountsThem)
{
    struct WordsCase {
        const char* text;
        std::vector<std::string> ports;
        bool malformed;
    };
    const WordsCase cases[] = {
        {"chr", {"53", "1049"}, false},
        {"CHROME.exe", {"53", "1049"}, false},
        {"nla", {"135", "500"}, false},
        {"868", {"135", "500"}, false},
        {":443", {"1049"}, false},
        {"0.0.0.0", {"135", "445", "500"}, false},
        {"chr  :445\t", {"53", "445", "1049"}, false},
        {":70000", {}, true},
        {"chr 10.0.0.256", {"53", "1049"}, true},
        {"2001:db8::1%3", {}, true},
    };
    OpenSortedByPort();
    ASSERT_EQ(5, RowCount());
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.text);
        Type(c.text);
        EXPECT_EQ(c.ports, ColumnTexts(3));
        // With position 0, rfind can match at the start alone, so a result of 0 means that the
        // caption begins with this text. For "chr" the count reads "2 of 5 rows".
        EXPECT_EQ(0u, Caption().rfind("Quorl 1.00  --  " + std::to_string(c.ports.size()) + " of 5 rows  --  "
                                      "The Quorl team  --  ", 0)) << Caption();
        EXPECT_EQ(c.malformed, FieldTextColor() == kRed) << "the field's text is red while a word is malformed";
    }
    Type(" ");
    EXPECT_EQ(5, RowCount()) << "a blank field shows every row";
    EXPECT_EQ(0u, Caption().rfind("Quorl 1.00  --  The Quorl team  --  ", 0)) << Caption();
    EXPECT_NE(kRed, FieldTextColor());
}

TEST_F(FilterFieldTest, EveryRefreshKeepsTheFilterCopyAllTakesTheRowsShownAndTheCurrentRowStaysWhileItMatches)
{
    OpenSortedByPort();
    Type("chr");
    SelectRow(RowOfLocalPort(1049));
    fakeSystem.ownerTcp.push_back({MIB_TCP_STATE_ESTAB, Address(10, 0, 0, 2), 1050, Address(192, 0, 2, 8), 80, kBrowser});
    fakeSystem.ownerTcp.push_back({MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), 3389, Address(0, 0, 0, 0), 0, 4});
    Command(CMD_REFRESH);
    EXPECT_EQ((std::vector<std::string>{"53", "1049", "1050"}), ColumnTexts(3));
    EXPECT_EQ(RowOfLocalPort(1049), SelectedRow());
    EXPECT_EQ(0u, Caption().rfind("Quorl 1.00  --  3 of 7 rows  --  ", 0)) << Caption();
    Command(CMD_COPY_ALL);
    EXPECT_EQ("chrome.exe UDP  127.0.0.1       53     0.0.0.0         0      5000  \r\n"
              "chrome.exe TCP  10.0.0.2        1049   192.0.2.7       443    5000  Established\r\n"
              "chrome.exe TCP  10.0.0.2        1050   192.0.2.8       80     5000  Established\r\n",
              TestClipboard::Read().text);
    Type(":1049 :135");
    EXPECT_EQ(RowOfLocalPort(1049), SelectedRow()) << "the current row still matches";
    Type(":135");
    EXPECT_EQ(-1, SelectedRow()) << "the current row is gone, and no other row takes its place";
}

// Under a filter a refresh marks only the rows it shows; a row comes or goes as its process's services change, and a
// changed filter lists afresh, marking nothing.
TEST_F(FilterFieldTest, ARefreshUnderTheFilterMarksTheRowsShownAndAServiceThatStartsOrStopsListsOrHidesItsRows)
{
    // The item's parameter, not its row number, indexes app.marks, because sorting and filtering
    // move rows. A port that is not listed also answers kUnmarked, so check that value beside a
    // check that the row is there.
    const auto markOf = [this](WORD port) {
        const int row = RowOfLocalPort(port);
        return row >= 0 ? static_cast<RowMark>(app.marks[RowParam(row)]) : kUnmarked;
    };
    OpenSortedByPort();
    Type("chr");
    // Against the first listing 135 and 53 go, 1050 and 3389 come, and 1049, 445 and 500 stay.
    // Under "chr" just 53 and 1050 of these changes may show.
    fakeSystem.ownerTcp = {
        {MIB_TCP_STATE_ESTAB, Address(10, 0, 0, 2), 1049, Address(192, 0, 2, 7), 443, kBrowser},
        {MIB_TCP_STATE_ESTAB, Address(10, 0, 0, 2), 1050, Address(192, 0, 2, 8), 80, kBrowser},
        {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), 445, Address(0, 0, 0, 0), 0, 4},
        {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), 3389, Address(0, 0, 0, 0), 0, 4},
    };
    fakeSystem.ownerUdp = {{Address(0, 0, 0, 0), 500, kServiceHost}};
    Command(CMD_REFRESH);
    EXPECT_EQ((std::vector<std::string>{"53", "1049", "1050"}), ColumnTexts(3)) << "hidden rows came and went unseen";
    EXPECT_EQ(kVanished, markOf(53));
    EXPECT_EQ(kUnmarked, markOf(1049));
    EXPECT_EQ(kAppeared, markOf(1050));
    EXPECT_EQ(0u, Caption().rfind("Quorl 1.00  --  2 of 5 rows  --  ", 0)) << "the red row is not counted: " << Caption();
    // Port 135 vanished in the last refresh and its process runs NlaSvc, yet it must not come back
    // as a red row, because a changed filter starts a new listing.
    Type("nla");
    EXPECT_EQ((std::vector<std::string>{"500"}), ColumnTexts(3));
    EXPECT_EQ(kUnmarked, markOf(500)) << "a changed filter marks nothing";
    // The tables stay as they are and NlaSvc changes its process. Row 500 stops matching and goes
    // without a red stay, and 1049 and 1050 come in unmarked, since their connections are not new.
    fakeServices.services = {{kBrowser, L"NlaSvc"}, {4, L"LanmanServer"}, {kServiceHost, L"Dnscache"}};
    Command(CMD_REFRESH);
    EXPECT_EQ((std::vector<std::string>{"1049", "1050"}), ColumnTexts(3))
        << "the service moved from one running process to another";
    EXPECT_EQ(kUnmarked, markOf(1049));
    EXPECT_EQ(kUnmarked, markOf(1050));
    Type("");
    EXPECT_EQ((std::vector<std::string>{"445", "500", "1049", "1050", "3389"}), ColumnTexts(3));
}

TEST_F(FilterFieldTest, CtrlFGivesTheFieldTheKeyboardEnterGivesItBackAndEscapeEmptiesTheFieldFirst)
{
    OpenSortedByPort();
    PressKey('F', {VK_CONTROL});
    EXPECT_EQ(app.filterWindow, GetFocus());
    Type(":443");
    PressKeyIn(app.filterWindow, VK_RETURN);
    EXPECT_EQ(app.listWindow, GetFocus());
    EXPECT_EQ(":443", FieldText()) << "Enter keeps the words";
    EXPECT_EQ(1, RowCount());
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(IsWindowVisible(window)) << "Escape in the list ends nothing";
    EXPECT_EQ(":443", FieldText()) << "and empties nothing";
    PressKeyIn(app.filterWindow, VK_ESCAPE);
    EXPECT_EQ(app.listWindow, GetFocus());
    EXPECT_EQ("", FieldText());
    EXPECT_EQ(5, RowCount());
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(FilterFieldTest, TabGoesFromTheListToTheToolbarToTheFieldAndBack)
{
    OpenSortedByPort();
    // The dialog manager is asked for the next tab stop, so no key is pressed and the focus stays
    // put. The three answers close a ring, which also shows that no other control stops Tab on the
    // way.
    EXPECT_EQ(app.toolbarWindow, GetNextDlgTabItem(window, app.listWindow, FALSE));
    EXPECT_EQ(app.filterWindow, GetNextDlgTabItem(window, app.toolbarWindow, FALSE));
    EXPECT_EQ(app.listWindow, GetNextDlgTabItem(window, app.filterWindow, FALSE));
}

TEST_F(FilterFieldTest, TheFieldIsOneLineTallAtTheToolbarRowsRightEndAndTheSmallestWindowKeepsEveryButtonBesideIt)
{
    OpenSortedByPort();
    RECT client = {};
    GetClientRect(window, &client);
    const RECT field = ControlRect(app.filterWindow);
    const RECT label = ControlRect(app.filterLabel);
    const RECT toolbar = ControlRect(app.toolbarWindow);
    const RECT list = ControlRect(app.listWindow);
    TEXTMETRICA metrics = {};
    HDC dc = GetDC(app.filterWindow);
    // A DC from GetDC starts with the system font, so the field's own font must be selected before
    // its height is measured.
    HGDIOBJ font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(app.filterWindow, WM_GETFONT, 0, 0)));
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, font);
    ReleaseDC(app.filterWindow, dc);
    EXPECT_GT(field.bottom - field.top, metrics.tmHeight);
    EXPECT_LT(field.bottom - field.top, 2 * metrics.tmHeight);
    EXPECT_GT(field.right, client.right - 20);
    EXPECT_LE(field.right, client.right);
    EXPECT_GE(field.top, toolbar.top);
    EXPECT_LE(field.bottom, list.top);
    EXPECT_LT(label.right, field.left);
    SetWindowPos(window, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    const int lastButton = static_cast<int>(SendMessageA(app.toolbarWindow, TB_BUTTONCOUNT, 0, 0)) - 1;
    RECT button = {};
    // TB_GETITEMRECT answers in the toolbar's own coordinates, so the toolbar's left edge is added
    // below before comparing with the label, whose place is relative to the window.
    ASSERT_TRUE(SendMessageA(app.toolbarWindow, TB_GETITEMRECT, lastButton, reinterpret_cast<LPARAM>(&button)));
    EXPECT_LE(ControlRect(app.toolbarWindow).left + button.right, ControlRect(app.filterLabel).left)
        << "the last button ends before the filter's label";
}

TEST_F(FilterFieldTest, TheServicesColumnJoinsEachHostsSortedNamesAndSortsAsTextWithEmptyLast)
{
    OpenSortedByPort();
    char title[64] = "";
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = sizeof(title);
    ASSERT_TRUE(SendMessageA(app.listWindow, LVM_GETCOLUMNA, 8, reinterpret_cast<LPARAM>(&column)));
    EXPECT_STREQ("Services", title);
    EXPECT_EQ(app.display.Scale(160), app.connectionList.GetColumnWidth(8));
    EXPECT_EQ((std::vector<std::string>{"", "Dnscache, NlaSvc", "LanmanServer", "Dnscache, NlaSvc", ""}),
              ColumnTexts(8)) << "by port: 53 135 445 500 1049";
    // The first click sorts ascending. Plain text order would put the empty texts first, so their
    // place at the end is a rule of its own.
    ClickColumnHeader(8);
    EXPECT_EQ((std::vector<std::string>{"Dnscache, NlaSvc", "Dnscache, NlaSvc", "LanmanServer", "", ""}),
              ColumnTexts(8));
    Type("lanman");
    EXPECT_EQ((std::vector<std::string>{"445"}), ColumnTexts(3)) << "a name word finds a service";
}
