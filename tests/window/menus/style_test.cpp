// The menu styles paint: checked by chosen pixels of the bar and of an open menu. With MENU_SHOTS naming a folder,
// each look is also saved there as a bitmap.
#include "support/canvas.h"
#include "support/not_here.h"
#include "support/pictures/picture_files.h"
#include "support/run_files.h"
#include "support/window/menu_style.h"
#include "support/window/properties.h"
#include "support/window/screen_shot.h"
#include "support/window/shown_menu.h"
#include "support/window/window_script.h"

#include <morvane/background_brush.h>
#include <morvane/colours.h>
#include <morvane/key_codes.h>
#include <morvane/screen.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace decl;

constexpr int OpenItem = 11, SaveItem = 12, GoneItem = 13, WrapItem = 14, HelpItem = 20;

Node Editor()
{
    return Window(
        "Styles", Pixels, At(40, 40, 360, 240),
        MenuBar(SubMenu("&File", Item("&Open\tCtrl+O", Feq(OpenItem)), Item("&Save", Feq(SaveItem)), Item(Separator),
                        Item("&Gone", Feq(GoneItem), Disable), Item("&Wrap", Feq(WrapItem), Checkable)),
                Item("&Help", Feq(HelpItem))));
}

HMENU ShownPopup()
{
    const HWND menu = ShownMenu();
    return menu ? reinterpret_cast<HMENU>(SendMessageA(menu, MN_GETHMENU, 0, 0)) : nullptr;
}

// The open menu has taken the key that moves from its first entry to the second; the menu draws the move as it
// takes it, before it reads its next message.
bool SecondEntryHighlighted()
{
    const HMENU popup = ShownPopup();
    return popup && (GetMenuState(popup, 1, MF_BYPOSITION) & MF_HILITE) &&
           !(GetMenuState(popup, 0, MF_BYPOSITION) & MF_HILITE);
}

struct Looks {
    Shot bar, menu;
    RECT selected{};           // the second entry of the open menu, in the menu's shot
    std::vector<RECT> entries; // every entry of the open menu, in the menu's shot
};

// Opens File with the keyboard, moves to Save, and takes both pictures.
Looks Photograph(const Opened& window, const std::string& name)
{
    Looks looks;
    const HWND frame = ScreenOf(window).hwnd;
    Play({[] { user::Press(Key::Alt | 'F'); }, Until([] { return ShownMenu() != nullptr; }),
          [] { user::Press(VK_DOWN); }, Until(SecondEntryHighlighted),
          [&] {
              MENUBARINFO bar{};
              bar.cbSize = sizeof bar;
              GetMenuBarInfo(frame, OBJID_MENU, 0, &bar);
              looks.bar = Capture(bar.rcBar);
              RECT menu{};
              GetWindowRect(ShownMenu(), &menu);
              looks.menu = Capture(menu);
              const HMENU popup = ShownPopup();
              for (int at = 0; at < GetMenuItemCount(popup); ++at) {
                  RECT entry{};
                  GetMenuItemRect(nullptr, popup, at, &entry);
                  OffsetRect(&entry, -menu.left, -menu.top);
                  looks.entries.push_back(entry);
              }
              if (looks.entries.size() > 1)
                  looks.selected = looks.entries[1];
          },
          [] { user::Press(VK_ESCAPE); }, [] { user::Press(VK_ESCAPE); }});
    Save(looks.bar, "MENU_SHOTS", name + "_bar");
    Save(looks.menu, "MENU_SHOTS", name + "_menu");
    return looks;
}

COLORREF System(int index)
{
    return GetSysColor(index) & 0xFFFFFF;
}

// The smallest rectangle that holds every pixel of the colour within the part; empty when there is none.
RECT Bounds(const Shot& shot, COLORREF colour, const RECT& part)
{
    RECT found{part.right, part.bottom, part.left, part.top};
    for (int y = part.top; y < part.bottom; ++y) {
        for (int x = part.left; x < part.right; ++x) {
            if (shot.At(x, y) != colour)
                continue;
            found = {std::min<LONG>(found.left, x), std::min<LONG>(found.top, y), std::max<LONG>(found.right, x + 1),
                     std::max<LONG>(found.bottom, y + 1)};
        }
    }
    return IsRectEmpty(&found) ? RECT{} : found;
}

