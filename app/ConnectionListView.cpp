// ConnectionListView: the main list's cells and ordering from the snapshot's records, and the list's hooks, which hand
// the window the commands they ask for.
#include "app/ConnectionListView.h"
#include "app/AppState.h"
#include "res/resource.h"

namespace {
// The columns that widen to fit their addresses.
const int kAddressColumns[] = {2, 4};
// The room the list leaves around a cell's text at 96 DPI, which its own automatic sizing adds to the text's width.
const int kCellMargin = 12;

// The text's width as the sum of its characters' widths, each measured once by the list and kept in widths (0 where
// not yet measured); close to the width that the list measures, and cheap for every address of a large table.
int SumOfCharacterWidths(const ReportListView& list, const char* text, int (&widths)[256])
{
    int sum = 0;
    for (; *text; ++text) {
        int& width = widths[static_cast<BYTE>(*text)];
        if (width == 0) {
            const char character[2] = {*text, '\0'};
            width = list.GetStringWidth(character);
        }
        sum += width;
    }
    return sum;
}

// The colours of a mark: light tints under the list's own text, or the system's pair of colours where high contrast is
// on.
struct MarkColours {
    COLORREF back;
    int highContrastBack;
    int highContrastText;
};
const MarkColours kMarkColours[] = {
    {RGB(255, 255, 255), COLOR_WINDOW, COLOR_WINDOWTEXT},   // unmarked: the list's own colours
    {RGB(200, 245, 200), COLOR_INFOBK, COLOR_INFOTEXT},     // appeared: green
    {RGB(250, 240, 170), COLOR_BTNFACE, COLOR_BTNTEXT},     // state changed: yellow
    {RGB(250, 200, 200), COLOR_WINDOW, COLOR_GRAYTEXT},     // vanished: red
};

bool HighContrast()
{
    HIGHCONTRASTA contrast = {};
    contrast.cbSize = sizeof(contrast);
    return SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0)
        && (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

// The mark of the row of a slot.
RowMark MarkOf(LPARAM slot)
{
    return slot >= 0 && static_cast<size_t>(slot) < app.marks.size() ? static_cast<RowMark>(app.marks[slot])
                                                                      : kUnmarked;
}

// The modifier keys a key of the list is pressed with.
enum Modifiers { kNoModifier = 0, kCtrl = 1, kShift = 2, kAlt = 4 };

struct ModifierKey {
    int key;
    Modifiers modifier;
};
const ModifierKey kModifierKeys[] = {{VK_CONTROL, kCtrl}, {VK_SHIFT, kShift}, {VK_MENU, kAlt}};

// The list's keys and the window's commands they run: F5 refreshes, Ctrl+C copies the current row as Copy line does,
// Ctrl+F gives the filter field the keyboard.
struct KeyCommand {
    int key;
    int modifiers;
    UINT command;
};
const KeyCommand kKeyCommands[] = {
    {VK_F5, kNoModifier, CMD_REFRESH},
    {'C', kCtrl, CMD_COPY_LINE},
    {'F', kCtrl, CMD_FIND},
};

// The modifier keys held down as the key that is being handled went down.
int HeldModifiers()
{
    int held = kNoModifier;
    for (const ModifierKey& modifier : kModifierKeys) {
        if (GetKeyState(modifier.key) < 0)
            held |= modifier.modifier;
    }
    return held;
}

// Hands the main window a command, which runs once the list's notice that asked for it is done.
void PostCommand(UINT command)
{
    PostMessageA(app.mainWindow, WM_COMMAND, command, reinterpret_cast<LPARAM>(app.mainWindow));
}

// Runs a command of the main window at once, while the list is at its notice of a key: as Enter runs Refresh, before
// anything that came after the key.
void SendCommand(UINT command)
{
    SendMessageA(app.mainWindow, WM_COMMAND, command, reinterpret_cast<LPARAM>(app.mainWindow));
}
}

// The text of one cell of a record index; null for no record or column.
const char* ConnectionListView::GetItemText(LPARAM itemData, int column)
{
    const ConnectionRecord* record = app.connections.At(itemData);
    return record ? ConnectionFormat::CellText(*record, column) : nullptr;
}

const ConnectionRecord* ConnectionListView::RecordAt(int position) const
{
    return position >= 0 ? app.connections.At(GetItemParam(position)) : nullptr;
}

const ConnectionRecord* ConnectionListView::CurrentRecord() const
{
    return RecordAt(CurrentItem());
}

// Orders two records by the column in its current direction; the column becomes the sort column.
int ConnectionListView::CompareItems(LPARAM itemData1, LPARAM itemData2, int column)
{
    app.sortColumn = column;
    const ConnectionRecord* p = app.connections.At(itemData1);
    const ConnectionRecord* q = app.connections.At(itemData2);
    if (!p || !q)
        return 0;
    int order = ConnectionFormat::Compare(*p, *q, column);
    return IsSortAscending(column) ? order : -order;
}

// Rows with an icon of their own carry its image; the control asks only for the others. They name an image past the
// row images, which draws nothing where a picture would be, so their names start where the others' do (I_IMAGENONE
// moves a name to the left edge of the picture's place on some systems).
int ConnectionListView::GetItemImage(LPARAM, int)
{
    return ImageList_GetImageCount(app.rowImages);
}

COLORREF ConnectionListView::GetTextColor(int itemData)
{
    const RowMark mark = MarkOf(itemData);
    if (mark == kUnmarked || !HighContrast())
        return ReportListView::GetTextColor(itemData);
    return GetSysColor(kMarkColours[mark].highContrastText);
}

COLORREF ConnectionListView::GetTextBackColor(int itemData)
{
    const RowMark mark = MarkOf(itemData);
    if (mark == kUnmarked)
        return ReportListView::GetTextBackColor(itemData);
    return HighContrast() ? GetSysColor(kMarkColours[mark].highContrastBack) : kMarkColours[mark].back;
}

bool ConnectionListView::IsVanished(int position) const
{
    return position >= 0 && MarkOf(GetItemParam(position)) == kVanished;
}

// A header click flips the column's direction, except while a refresh runs.
void ConnectionListView::OnColumnClick(int column)
{
    if (!app.refreshing)
        ToggleSortAscending(column);
}

// A double-click opens the properties.
void ConnectionListView::OnItemDoubleClick(int)
{
    PostCommand(CMD_PROPERTIES);
}

// A key of the table, with exactly its modifiers held, runs its command; other keys are the list's own.
void ConnectionListView::OnKeyDown(int key)
{
    const int held = HeldModifiers();
    for (const KeyCommand& binding : kKeyCommands) {
        if (binding.key == key && binding.modifiers == held) {
            SendCommand(binding.command);
            return;
        }
    }
}

void ConnectionListView::FitAddressColumns(const std::vector<const ConnectionRecord*>& records)
{
    int characterWidths[256] = {};
    for (int column : kAddressColumns) {
        char widest[ConnectionFormat::kAddressTextSize] = "";
        int widestSum = 0;
        for (const ConnectionRecord* record : records) {
            const char* text = ConnectionFormat::CellText(*record, column);
            const int sum = SumOfCharacterWidths(*this, text, characterWidths);
            if (sum > widestSum) {
                widestSum = sum;
                lstrcpynA(widest, text, sizeof(widest));
            }
        }
        if (widestSum == 0)
            continue;
        const int needed = GetStringWidth(widest) + app.display.Scale(kCellMargin);
        if (needed > GetColumnWidth(column))
            SetColumnWidth(column, needed);
    }
}
