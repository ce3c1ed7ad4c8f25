// The rows' pictures as the real list draws them: icons with a mask or an alpha channel on the list's background, and
// names that line up whether or not their row has an icon.
#include "MainWindowFixture.h"
#include "ChildProcess.h"
#include <cstring>

namespace {
// The two kinds of icon a program may carry: colours with a mask that cuts the corners away (24-bit and palette
// images, as older programs have), or colours whose alpha channel does (32-bit images, whose mask is left empty).
enum class IconKind { Masked, Alpha };

const int kCorner = 3;   // the side of the square cut away at each corner
const COLORREF kMaskedColour = RGB(0, 128, 0);
const COLORREF kAlphaColour = RGB(0, 0, 200);
// The local ports of the rows of the helper (masked icon), of the test itself (alpha icon) and of a process known only
// by its name.
const WORD kMaskedPort = 8001;
const WORD kAlphaPort = 8002;
const WORD kNameOnlyPort = 8003;

bool InCorner(int x, int y, int side)
{
    const bool left = x < kCorner;
    const bool right = x >= side - kCorner;
    const bool top = y < kCorner;
    const bool bottom = y >= side - kCorner;
    return (left || right) && (top || bottom);
}

// A top-down DIB section of the bits per pixel, its pixels left for the caller to write.
HBITMAP DibSection(int side, WORD bits, void** pixels)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = side;
    info.bmiHeader.biHeight = -side;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = bits;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, pixels, nullptr, 0);
}

