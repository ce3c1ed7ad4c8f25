// The main-window fixture: start-up once per suite, fake table and process functions, and readers of the controls.
#include "MainWindowFixture.h"
#include "AddressPairs.h"
#include "FakeServiceManager.h"
#include "app/Lifetime.h"
#include "app/MainWindow.h"
#include "app/RefreshCycle.h"
#include "res/resource.h"
#include <algorithm>
#include <cstring>

// Runs the real main window inside a test while the network tables, the process list and the
// services come from fakes. SetUpTestSuite starts the application once; SetUp then resets the
// fakes and the shared app state and puts the fake functions into app's function pointers, so that
// a test can fill fakeSystem and call OpenWindow. The fakes read fakeSystem at each call, which is
// why a change made in mid-test shows at the next refresh. The remaining methods mostly send or
// post messages to the controls, pump them, and read the list back.
FakeSystem fakeSystem;

// The octets lie in memory in the order written, which is network byte order, as in the system's
// tables. On little-endian Windows, Address(10, 0, 0, 2) is the number 0x0200000A.
DWORD Address(BYTE a, BYTE b, BYTE c, BYTE d)
{
    const BYTE octets[4] = {a, b, c, d};
    DWORD address;
    std::memcpy(&address, octets, sizeof(address));
    return address;
}

namespace {
BOOL CALLBACK CountShownWindow(HWND window, LPARAM count)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == GetCurrentProcessId() && IsWindowVisible(window))
        ++*reinterpret_cast<int*>(count);
    return TRUE;
}
}

std::vector<COLORREF> ImageDrawing(HIMAGELIST images, int image)
{
    int width = 0;
    int height = 0;
    ImageList_GetIconSize(images, &width, &height);
    return DrawingOnWhite(width, height, [&](HDC dc) { ImageList_Draw(images, image, dc, 0, 0, ILD_NORMAL); });
}

std::vector<COLORREF> DrawingOnWhite(int width, int height, const std::function<void(HDC)>& draw)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made to match the screen and not the new memory DC, which still holds a
    // one-pixel monochrome bitmap; a canvas made from that would lose the colours.
    HBITMAP canvas = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(dc, canvas);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    draw(dc);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    }
    // The canvas must leave the DC first, as a bitmap that is still selected cannot be deleted.
    SelectObject(dc, previous);
    DeleteObject(canvas);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
}