TEST(MenuStyles, TheClassicLookUsesTheSystemColours)
{
    const Opened window{Editor()};
    PlayFromStart();
    Style().SetFlatMode(0);
    const Looks looks = Photograph(window, "classic");
    ASSERT_GT(looks.menu.Width(), 0);
    // The selected entry is filled with the highlight, the others with the menu colour.
    const RECT& selected = looks.selected;
    const int area = (selected.right - selected.left) * (selected.bottom - selected.top);
    EXPECT_GT(looks.menu.Count(System(COLOR_HIGHLIGHT), selected), area / 2);
    EXPECT_GT(looks.menu.Count(System(COLOR_HIGHLIGHTTEXT), selected), 0);
    EXPECT_GT(looks.menu.Count(System(COLOR_MENU), {0, 0, looks.menu.Width(), selected.top}), 0);
    EXPECT_GT(looks.bar.Count(System(COLOR_MENUTEXT), {0, 0, looks.bar.Width(), looks.bar.Height()}), 0);
}

TEST(MenuStyles, AProgramsColoursAndLinesShow)
{
    const Opened window{Editor()};
    PlayFromStart();
    MenuStyle& style = Style();
    style.SetCustom(1);
    style.SetUseColours(1);
    constexpr COLORREF selection = RGB(200, 0, 0), bar = RGB(0, 160, 0), text = RGB(0, 0, 255);
    style.Brush(2)->SetColour(selection);
    style.Brush(5)->SetColour(bar);
    style.Brush(4)->SetColour(RGB(230, 230, 160));
    style.SetTextColour(1, text);
    style.SetLineStyle(1 | 4);
    style.Apply();
    const Looks looks = Photograph(window, "custom");
    const RECT& selected = looks.selected;
    const int area = (selected.right - selected.left) * (selected.bottom - selected.top);
    EXPECT_GT(looks.menu.Count(selection, selected), area / 2);
    EXPECT_GT(looks.bar.Count(bar, {0, 0, looks.bar.Width(), looks.bar.Height()}), looks.bar.Width());
    EXPECT_GT(looks.bar.Count(text, {0, 0, looks.bar.Width(), looks.bar.Height()}), 0);
    EXPECT_GT(looks.menu.Count(RGB(230, 230, 160), {0, 0, selected.left + 20, looks.menu.Height()}), 0);

    // Back to the system's look for the tests that follow.
    style.SetUseColours(0);
    style.SetLineStyle(0);
    style.Apply();
}

TEST(MenuStyles, AGradientBarStretchesOverTheLeftAlignedEntries)
{
    const Opened window{Editor()};
    PlayFromStart();
    MenuStyle& style = Style();
    style.SetUseColours(1);
    style.SetFlatMode(1);
    style.SetLineStyle(2);
    style.Brush(5)->SetGradient(RGB(255, 0, 0), RGB(0, 0, 255), GradientType::Right);
    style.SetBarFillMode(2);
    style.Apply();
    const Looks looks = Photograph(window, "gradient");
    RECT help{};
    GetMenuItemRect(ScreenOf(window).hwnd, GetMenu(ScreenOf(window).hwnd), 1, &help);
    ASSERT_GT(looks.bar.Width(), 4);
    // One gradient from the bar's left edge over the entries, red at the start; the band beyond them is its second
    // colour.
    const COLORREF first = looks.bar.At(help.left - looks.bar.area.left + 1, 1);
    const COLORREF band = looks.bar.At(looks.bar.Width() - 3, 1);
    EXPECT_GT(GetRValue(first), GetBValue(first) / 2);
    EXPECT_EQ(band, RGB(0, 0, 255));
    // The stretched background reaches the entry's right edge: the layout's width is the width Windows gave.
    const COLORREF last = looks.bar.At(help.right - looks.bar.area.left - 2, 1);
    EXPECT_GT(GetBValue(last), 128) << std::hex << last;

    style.Brush(5)->SetColour(NoColour);
    style.SetUseColours(0);
    style.SetBarFillMode(0);
    style.SetLineStyle(0);
    style.SetFlatMode(2);
    style.Apply();
}

