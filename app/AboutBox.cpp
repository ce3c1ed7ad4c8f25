// The About box: caption, icon, focus on OK, and the two link buttons that open the address they show.
#include "app/AboutBox.h"
#include "app/AppState.h"
#include "res/resource.h"
#include <shellapi.h>

namespace {
INT_PTR OnInitDialog(HWND hwnd)
{
    SetWindowTextA(hwnd, kAppTitle);
    SendDlgItemMessageA(hwnd, IDC_ABOUT_ICON, STM_SETICON, reinterpret_cast<WPARAM>(app.largeIcon), 0);
    SetFocus(GetDlgItem(hwnd, IDOK));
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
    }
    return FALSE;
}
