// Tests of Attach: the colours and font it captures, the brushes it makes, and their release.
#include "ui/ListWindowFixture.h"
#include <algorithm>

namespace {
// Checks what Attach takes from the list control and what it owns afterwards. Colours and a font
// are put on the real control by message, Attach reads them, and the tests compare the wrapper's
// fields, getters and brushes with the values set. The brushes belong to the wrapper and end when
// it attaches again or is destroyed, while the font and the window outlive it.
class ReportListViewAttach : public ListWindowFixture {};

// Asks GDI for the brush's description; the description starts zeroed, so a failed query reads as
// black.
COLORREF BrushColor(HBRUSH brush)
{
    LOGBRUSH description = {};
    GetObjectA(brush, sizeof description, &description);
    return description.lbColor;
}
}

TEST_F(ReportListViewAttach, CapturesTheControlColoursAndAnAlternateBackground)
{
    // Each channel of the alternate colour is the background channel with its low four bits
    // flipped: 0x12 becomes 0x1D, 255 becomes 240 and 0 becomes 15.
    struct ColourCase { const char* name; COLORREF background, expectedAlternate; };
    static const ColourCase kCases[] = {
        {"white", RGB(255, 255, 255), RGB(240, 240, 240)},
        {"black", RGB(0, 0, 0), RGB(15, 15, 15)},
        {"mixed", RGB(0x12, 0x34, 0x56), RGB(0x1D, 0x3B, 0x59)},
    };
    const COLORREF text = RGB(1, 2, 3);
    const COLORREF textBack = RGB(4, 5, 6);
    const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageA(list, LVM_SETTEXTCOLOR, 0, text);
    SendMessageA(list, LVM_SETTEXTBKCOLOR, 0, textBack);
    SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const ColourCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The background must be set before Attach, which captures the colours as they are at that
        // moment.
        SendMessageA(list, LVM_SETBKCOLOR, 0, c.background);
        view.Attach(list);
        EXPECT_EQ(c.background, view.backColor);
        EXPECT_EQ(c.expectedAlternate, view.altBackColor);
        EXPECT_EQ(c.background, BrushColor(view.backBrush));
        EXPECT_EQ(c.expectedAlternate, BrushColor(view.altBackBrush));
        EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), BrushColor(view.selectedBackBrush));
        EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), view.GetSelectedBackColor(0));
        EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHTTEXT), view.GetSelectedTextColor(0));
        EXPECT_EQ(text, view.GetTextColor(0));
        EXPECT_EQ(textBack, view.GetTextBackColor(0));
        EXPECT_EQ(font, view.GetFont(0));
        // The control keeps its colours.
        EXPECT_EQ(static_cast<LRESULT>(c.background), SendMessageA(list, LVM_GETBKCOLOR, 0, 0));
        EXPECT_EQ(static_cast<LRESULT>(text), SendMessageA(list, LVM_GETTEXTCOLOR, 0, 0));
        EXPECT_EQ(static_cast<LRESULT>(textBack), SendMessageA(list, LVM_GETTEXTBKCOLOR, 0, 0));
    }
}

TEST_F(ReportListViewAttach, AttachingAgainReplacesTheThreeBrushes)
{
    const HBRUSH previous[] = {view.selectedBackBrush, view.backBrush, view.altBackBrush};
    view.Attach(list);
    const HBRUSH current[] = {view.selectedBackBrush, view.backBrush, view.altBackBrush};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // GetObjectType answers 0 for a handle that no longer names a GDI object, which is how a
        // deleted brush shows.
        EXPECT_EQ(0u, GetObjectType(previous[k]));
        EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), GetObjectType(current[k]));
    }
}

TEST_F(ReportListViewAttach, DestroyingTheWrapperDeletesItsBrushesButNotTheFontOrControl)
{
    const HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    HBRUSH brushes[3] = {};
    {
        // The inner scope runs the destructor before the checks, so the handles are copied out to
        // an array that survives it.
        ReportListView second;
        second.Attach(list);
        EXPECT_EQ(font, second.font);
        const HBRUSH made[] = {second.selectedBackBrush, second.backBrush, second.altBackBrush};
        std::copy(made, made + 3, brushes);
    }
    for (HBRUSH brush : brushes) EXPECT_EQ(0u, GetObjectType(brush));
    EXPECT_EQ(static_cast<DWORD>(OBJ_FONT), GetObjectType(font));
    EXPECT_TRUE(IsWindow(list));
    // The control must let go of the font before it is deleted, or it would go on drawing with a
    // dead handle.
    SendMessageA(list, WM_SETFONT, 0, FALSE);
    DeleteObject(font);
}