TEST(MenuStyles, APictureFillsItsCellAndIsGreyedWhileItsEntryIsDisabled)
{
    // A bitmap stretches over the cell. The icon, red with its top right quarter transparent, has only the size 16 x 16
    // and is centred in the cell.
    std::string rows;
    for (int row = 0; row < 16; ++row)
        rows += std::string(8, 'R') + std::string(8, row < 8 ? '.' : 'R') + (row < 15 ? "/" : "");
    const std::string bitmap = RunOwnFile("red.bmp"), icon = RunOwnFile("cornered.ico");
    std::ofstream{bitmap, std::ios::binary} << BmpFile("RR/RR", 24);
    std::ofstream{icon, std::ios::binary} << IconFile(Sketch{rows.c_str()});
    constexpr int IconItem = 15, DimItem = 16;
    const Opened window{Window("Pictures", Pixels, At(40, 40, 360, 240),
                               MenuBar(SubMenu("&File", Item("&Open", Feq(OpenItem)), Item("&Save", Feq(SaveItem)),
                                               Item("&Gone", Feq(GoneItem), Disable), Item("&Icon", Feq(IconItem)),
                                               Item("&Dim", Feq(DimItem), Disable))))};
    PlayFromStart();
    Set(OpenItem, Prop::Icon, bitmap);
    Set(GoneItem, Prop::Icon, bitmap);
    Set(IconItem, Prop::Icon, icon);
    Set(DimItem, Prop::Icon, icon);
    EXPECT_EQ(Get(DimItem, Prop::Icon), icon);
    const Looks looks = Photograph(window, "pictures");
    ASSERT_EQ(looks.entries.size(), 5u);

    // The cell is one pixel in from the entry's left edge and as high as the entry.
    constexpr COLORREF red = RGB(255, 0, 0);
    const RECT& open = looks.entries[0];
    const RECT cell = Bounds(looks.menu, red, open);
    EXPECT_EQ(cell.left, open.left + 1);
    EXPECT_EQ(cell.top, open.top);
    EXPECT_EQ(cell.bottom, open.bottom);
    ASSERT_GE(cell.right - cell.left, 16);
    ASSERT_GE(cell.bottom - cell.top, 16);
    const RECT centred{(cell.left + cell.right - 16) / 2, (cell.top + cell.bottom - 16) / 2,
                       (cell.left + cell.right - 16) / 2 + 16, (cell.top + cell.bottom - 16) / 2 + 16};

    // Disabled, pure red turns to 76 grey, lifted a fifth of the way to white.
    constexpr COLORREF lightGreyRed = RGB(112, 112, 112);
    struct Row {
        int entry;
        COLORREF colour;
        RECT inCell; // where the picture shows, as in the first entry
    };
    for (const auto& [entry, colour, inCell] :
         {Row{0, red, cell}, {2, lightGreyRed, cell}, {3, red, centred}, {4, lightGreyRed, centred}}) {
        SCOPED_TRACE(entry);
        const RECT& place = looks.entries[entry];
        RECT expected = inCell;
        OffsetRect(&expected, place.left - open.left, place.top - open.top);
        const RECT shown = Bounds(looks.menu, colour, place);
        EXPECT_TRUE(EqualRect(&expected, &shown))
            << shown.left << ',' << shown.top << ' ' << shown.right << ',' << shown.bottom;
        if (colour != red) {
            EXPECT_EQ(looks.menu.Count(red, place), 0);
        }
        if (entry >= 3) {
            EXPECT_EQ(looks.menu.At(expected.right - 2, expected.top + 1), System(COLOR_MENU));
            EXPECT_EQ(looks.menu.At(expected.left + 1, expected.bottom - 2), colour);
        }
    }
    std::remove(bitmap.c_str());
    std::remove(icon.c_str());
}

