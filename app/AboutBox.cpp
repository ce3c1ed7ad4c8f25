// The About box: caption, the program's picture at the window's scale, focus on OK, and the two link buttons that
// open the address they show.
#include "app/AboutBox.h"
#include "app/AppState.h"
#include "res/resource.h"
#include <shellapi.h>

namespace {
// The directory of an icon resource's images, each stored as an icon resource of its own ID.
#pragma pack(push, 2)
struct IconImageEntry {
    BYTE width;   // 0 for 256
    BYTE height;
    BYTE colourCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
struct IconDirectory {
    WORD reserved;
    WORD type;
    WORD count;
    IconImageEntry entries[1];
};
#pragma pack(pop)
static_assert(sizeof(IconImageEntry) == 14, "an icon directory entry of the resource format");

// The side of the box's picture at 96 DPI.
const int kPictureSize = 48;

// The bits of one of the program's resources and their size; null where it has none.
const void* ResourceBits(LPCSTR name, LPCSTR type, DWORD* size)
{
    HRSRC found = FindResourceA(app.instance, name, type);
    HGLOBAL loaded = found ? LoadResource(app.instance, found) : nullptr;
    *size = found ? SizeofResource(app.instance, found) : 0;
    return loaded ? LockResource(loaded) : nullptr;
}

// Whether an image of side a serves a picture of the side better than one of side b: one as large or larger (scaled
// down, never up) before one smaller; of those as large, the smaller; of those smaller, the larger.
bool ServesBetter(int a, int b, int side)
{
    const bool aFits = a >= side;
    if (aFits != (b >= side))
        return aFits;
    return aFits ? a < b : a > b;
}

// The image to draw a picture of the side from, as every other picture is chosen; of equal sides, the one of more
// colours.
const IconImageEntry* ImageForSide(const IconDirectory& directory, int side)
{
    const IconImageEntry* chosen = nullptr;
    int chosenSide = 0;
    for (int index = 0; index < directory.count; ++index) {
        const IconImageEntry& entry = directory.entries[index];
        const int entrySide = entry.width ? entry.width : 256;
        if (!chosen || ServesBetter(entrySide, chosenSide, side)
            || (entrySide == chosenSide && entry.bitCount > chosen->bitCount)) {
            chosen = &entry;
            chosenSide = entrySide;
        }
    }
    return chosen;
}

// The program's icon drawn at the side from the image ImageForSide chooses; null where there is none.
HICON ProgramIcon(int side)
{
    DWORD size = 0;
    const auto* directory = static_cast<const IconDirectory*>(ResourceBits(MAKEINTRESOURCEA(IDI_APP), RT_GROUP_ICON,
                                                                           &size));
    const IconImageEntry* entry = directory && size >= sizeof(IconDirectory) ? ImageForSide(*directory, side) : nullptr;
    const void* bits = entry ? ResourceBits(MAKEINTRESOURCEA(entry->id), RT_ICON, &size) : nullptr;
    if (!bits)
        return nullptr;
    return CreateIconFromResourceEx(static_cast<BYTE*>(const_cast<void*>(bits)), size, TRUE, 0x00030000, side, side,
                                    LR_DEFAULTCOLOR);
}

// Shows the program's picture at the main window's scale; the box destroys it as it closes.
INT_PTR OnInitDialog(HWND hwnd)
{
    SetWindowTextA(hwnd, kAppTitle);
    SendDlgItemMessageA(hwnd, IDC_ABOUT_ICON, STM_SETICON,
                        reinterpret_cast<WPARAM>(ProgramIcon(app.display.Scale(kPictureSize))), 0);
    SetFocus(GetDlgItem(hwnd, IDOK));
    return FALSE;
}

INT_PTR OnDestroy(HWND hwnd)
{
    HICON icon = reinterpret_cast<HICON>(SendDlgItemMessageA(hwnd, IDC_ABOUT_ICON, STM_GETICON, 0, 0));
    if (icon)
        DestroyIcon(icon);
    return FALSE;
}

// Opens the web address that a link button shows as its caption.
void OpenLink(HWND hwnd, int id)
{
    char address[MAX_PATH];
    GetDlgItemTextA(hwnd, id, address, sizeof(address));
    ShellExecuteA(hwnd, nullptr, address, nullptr, nullptr, SW_SHOWNORMAL);
}

INT_PTR OnCommand(HWND hwnd, int id)
{
    switch (id) {
    case IDOK:
    case IDCANCEL:        PostMessageA(hwnd, WM_CLOSE, 0, 0); break;
    case IDC_AUTHOR_LINK:
    case IDC_ICONS_LINK:  OpenLink(hwnd, id); break;
    }
    return TRUE;
}
}

INT_PTR CALLBACK AboutDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: return OnInitDialog(hwnd);
    case WM_COMMAND:    return OnCommand(hwnd, LOWORD(wParam));
    case WM_CLOSE:      EndDialog(hwnd, lParam); return TRUE;
    case WM_DESTROY:    return OnDestroy(hwnd);
    }
    return FALSE;
}
