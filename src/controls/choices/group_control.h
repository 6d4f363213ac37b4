// GROUP: a titled box that owns the controls declared inside it. Their windows are siblings of its own.
#pragma once

#include "controls/common/borders.h"
#include "window/themes/themes.h"

#include <morvane/control.h>

#include <optional>
#include <string>

class GroupControl : public control {
public:
    GroupControl(const Dgroup* record, FieldCreator& creator);
    GroupControl(const GroupControl& source, FieldCreator& creator);
    ~GroupControl() override;

    control* Clone(FieldCreator& creator) const override;
    const char* TypeKeyword() const override { return "GROUP"; }
    ChildList* Owns() override { return &children; }
    // These make the children.
    void postcreate(const Dcontrolfield* record, FieldCreator& creator) override;
    void postcreate(const control& source, FieldCreator& creator) override;

    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    bool GetIndexProperty(int prop, int index) const override;
    void settext(const char* text) override;
    void hide(bool on, bool own) override;
    void dim(bool on, bool own) override;
    bool displayed() const override;
    void copyfeq(screen* other, bool add) override;
    const char* getdeepesthelp() override;
    void onwindowresize() override;
    control* findcontrol(POINT point, unsigned required) override;
    control* findgraphic(POINT point) override;
    void WindowProc(WINMSG& event) override;

    bool Paint(HDC dc, const RECT* area, unsigned paintFlags) override;
    void drawgraphic(HDC dc, const RECT* area) override;
    void paintbeneath(PaintBeneathInfo& info) override;
    void cliptocontrol(ClipInfo& clip) override;
    bool drawtransparent() const override { return true; }
    bool bkgndtransparent() const override { return HasFlag(Attr::Trn); }
    bool redrawparent(bool noErase) override;
    bool redrawparent(const RECT& area, bool noErase) override;
    void SizeChanged(int width, int height) override;
    void ThemeChanged() override;
    bool print(HDC dc, HDC referenceDc, bool& done) override;
    const char* PrintText() const override { return extend ? extend->c_str() : nullptr; }

    // Of the class Button; null without visual styles.
    HTHEME GetTheme() const { return theme_.Get(hwnd, IsThemed()); }

    FontHolder childFont{GetFontHolder()}; // what the children inherit
    ControlChildList children{*this, &childFont};

protected:
    // For OPTION and SHEET, which set their window class and call create themselves. Their destructors call
    // children.DestroyChildren() first if their children still need them.
    GroupControl(const Doption* record, FieldCreator& creator);

    // Makes a window of the system's group-box kind, which shows only with BOXED.
    void CreateBox(const Dcontrolfield* record, FieldCreator& creator, const char* text);
    // Repaints the frame and the caption, and what lies beneath them.
    void RedrawFrame();

private:
    void ReadRecord(const GroupBlock* block, const FieldCreator& creator);
    void SetBoxed(bool on);
    void RedrawAll();
    RECT InnerRect() const;
    RECT CaptionRect(HDC dc, const RECT& client, const char* caption) const;
    void PaintBox(HDC dc, const RECT& client);
    void PaintFrame(HDC dc, RECT frame) const;
    void PaintCaption(HDC dc, const RECT& place, const char* caption);
    COLORREF CaptionColour() const;
    UINT CaptionFormat() const;
    void PrintBox(HDC dc);

    BevelRecord bevel;
    std::optional<std::string> extend;
    ThemeHandle theme_{ThemeClass::Button};
    ColourValue captionColor = NoColour;
    const Dcontrolfield* firstChildRecord_ = nullptr; // from the constructor until postcreate
};
