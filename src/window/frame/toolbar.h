// A TOOLBAR: a strip along the top of a window's client area that holds controls, in a window of its own whose dialog
// procedure lets them behave as in the client. An MDI window's TOOLBAR starts as a copy of the frame's.
#pragma once

#include "window/attachments/window_toolbar.h"

#include <morvane/alert_keys.h>
#include <morvane/brushes.h>
#include <morvane/field.h>
#include <morvane/child_list.h>
#include <morvane/font_holder.h>
#include <morvane/input_target.h>
#include <morvane/property.h>
#include <morvane/wallpaper.h>

#include <atomic>

class ToolbarObject final : public property, public WindowToolbar, public InputTarget {
public:
    ToolbarObject(ToolbarObject* base, const Dtoolbar* record, FieldCreator& creator);
    ~ToolbarObject() override;

    // WindowToolbar
    property& Object() override { return *this; }
    ChildList& Controls() override { return children; }
    HWND ToolbarHwnd() const override { return hwnd; }
    bool IsShown() const override { return !HasFlag(Attr::Hide); }
    void SetHiddenByFrame(bool hidden) override { hiddenByFrame = hidden; }
    void KeepHiddenForClose(bool hidden) override;
    int Height() const override { return height; }
    const Wallpaper& Background() const override { return wallpaper; }
    bool Merges() const override { return !noMerge; }
    control* GraphicAtCursor() override { return children.GraphicAtCursor(); }
    bool MatchHotKey(HWND owner, const MSG& message) override;
    int HotKeyTarget(const screen& window, const MSG& message) const override;

    // property
    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    bool GetIndexProperty(int prop, int index) const override;
    void SetPosition(int x, int y, int width, int height) override;
    void GetPosition(int& x, int& y, int& width, int& height) const override;
    FontHolder* GetFontHolder() override { return &fontHolder; }
    void hide(bool on, bool own) override;
    // An MDI window that shares the frame's toolbar holds its controls under their numbers too.
    void copyfeq(screen* other, bool add) override;

    // InputTarget
    bool Alive() const override { return IsWindow(hwnd); }
    HWND Handle() const override { return hwnd; }
    int ID() const override { return feq; }
    void PostEvent(unsigned event, bool conditional) override;
    int ModalEvent(unsigned event, bool conditional) override;
    bool MouseDown(const InputData& input) override;

    void ComputeSize();
    // The extent of the toolbar's controls, and the height that ComputeSize would leave, without changing either:
    // what an MDI window's thread reads of the frame's toolbar, inside its copy of the frame's fields.
    struct Extent {
        int width;
        int height;
    };
    Extent Measure() const;
    void Resize(int width);
    void Redraw() const;
    // The window of the language whose client holds the toolbar.
    screen* OwnerWindow() const;
    // Whether threads other than its window's read it: the frame's toolbar and an MDI window's. What they read (its
    // window, height and visibility, and its keys) is then changed under the bars lock; its own thread reads it as it
    // stands.
    bool Shared() const;
    // Mirrors the toolbar for a layout that reads right to left, or undoes that.
    void SetLayout(ReadingOrder order);
    void EraseBackground(HDC dc, const RECT* area, bool noClip);
    void PaintClient(HDC dc, const RECT* area);

    bool noMerge = false;
    std::atomic<bool> hiddenByFrame = false; // another window's toolbar is shown in its place
    int contentWidth = 0;

private:
    class Children final : public WindowChildList {
    public:
        explicit Children(ToolbarObject& holder) : holder{holder} {}

        property* ParentObject() override { return &holder; }
        void RemoveChild(field* child) override;
        void ChildChanged(field* child) override;
        BrushDescriptor* InheritedColour(int kind, bool useDefault, BrushDescriptor* fallback) override;
        FontInterface* DrawContext() override { return &holder.fontHolder; }
        HWND ClientHwnd() override { return holder.hwnd; }
        void GetClientRect(RECT* area) override { ::GetClientRect(holder.hwnd, area); }
        void EraseBackground(HDC dc, const RECT* area, bool noClip) override;
        void PaintClient(HDC dc, const RECT* area, bool noClip) override;
        void GrowExtent(int x, int y) override;
        InputTarget* ParentInterface(int equate) override;
        InputTarget* FieldInterface() override { return &holder; }

    private:
        ToolbarObject& holder;
    };

    class Font final : public FontHolder {
    public:
        explicit Font(ToolbarObject& holder) : holder{holder} {}
        HDC MOR_CDECL GetDC() override;
        void MOR_CDECL ReleaseDC(HDC dc) override;
        void MOR_CDECL FontChanged() override;

    private:
        ToolbarObject& holder;
    };

    static LRESULT CALLBACK ToolbarWindowProc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT id, WPARAM wParam, LPARAM lParam);
    void AddRecordContent(const Dtoolbar& record, FieldCreator& creator);
    // Gives the window the height and has the window that holds the toolbar lay itself out again.
    void TakeHeight(int pixels);
    // Gives the window the width and the height, in the top left corner of its parent.
    void PlaceWindow(int width, bool repaint);
    void OnHotChange(control* changed);
    COLORREF FillColour() const;

    Children children{*this};
    Font fontHolder{*this};
    ColourTriple colours;
    Wallpaper wallpaper;
    HWND hwnd = nullptr;
    int height = 0;
    int contentRight = 0;
    int contentBottom = 0;
    AlertKeyList keys{AlertKeyList::Routing};
    AlertKeyList letters{AlertKeyList::Routing};
    bool coloursInherited = false;
    bool hiddenForClose = false; // its MDI window closes: no show reaches it
    bool ownFill = false;
    COLORREF fill = CLR_INVALID;
    COLORREF gradient = CLR_INVALID;
    int gradientType = 0;
    NamedCursor cursor; // none until a name is given
};