// An icon of one colour with its corners cut away, the colours black there, as the kind carries them.
HICON CornerlessIcon(IconKind kind, int side)
{
    const bool alpha = kind == IconKind::Alpha;
    const COLORREF colour = alpha ? kAlphaColour : kMaskedColour;
    void* bits = nullptr;
    HBITMAP colours = DibSection(side, alpha ? 32 : 24, &bits);
    const int stride = alpha ? side * 4 : (side * 3 + 3) / 4 * 4;
    const int words = (side + 15) / 16;
    std::vector<WORD> maskBits(static_cast<size_t>(words) * side, 0);
    for (int y = 0; y < side; ++y) {
        BYTE* row = static_cast<BYTE*>(bits) + y * stride;
        for (int x = 0; x < side; ++x) {
            const bool cut = InCorner(x, y, side);
            BYTE* pixel = row + x * (alpha ? 4 : 3);
            const BYTE bgr[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
            for (int k = 0; k < 3; ++k)
                pixel[k] = cut ? 0 : bgr[k];
            if (alpha)
                pixel[3] = cut ? 0 : 255;
            // A mask bit of 1 leaves the background; the alpha icon's mask stays all 0, so only its alpha cuts.
            if (cut && !alpha) {
                BYTE* maskRow = reinterpret_cast<BYTE*>(maskBits.data() + static_cast<size_t>(y) * words);
                maskRow[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
            }
        }
    }
    HBITMAP mask = CreateBitmap(side, side, 1, 1, maskBits.data());
    ICONINFO info = {TRUE, 0, 0, mask, colours};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(colours);
    return icon;
}

// Gives the helper's executable the masked icon and every other file the alpha one.
HRESULT WINAPI FakeDefExtractIcon(LPCSTR path, int, UINT, HICON* large, HICON* small, UINT sizes)
{
    const bool helper = std::strstr(path, "IdleChild") != nullptr;
    HICON icon = CornerlessIcon(helper ? IconKind::Masked : IconKind::Alpha, HIWORD(sizes));
    if (large)
        *large = icon;
    else if (small)
        *small = icon;
    return icon ? S_OK : E_FAIL;
}

// The list's client area as the list paints it on the screen, row by row.
struct Drawing {
    int width = 0;
    std::vector<COLORREF> pixels;

    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Drawing ListDrawing(HWND list)
{
    RECT client = {};
    GetClientRect(list, &client);
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Drawing drawing;
    drawing.width = client.right;
    drawing.pixels = DrawingOnWhite(client.right, client.bottom, [&](HDC dc) {
        HDC listDc = GetDC(list);
        BitBlt(dc, 0, 0, client.right, client.bottom, listDc, 0, 0, SRCCOPY);
        ReleaseDC(list, listDc);
    });
    return drawing;
}

RECT ItemPart(HWND list, int row, int part)
{
    RECT rect = {};
    rect.left = part;
    SendMessageA(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
    return rect;
}
}

// Rows of three owners: the helper (masked icon), the test itself (alpha icon) and a process known only by its name
// in the process list, which has no file and so no icon.
class RowPictureTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        boundExtractor = app.collector.defExtractIcon;
        app.collector.defExtractIcon = FakeDefExtractIcon;
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        app.collector.defExtractIcon = boundExtractor;
    }

    // Opens the window over one listener of each owner, no row selected.
    void OpenWindowOverThreeOwners()
    {
        ASSERT_TRUE(helper.Start("IdleChild.exe", "", true)) << "error " << GetLastError();
        const DWORD nameOnly = 0x7FFFFFF0;
        fakeSystem.processIds = {helper.Id(), GetCurrentProcessId(), nameOnly};
        fakeSystem.processNames = {{nameOnly, "Iconless.exe"}};
        const std::pair<WORD, DWORD> owners[] = {
            {kMaskedPort, helper.Id()}, {kAlphaPort, GetCurrentProcessId()}, {kNameOnlyPort, nameOnly}};
        for (const auto& owner : owners) {
            fakeSystem.ownerTcp.push_back(
                {MIB_TCP_STATE_LISTEN, Address(0, 0, 0, 0), owner.first, Address(0, 0, 0, 0), 0, owner.second});
        }
        OpenWindow();
        ASSERT_EQ(3, RowCount());
        LVITEMA none = {};
        none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(app.listWindow, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
        Pump();
    }

    ChildProcess helper;
    ConnectionCollector::DefExtractIconFn boundExtractor = nullptr;
};

TEST_F(RowPictureTest, IconsWithAMaskAndWithAlphaShowTheListsBackgroundInTheirCornersAndTheirColourInside)
{
    struct Case {
        const char* kind;
        WORD port;
        COLORREF inside;
    };
    static const Case kCases[] = {{"masked", kMaskedPort, kMaskedColour}, {"alpha", kAlphaPort, kAlphaColour}};
    ASSERT_NO_FATAL_FAILURE(OpenWindowOverThreeOwners());
    const Drawing drawing = ListDrawing(app.listWindow);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kind);
        const RECT icon = ItemPart(app.listWindow, RowOfLocalPort(c.port), LVIR_ICON);
        int side = 0;
        int height = 0;
        ImageList_GetIconSize(app.rowImages, &side, &height);
        ASSERT_GE(icon.right - icon.left, side);
        ASSERT_GT(icon.left, 0) << "no room left of the icon for the background";
        const int top = icon.top + (icon.bottom - icon.top - side) / 2;
        const COLORREF background = drawing.At(icon.left - 1, top);
        const POINT corners[] = {{0, 0}, {side - 1, 0}, {0, side - 1}, {side - 1, side - 1}};
        for (const POINT& corner : corners)
            EXPECT_EQ(background, drawing.At(icon.left + corner.x, top + corner.y))
                << "corner " << corner.x << ", " << corner.y;
        EXPECT_EQ(c.inside, drawing.At(icon.left + side / 2, top + side / 2));
    }
}

// The names of the helper and of the process without a file both begin with an I, which starts at the same pixel.
// The leftmost pixel of a row's name is the first one right of where its icon would be that differs from the row's
// background at the list's left edge.
TEST_F(RowPictureTest, NamesStartAtTheSameLeftEdgeWhetherOrNotTheirRowHasAnIcon)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindowOverThreeOwners());
    const Drawing drawing = ListDrawing(app.listWindow);
    std::vector<int> starts;
    for (WORD port : {kMaskedPort, kNameOnlyPort}) {
        const int row = RowOfLocalPort(port);
        const RECT icon = ItemPart(app.listWindow, row, LVIR_ICON);
        const RECT label = ItemPart(app.listWindow, row, LVIR_LABEL);
        int start = -1;
        for (int x = icon.right; x < label.right && start < 0; ++x) {
            for (int y = label.top; y < label.bottom && start < 0; ++y) {
                if (drawing.At(x, y) != drawing.At(0, y))
                    start = x;
            }
        }
        ASSERT_GE(start, 0) << "the row of port " << port << " shows no name";
        starts.push_back(start);
    }
    EXPECT_EQ(starts[0], starts[1]) << "the row without an icon";
}
