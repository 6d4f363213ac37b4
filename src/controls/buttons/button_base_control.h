// What BUTTON, CHECK, 3STATE and RADIO share. Each is a superclass of the system's button, which follows the mouse and
// the space key; the click itself, and all but the classic check mark, are the library's.
#pragma once

#include "controls/buttons/button_layout.h"
#include "controls/common/button_painters.h"

#include <morvane/control.h>

enum class PressState { Normal, Hot, Pressed, Disabled };

struct ButtonState {
    PressState press = PressState::Normal;
    int check = BST_UNCHECKED;
    bool defaulted = false; // it looks like the default button
    bool focused = false;
};

// Who paints what.
enum class ButtonLook { SystemMark, ThemedMark, ThemedFace, ClassicFace };

struct ThemePartAndState {
    int part;
    int state;
};

class ButtonBaseControl : public control, private graphictarget {
public:
    ~ButtonBaseControl() override;

    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    void settext(const char* text) override;
    void gettext(DynStr& out) const override;
    void dimchild(bool on) override;
    void hidechild(bool on) override;
    void FontChanged() override;
    void resize() override;
    void SizeChanged(int width, int height) override;
    void SetDefaultWidth(RECT& rect, const char* text) override;
    void SetDefaultHeight(RECT& rect, const char* text) override;

    void WindowProc(WINMSG& event) final;
    LRESULT notification(NMHDR* header, bool& mayHandle) override;
    void TakeFocus(HWND dialog, HWND target) override { TakeFocusOnClick(dialog, target); }
    // A click gives the focus to the target, else to the button unless it refuses it; the control that keeps the focus
    // then stores its value.
    void TakeFocusOnClick(HWND dialog, HWND target);

    bool Paint(HDC dc, const RECT* area, unsigned paintFlags) override;
    void redraw() override;
    void redraw(const RECT& area) override;
    bool drawtransparent() const override;
    void mappalette() override;
    void ThemeChanged() override;

protected:
    static constexpr DWORD CommonStyle = WS_VISIBLE | WS_TABSTOP | BS_NOTIFY;

    // These make no window.
    template <class Record>
    ButtonBaseControl(const Record* record, FieldCreator& creator) : control{record, creator}
    {
        InitState();
        ReadRecord(creator, record ? record->icon.c_str() : "");
    }
    ButtonBaseControl(const ButtonBaseControl& source, FieldCreator& creator);

    // WindowProc, with the 16-bit button messages turned into today's.
    virtual void ButtonProc(WINMSG& event);
    // BM_SETSTATE. The control may be gone afterwards, as after the two that follow.
    virtual void OnSetState(WINMSG& event);
    // What a click does to the button itself. With `show` the button is seen to go down and up.
    virtual void Press(bool show);
    // What a click does for the program.
    virtual void Fire();
    virtual void FocusTo(HWND dialog, HWND target);
    // The style that BM_SETSTYLE really sets.
    virtual DWORD AdjustStyle(DWORD style) { return style; }
    // Brings the window's style in line with the look and the alignment.
    virtual void UpdateStyle() {}
    virtual ImageEffect PictureEffect() const;
    // For the look ThemedMark.
    virtual ButtonLayout MarkLayout(const char* text) const;
    virtual ThemePartAndState ThemePartState() const;

    // Takes the focus if the notification is a click or a hot key, and tells whether it is. False too when that has
    // destroyed the control.
    bool NotificationPrehook(const NMHDR& header);
    // Has the system class handle the message without painting.
    void DefaultProcUnseen(WINMSG& event);
    // Repaints if the state has changed in a way that shows.
    void StateChanged(bool now);

    bool IsPushButton() const { return type == ObjectType::Button; }
    bool IsPushLike() const { return !inReport && (hasImage_ || flat_); }
    ButtonLook DrawMode() const;
    HTHEME GetTheme() const;
    unsigned Alignment() const { return flags & Attr::Justification; }

    ButtonState state;
    bool required = false; // REQ

private:
    enum class FrameKind { None, Raised, Sunken };

    // The picture asks for its area, or the whole button, to be repainted.
    void invalidate(const RECT* area, BOOL erase) override { InvalidateImage(area, erase); }
    void InvalidateImage(const RECT* area, BOOL erase);
    void getsize(int* width, int* height) override;

    void InitState();
    void ReadRecord(const FieldCreator& creator, const char* pictureName);
    void LoadPicture(const char* name, HINSTANCE module);
    void UpdateImageTarget();
    void SetIcon(const char* name);
    void SetFlat(bool on);
    void SetAlignment(unsigned bits, bool on);
    bool PushTempImage() const;

    void OnMouseDown(const WINMSG& event);
    void OnMouseUp(WINMSG& event);
    void OnEnable(WINMSG& event);
    void OnFocusChange(WINMSG& event);
    void OnHot(bool over);
    void Click();
    void ReadPressState();
    void KeepFocusElsewhere();
    // The answer of the window of another thread that was asked to keep the focus; `ask` numbers the question.
    void FocusKept(unsigned ask);

    const ButtonLayout& Layout();
    ButtonLayout FaceLayout(const char* text);
    RECT ContentRect() const;
    FrameKind Frame() const;
    bool ShowsFocus() const;
    ButtonPaintFlags FaceFlags() const;
    COLORREF TextColour() const;
    void Repaint();
    void PaintThemed(HDC dc, const RECT& area);
    void PaintPushButtonFace(HDC dc, const RECT& area);
    void PaintBackground(HDC dc, const RECT& area);
    void PaintContents(HDC dc, int textShift, int pictureShift);
    void DrawFocus(HDC dc);

    ImagePtr picture_;
    bool hasImage_ = false; // a picture was named, whether or not it could be loaded
    bool watchesPicture_ = false;
    bool flat_ = false;
    bool noFrame = false;
    ColourValue fontColour_ = NoColour;
    mutable ThemeHandle theme_;
    ButtonState drawnState;

    std::optional<ButtonLayout> layout_; // nothing while it is out of date
    int layoutOptions_ = 0;

    bool mouseDown_ = false;
    bool doubleClick_ = false;
    bool mouseReleased_ = false; // within the WM_LBUTTONUP that ends a press
    int updateHold = 0;          // a container is changing all its children, which need not paint one by one
    // The questions to other threads' windows to keep the focus: the number of the button's first, those not answered
    // yet, and the clicks whose events wait for their answers, since the control that keeps the focus stores its value
    // before the button's event.
    unsigned firstFocusAsk_ = 0;
    int focusAsksOpen_ = 0;
    int clicksHeld_ = 0;
};