// A solid bitmap, as a program hands Windows for an entry's own check mark.
HBITMAP SolidBitmap(int width, int height, COLORREF colour)
{
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    const HBRUSH brush = CreateSolidBrush(colour);
    const RECT whole{0, 0, width, height};
    FillRect(memory, &whole, brush);
    DeleteObject(brush);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

TEST(MenuStyles, ACheckMarkShowsThroughItsGlyphAndIsGreyedWhileItsEntryIsDisabled)
{
    constexpr int LockItem = 17, MarkItem = 18, SealItem = 19;
    const Opened window{Window(
        "Checks", Pixels, At(40, 40, 360, 260),
        MenuBar(SubMenu("&File", Item("&Open", Feq(OpenItem)), Item("&Save", Feq(SaveItem)),
                        Item("&Wrap", Feq(WrapItem), Checkable), Item("&Lock", Feq(LockItem), Checkable, Disable),
                        Item("&Mark", Feq(MarkItem), Checkable), Item("&Seal", Feq(SealItem), Checkable, Disable))))};
    PlayFromStart();
    for (const int item : {WrapItem, LockItem, MarkItem, SealItem})
        Set(item, Prop::Checked, 1);
    // The last two bring check marks of their own, 10 x 8 and red.
    constexpr int markWidth = 10, markHeight = 8;
    const HBITMAP mark = SolidBitmap(markWidth, markHeight, RGB(255, 0, 0));
    const HMENU file = GetSubMenu(GetMenu(ScreenOf(window).hwnd), 0);
    ASSERT_TRUE(SetMenuItemBitmaps(file, 4, MF_BYPOSITION, nullptr, mark));
    ASSERT_TRUE(SetMenuItemBitmaps(file, 5, MF_BYPOSITION, nullptr, mark));

    MenuStyle& style = Style();
    // While the line fill has a colour the disabled glyph takes it; without one the glyph itself is greyed, black
    // lifted a fifth of the way to white. A program's own colours start as the system's, and a fill that it empties
    // stays empty only until the style is next applied. A disabled picture of red turns to 76 grey lifted likewise.
    struct Look {
        const char* name;
        bool emptyLines;
        COLORREF disabledGlyph;
    };
    for (const auto& [name, emptyLines, disabledGlyph] :
         {Look{"checks", false, System(COLOR_3DDKSHADOW)}, Look{"checks_greyed", true, RGB(51, 51, 51)}}) {
        SCOPED_TRACE(name);
        style.SetUseColours(emptyLines);
        if (emptyLines)
            style.Brush(7)->SetColour(NoColour);
        const Looks looks = Photograph(window, name);
        ASSERT_EQ(looks.entries.size(), 6u);
        const Shot& menu = looks.menu;

        // The column left of the text, where the check mark goes, is as wide in every entry: the text of the first
        // entry, which has no mark, starts at its first pixel that is not the background.
        const RECT& open = looks.entries[0];
        const COLORREF background = menu.At(open.left + 1, open.top + 1);
        int textLeft = open.left;
        while (textLeft < open.right &&
               menu.Count(background, {textLeft, open.top, textLeft + 1, open.bottom}) == open.bottom - open.top)
            ++textLeft;
        ASSERT_GT(textLeft, open.left + 4);
        ASSERT_LT(textLeft, open.right);
        const auto column = [&](int entry) {
            const RECT& place = looks.entries[entry];
            return RECT{place.left, place.top, textLeft - 1, place.bottom};
        };

        // The glyph is black where it marks and leaves the background elsewhere; disabled, the same shape shows in
        // the disabled colour.
        const RECT blank = column(0), wrap = column(2), lock = column(3);
        const RECT glyph = Bounds(menu, RGB(0, 0, 0), wrap);
        ASSERT_FALSE(IsRectEmpty(&glyph));
        EXPECT_LE(glyph.right - glyph.left, GetSystemMetrics(SM_CXMENUCHECK));
        EXPECT_LE(glyph.bottom - glyph.top, GetSystemMetrics(SM_CYMENUCHECK));
        int differing = 0;
        for (int y = 0; y < wrap.bottom - wrap.top; ++y) {
            for (int x = 0; x < wrap.right - wrap.left; ++x) {
                const COLORREF plain = menu.At(blank.left + x, blank.top + y);
                const bool marked = menu.At(wrap.left + x, wrap.top + y) == RGB(0, 0, 0);
                differing += !marked && menu.At(wrap.left + x, wrap.top + y) != plain;
                differing += menu.At(lock.left + x, lock.top + y) != (marked ? disabledGlyph : plain);
            }
        }
        EXPECT_EQ(differing, 0);

        // An entry's own check mark keeps its size, centred in the height; disabled it is greyed, not embossed.
        constexpr COLORREF red = RGB(255, 0, 0), greyedRed = RGB(112, 112, 112);
        const RECT markShown = Bounds(menu, red, column(4));
        EXPECT_EQ(markShown.right - markShown.left, markWidth);
        EXPECT_EQ(markShown.bottom - markShown.top, markHeight);
        const RECT& markEntry = looks.entries[4];
        EXPECT_EQ(markShown.top - markEntry.top, (markEntry.bottom - markEntry.top - markHeight) / 2);
        RECT expected = markShown;
        OffsetRect(&expected, 0, looks.entries[5].top - markEntry.top);
        const RECT seal = column(5);
        const RECT sealShown = Bounds(menu, greyedRed, seal);
        EXPECT_TRUE(EqualRect(&expected, &sealShown))
            << sealShown.left << ',' << sealShown.top << ' ' << sealShown.right << ',' << sealShown.bottom;
        const int area = (sealShown.right - sealShown.left) * (sealShown.bottom - sealShown.top);
        EXPECT_EQ(menu.Count(greyedRed, seal), area);
        EXPECT_EQ(menu.Count(red, seal), 0);
    }
    style.SetUseColours(0);
    style.Apply();
    DeleteObject(mark);
}

TEST(MenuStyles, TheThemedLookPaintsWhereTheSystemHasAMenuTheme)
{
    MenuStyle& style = Style();
    if (!style.ThemeAvailable())
        return NotRunHere("no visual style with a MENU class");
    const Opened window{Editor()};
    PlayFromStart();
    const Looks looks = Photograph(window, "themed");
    EXPECT_GT(looks.menu.Width(), 0);
}

} // namespace