int ShownWindowCount()
{
    int count = 0;
    EnumWindows(CountShownWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

namespace {
// Tests write ports in the usual byte order and the tables hold them in network order: 1049, which
// is 0x0419, is stored as 0x1904.
MIB_TCPROW_OWNER_PID OwnerRow(const FakeTcpRow& row)
{
    return {row.state, row.localAddress, htons(row.localPort), row.remoteAddress, htons(row.remotePort),
            row.processId};
}

MIB_UDPROW_OWNER_PID OwnerRow(const FakeUdpRow& row)
{
    return {row.localAddress, htons(row.localPort), row.processId};
}

MIB_TCPROW PlainRow(const FakeTcpRow& row)
{
    MIB_TCPROW plain;
    plain.dwState = row.state;
    plain.dwLocalAddr = row.localAddress;
    plain.dwLocalPort = htons(row.localPort);
    plain.dwRemoteAddr = row.remoteAddress;
    plain.dwRemotePort = htons(row.remotePort);
    return plain;
}

MIB_UDPROW PlainRow(const FakeUdpRow& row)
{
    return {row.localAddress, htons(row.localPort)};
}

MIB_TCP6ROW_OWNER_PID OwnerRow(const FakeTcp6Row& row)
{
    return Tcp6Row(row.state, row.localAddress, row.localPort, row.remoteAddress, row.remotePort, row.processId);
}

MIB_UDP6ROW_OWNER_PID OwnerRow(const FakeUdp6Row& row)
{
    return Udp6Row(row.localAddress, row.localPort, row.processId);
}

MIB_TCP6ROW PlainRow(const FakeTcp6Row& row)
{
    return PlainTcp6Row(OwnerRow(row));
}

MIB_UDP6ROW PlainRow(const FakeUdp6Row& row)
{
    return PlainUdp6Row(OwnerRow(row));
}

// Lays out a table as the system does: a 32-bit count followed by the rows.
template <typename Row, typename Fake, typename Convert>
std::vector<BYTE> TableBytes(const std::vector<Fake>& rows, Convert convert)
{
    // Three MIB_TCPROW_OWNER_PID rows of 24 bytes take 4 + 3 * 24 = 76 bytes; an empty table is
    // just its zero count.
    std::vector<BYTE> bytes(sizeof(DWORD) + rows.size() * sizeof(Row));
    DWORD count = static_cast<DWORD>(rows.size());
    std::memcpy(bytes.data(), &count, sizeof(count));
    for (size_t i = 0; i < rows.size(); ++i) {
        Row row = convert(rows[i]);
        std::memcpy(bytes.data() + sizeof(DWORD) + i * sizeof(Row), &row, sizeof(Row));
    }
    return bytes;
}

// The table comes from the heap the caller names, with the caller's flags, and is the caller's to
// free. An error result returns before the allocation and leaves the caller's pointer as it was.
DWORD HeapTable(const std::vector<BYTE>& bytes, PVOID* table, HANDLE heap, DWORD flags, DWORD result)
{
    if (result != NO_ERROR)
        return result;
    *table = HeapAlloc(heap, flags, bytes.size());
    std::memcpy(*table, bytes.data(), bytes.size());
    return NO_ERROR;
}

// Serves callers that ask twice: a null or small buffer gets the needed size and
// ERROR_INSUFFICIENT_BUFFER, and the next call gets the bytes. Two MIB_TCPROW rows of 20 bytes
// need 44.
DWORD SizedTable(const std::vector<BYTE>& bytes, PVOID table, PDWORD size, DWORD result)
{
    if (!table || *size < bytes.size()) {
        *size = static_cast<DWORD>(bytes.size());
        return ERROR_INSUFFICIENT_BUFFER;
    }
    // The size question comes first, so an error set by a test is reported at the call that brings
    // a large enough buffer.
    if (result != NO_ERROR)
        return result;
    std::memcpy(table, bytes.data(), bytes.size());
    return NO_ERROR;
}

template <typename Row, typename Fake>
std::vector<BYTE> OwnerTableBytes(const std::vector<Fake>& rows)
{
    return TableBytes<Row>(rows, [](const Fake& r) { return OwnerRow(r); });
}

template <typename Row, typename Fake>
std::vector<BYTE> PlainTableBytes(const std::vector<Fake>& rows)
{
    return TableBytes<Row>(rows, [](const Fake& r) { return PlainRow(r); });
}

// An XP owner table of the family: the rows of IPv4 or of IPv6, each with what its fetch answers.
template <typename Row, typename Row6, typename Fake, typename Fake6>
DWORD FamilyOwnerTable(const std::vector<Fake>& rows, DWORD result, const std::vector<Fake6>& rows6, DWORD result6,
                       PVOID* table, HANDLE heap, DWORD flags, DWORD family)
{
    // A family other than AF_INET6 is answered with the IPv4 rows. Each family has its own result,
    // so one can fail while the other is read.
    if (family == AF_INET6)
        return HeapTable(OwnerTableBytes<Row6>(rows6), table, heap, flags, result6);
    return HeapTable(OwnerTableBytes<Row>(rows), table, heap, flags, result);
}

DWORD WINAPI FakeTcpExTable(PVOID* table, BOOL, HANDLE heap, DWORD flags, DWORD family)
{
    return FamilyOwnerTable<MIB_TCPROW_OWNER_PID, MIB_TCP6ROW_OWNER_PID>(
        fakeSystem.ownerTcp, fakeSystem.ownerTcpResult, fakeSystem.ownerTcp6, fakeSystem.ownerTcp6Result, table, heap,
        flags, family);
}

DWORD WINAPI FakeUdpExTable(PVOID* table, BOOL, HANDLE heap, DWORD flags, DWORD family)
{
    return FamilyOwnerTable<MIB_UDPROW_OWNER_PID, MIB_UDP6ROW_OWNER_PID>(
        fakeSystem.ownerUdp, fakeSystem.ownerUdpResult, fakeSystem.ownerUdp6, fakeSystem.ownerUdp6Result, table, heap,
        flags, family);
}

// Reads plainTcp, a list separate from ownerTcp, so a test that takes the owner functions away
// must fill this one itself.
DWORD WINAPI FakeTcpTable(PMIB_TCPTABLE table, PDWORD size, BOOL)
{
    return SizedTable(PlainTableBytes<MIB_TCPROW>(fakeSystem.plainTcp), table, size, fakeSystem.plainTcpResult);
}

DWORD WINAPI FakeUdpTable(PMIB_UDPTABLE table, PDWORD size, BOOL)
{
    return SizedTable(PlainTableBytes<MIB_UDPROW>(fakeSystem.plainUdp), table, size, fakeSystem.plainUdpResult);
}

DWORD WINAPI FakeTcp6Table(PMIB_TCP6TABLE table, PULONG size, BOOL)
{
    return SizedTable(PlainTableBytes<MIB_TCP6ROW>(fakeSystem.plainTcp6), table, size, fakeSystem.plainTcp6Result);
}

DWORD WINAPI FakeUdp6Table(PMIB_UDP6TABLE table, PULONG size, BOOL)
{
    return SizedTable(PlainTableBytes<MIB_UDP6ROW>(fakeSystem.plainUdp6), table, size, fakeSystem.plainUdp6Result);
}

// The state is left out, as a row handed over for deletion carries the state asked for and not the
// one listed. The fake's ports are converted first because the plain row holds them in network
// order.
bool SameEndpoint(const FakeTcpRow& row, const MIB_TCPROW& plain)
{
    return row.localAddress == plain.dwLocalAddr && htons(row.localPort) == plain.dwLocalPort &&
           row.remoteAddress == plain.dwRemoteAddr && htons(row.remotePort) == plain.dwRemotePort;
}

// Records the row; where the deletion succeeds, takes its connection out of both TCP tables, as the system does, and
// where it finds no connection (ERROR_NOT_FOUND), the connection has left them on its own.
DWORD WINAPI FakeSetTcpEntry(PMIB_TCPROW row)
{
    // Recorded before the result is looked at, so a test also sees the attempts that fail.
    fakeSystem.deletedRows.push_back(*row);
    const DWORD result = fakeSystem.setTcpEntryResult;
    if (result != NO_ERROR && result != ERROR_NOT_FOUND)
        return result;
    for (std::vector<FakeTcpRow>* table : {&fakeSystem.ownerTcp, &fakeSystem.plainTcp}) {
        table->erase(std::remove_if(table->begin(), table->end(),
                                    [row](const FakeTcpRow& listed) { return SameEndpoint(listed, *row); }),
                     table->end());
    }
    return result;
}

BOOL WINAPI FakeEnumProcesses(DWORD* ids, DWORD bytes, DWORD* bytesReturned)
{
    std::vector<DWORD> listed = fakeSystem.processIds;
    // The count before this read decides: the first read after SetUp gives processIds alone, and
    // later ones add startedLater, as if those processes had started in between.
    if (fakeSystem.processListReads++ > 0)
        listed.insert(listed.end(), fakeSystem.startedLater.begin(), fakeSystem.startedLater.end());
    // A buffer too small gets as many ids as fit and still TRUE, like the real function: with five
    // ids and 16 bytes, four are written.
    DWORD count = static_cast<DWORD>(std::min<size_t>(listed.size(), bytes / sizeof(DWORD)));
    std::memcpy(ids, listed.data(), count * sizeof(DWORD));
    *bytesReturned = count * sizeof(DWORD);
    return TRUE;
}

// The process list: a real handle, so that closing it works, and the entries of fakeSystem.processNames.
size_t nextProcessName = 0;

HANDLE WINAPI FakeProcessList(DWORD, DWORD)
{
    return CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

BOOL WINAPI NextProcessName(HANDLE, PROCESSENTRY32W* entry)
{
    if (nextProcessName >= fakeSystem.processNames.size())
        return FALSE;
    entry->th32ProcessID = fakeSystem.processNames[nextProcessName].first;
    // The length of -1 converts the terminator too. A name that does not fit in MAX_PATH
    // characters makes the conversion fail, and the entry then gets an empty name instead of a cut
    // one.
    if (!MultiByteToWideChar(CP_UTF8, 0, fakeSystem.processNames[nextProcessName].second.c_str(), -1,
                             entry->szExeFile, MAX_PATH))
        entry->szExeFile[0] = L'\0';
    ++nextProcessName;
    return TRUE;
}

BOOL WINAPI FirstProcessName(HANDLE list, PROCESSENTRY32W* entry)
{
    // The place in the list is one global and not kept per handle, so each walk has to begin here
    // and finish before another begins.
    nextProcessName = 0;
    return NextProcessName(list, entry);
}

void InstallFakes()
{
    NetTableSource& collector = app.collector;
    collector.allocateAndGetTcpExTableFromStack = FakeTcpExTable;
    collector.allocateAndGetUdpExTableFromStack = FakeUdpExTable;
    // Null keeps the collector off the extended functions; real ones left here would list the
    // machine's own connections.
    collector.getExtendedTcpTable = nullptr;
    collector.getExtendedUdpTable = nullptr;
    collector.getTcpTable = FakeTcpTable;
    collector.getUdpTable = FakeUdpTable;
    collector.getTcp6Table = FakeTcp6Table;
    collector.getUdp6Table = FakeUdp6Table;
    collector.setTcpEntry = FakeSetTcpEntry;
    app.processes.enumProcessesFn = FakeEnumProcesses;
    app.processes.createToolhelp32SnapshotFn = FakeProcessList;
    app.processes.process32FirstFn = FirstProcessName;
    app.processes.process32NextFn = NextProcessName;
    InstallFakeServiceManager(app.services);
}

// Puts the list wrapper and the snapshot back to how start-up leaves them.
void ResetListState()
{
    // app outlives each test, so directions left behind by one test's header clicks would turn the
    // next test's order round.
    for (int column = 0; column < ReportListView::kSortColumns; ++column)
        app.connectionList.SetSortAscending(column, 0);
    app.connectionList.currentItem = 0;
    app.connections.Clear();
}
}

void MainWindowTest::SetUpTestSuite()
{
    app.instance = GetModuleHandleA(nullptr);
    ASSERT_EQ(1, AppStartup());
}

void MainWindowTest::TearDownTestSuite()
{
    AppShutdown();
}

void MainWindowTest::SetUp()
{
    fakeSystem = FakeSystem();
    fakeServices = FakeServiceManager();
    fakeSystem.processIds = {0, 4, GetCurrentProcessId()};
    app.showTcp = 1;
    app.showUdp = 1;
    app.showFullPath = 0;
    app.sortColumn = 1;
    ResetListState();
    // Bound anew for every test, as UnbindOwnerFunctions may have taken two functions away in the
    // one before.
    InstallFakes();
}

void MainWindowTest::TearDown()
{
    if (window)
        DestroyWindow(window);
    // Cleared before pumping, or Pump would hand the destroyed window to IsDialogMessageA. Pumping
    // then empties the queue, so that no message is left over for the next test.
    window = nullptr;
    Pump();
}

void MainWindowTest::OpenWindow()
{
    window = CreateDialogParamA(app.instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDialogProc, 0);
    ASSERT_NE(nullptr, window);
    ShowWindow(window, SW_SHOW);
    Pump();
}

void MainWindowTest::Pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // The dialog manager gets each message first, which makes Tab, Enter and Escape act here
        // as they do in a running dialog.
        if (window && IsDialogMessageA(window, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void MainWindowTest::Command(UINT identifier)
{
    SendMessageA(window, WM_COMMAND, identifier, 0);
    Pump();
}

void MainWindowTest::RefreshAfresh()
{
    RebuildConnections();
    Pump();
}

void MainWindowTest::RefreshPastVanished()
{
    // The first refresh keeps a vanished row, marked, for one more listing; the second takes it
    // off.
    Command(CMD_REFRESH);
    Command(CMD_REFRESH);
}

void MainWindowTest::UnbindOwnerFunctions()
{
    // The extended functions are null already, so this leaves the plain tables, whose rows carry
    // no process id. Call it before the refresh it is to affect.
    app.collector.allocateAndGetTcpExTableFromStack = nullptr;
    app.collector.allocateAndGetUdpExTableFromStack = nullptr;
}

void MainWindowTest::PressKey(WORD key, const std::vector<BYTE>& held, UINT down)
{
    PressKeyIn(app.listWindow, key, held, down);
}

void MainWindowTest::PressKeyIn(HWND control, WORD key, const std::vector<BYTE>& held, UINT down)
{
    SetFocus(control);
    TypeKey(key, held, down);
}

void MainWindowTest::TypeKey(WORD key, const std::vector<BYTE>& held, UINT down)
{
    HWND focus = GetFocus();
    BYTE keys[256];
    GetKeyboardState(keys);
    BYTE saved[256];
    std::memcpy(saved, keys, sizeof(keys));
    for (BYTE modifier : held)
        keys[modifier] = 0x80;
    SetKeyboardState(keys);
    // Posted and not sent, so that the key passes through Pump and its IsDialogMessageA; a sent
    // message would go past both.
    PostMessageA(focus, down, key, 1);
    // The release message is one above its press, for plain and system keys alike. The two top
    // bits of 0xC0000001 say that the key was down and is now released; the 1 is the repeat count.
    PostMessageA(focus, down + 1, key, 0xC0000001);   // the key's WM_KEYUP or WM_SYSKEYUP
    Pump();
    // Put back after the pump, since handlers read the modifiers while the messages are handled.
    SetKeyboardState(saved);
}

void MainWindowTest::ClickColumnHeader(int column)
{
    HWND header = reinterpret_cast<HWND>(SendMessageA(app.listWindow, LVM_GETHEADER, 0, 0));
    RECT item = {};
    SendMessageA(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&item));
    // The middle of the header item is pressed, because near an edge the press would grab the
    // divider and resize the column.
    LPARAM point = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageA(header, WM_LBUTTONUP, 0, point);
    Pump();
}

void MainWindowTest::ClickBelowRows()
{
    RECT last = {};
    int count = RowCount();
    last.left = LVIR_BOUNDS;
    if (count > 0)
        SendMessageA(app.listWindow, LVM_GETITEMRECT, count - 1, reinterpret_cast<LPARAM>(&last));
    // An empty list leaves bottom at 0, and the click lands at y = 30 + 10 = 40; a last row ending
    // at 97 gives 107.
    LPARAM point = MAKELPARAM(20, std::max<LONG>(last.bottom, 30) + 10);
    PostMessageA(app.listWindow, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageA(app.listWindow, WM_LBUTTONUP, 0, point);
    Pump();
}

void MainWindowTest::ClickRow(int row)
{
    POINT center = RowCenter(row);
    LPARAM point = MAKELPARAM(center.x, center.y);
    // Both are posted, because the list view waits inside its handling of the press for the
    // release, which must therefore be in the queue already.
    PostMessageA(app.listWindow, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageA(app.listWindow, WM_LBUTTONUP, 0, point);
    Pump();
}

void MainWindowTest::ClickRowOrBelow(int row)
{
    if (row >= 0)
        ClickRow(row);
    else
        ClickBelowRows();
}

void MainWindowTest::DoubleClickRow(int row)
{
    // The first click of the two selects the row, as the mouse does.
    ClickRow(row);
    POINT center = RowCenter(row);
    SendMessageA(app.listWindow, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(center.x, center.y));
}

int MainWindowTest::RowCount() const
{
    return static_cast<int>(SendMessageA(app.listWindow, LVM_GETITEMCOUNT, 0, 0));
}

int MainWindowTest::RowOfLocalPort(WORD port) const
{
    // Two rows can share a port, one TCP and one UDP; the upper one on screen is the answer.
    std::vector<std::string> ports = ColumnTexts(3);
    auto found = std::find(ports.begin(), ports.end(), std::to_string(port));
    return found == ports.end() ? -1 : static_cast<int>(found - ports.begin());
}

std::string MainWindowTest::CellText(int row, int column) const
{
    char text[1024] = "";
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    SendMessageA(app.listWindow, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

std::vector<std::string> MainWindowTest::ColumnTexts(int column) const
{
    std::vector<std::string> texts;
    for (int row = 0; row < RowCount(); ++row)
        texts.push_back(CellText(row, column));
    return texts;
}

std::vector<std::string> MainWindowTest::ReadTexts(int column) const
{
    std::vector<std::string> texts;
    for (int row = 0; row < RowCount(); ++row) {
        // A vanished row is still on screen but was not in the last read, so it is passed over
        // here, while ColumnTexts returns it.
        if (!app.connectionList.IsVanished(row))
            texts.push_back(CellText(row, column));
    }
    return texts;
}

int MainWindowTest::ReadRowCount() const
{
    return static_cast<int>(ReadTexts(0).size());
}

int MainWindowTest::SelectedRow() const
{
    return static_cast<int>(SendMessageA(app.listWindow, LVM_GETNEXTITEM, -1, LVNI_SELECTED));
}

POINT MainWindowTest::RowCenter(int row) const
{
    RECT bounds = {};
    bounds.left = LVIR_BOUNDS;
    SendMessageA(app.listWindow, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&bounds));
    return {(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
}

LPARAM MainWindowTest::RowParam(int row) const
{
    LVITEMA item = {};
    // The parameter stays with the item when sorting moves it, unlike the row number; RowOfRecord
    // goes the other way.
    item.mask = LVIF_PARAM;
    item.iItem = row;
    SendMessageA(app.listWindow, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return item.lParam;
}

int MainWindowTest::RowOfRecord(LPARAM index) const
{
    for (int row = 0; row < RowCount(); ++row) {
        if (RowParam(row) == index)
            return row;
    }
    return -1;
}

RECT MainWindowTest::ControlRect(HWND control) const
{
    RECT rect = {};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void MainWindowTest::SelectRow(int row)
{
    LVITEMA item = {};
    // Selection and focus are separate states to the list, and a click sets both. LVM_SETITEMSTATE
    // takes a row of -1 as every row, so be sure that a looked-up row exists.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(app.listWindow, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    Pump();
}

int MainWindowTest::ToolbarButtonState(UINT command) const
{
    // A command without a button answers -1, which has all bits set and so passes a test for one
    // state bit.
    return static_cast<int>(SendMessageA(app.toolbarWindow, TB_GETSTATE, command, 0));
}

std::vector<COLORREF> MainWindowTest::RowDrawing(int row) const
{
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    SendMessageA(app.listWindow, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return ImageDrawing(app.rowImages, item.iImage);
}

UINT MainWindowTest::MenuItemState(UINT command) const
{
    return GetMenuState(app.contextMenu, command, MF_BYCOMMAND);
}
