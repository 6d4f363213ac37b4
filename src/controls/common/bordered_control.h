// The base of the controls whose window has a border and text margins of its own: ENTRY, DROP, LIST, TEXT and their
// kin. The program's coordinates are always those of a single-line border; a 3D edge grows outwards.
#pragma once

#include "window/themes/themes.h"

#include <morvane/control.h>

namespace Border {
enum : BorderStyle {
    NotApplied = -2, // whatever the window's styles say
    Current = CurrentBorder,
    None = 0,
    Line = 1,
    Edge = 2,
};
} // namespace Border

class BorderedControl : public control {
public:
    // What a margin may hold in place of pixels.
    static constexpr std::uint16_t ClassMargin = 0xFFF0;
    static constexpr std::uint16_t WindowMargin = EC_USEFONTINFO;

    BorderedControl(const Dgenctrl* record, FieldCreator& creator, bool noUse = false);
    BorderedControl(const BorderedControl& source, FieldCreator& creator);

    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    void attach3d(bool on) override;
    void cliptocontrol(ClipInfo& clip) override;
    void getdrawrect(HWND other, RECT& rect) const override;
    void AdjustForBorder(RECT& rect, BorderStyle kind) const override;
    void UnAdjustForBorder(RECT& rect, BorderStyle kind) const override;
    void ThemeChanged() override;

    // Turns Current and NotApplied into a real kind.
    virtual BorderStyle ResolveBorderKind(BorderStyle kind) const;
    virtual int BorderWidth() const;
    virtual int BorderHeight() const;
    // Gives the window the wanted border, unless it has that already.
    virtual void ApplyBorder(bool repaint);
    virtual BorderStyle WantedBorderKind() const;
    virtual int DefaultMargin() const;

    // Null without visual styles.
    HTHEME GetTheme() const { return theme.Get(hwnd, IsThemed()); }
    // For WM_NCPAINT, with its region; false without visual styles. Without `insetEdge`, only the outer step of a 3D
    // edge is painted.
    bool PaintThemedBorder(int part, int state, HRGN update, bool insetEdge);

    void ApplyMargins();
    // In pixels. Either pointer may be null.
    void GetMargins(int* left, int* right) const;
    void SetIBeamCursor();

    ThemeHandle theme; // a derived class sets theme.themeClass
    BorderStyle borderKind = Border::NotApplied;
    DWORD edgeExStyle = WS_EX_CLIENTEDGE;
    std::uint16_t leftMargin = ClassMargin;
    std::uint16_t rightMargin = ClassMargin;

protected:
    // The margins that the window has chosen, in pixels: the left one in the low word, the right one in the high.
    // A rich-text window must be asked in another way.
    virtual DWORD WindowMargins() const;
};
