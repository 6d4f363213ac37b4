// How a button chooses its look, paints it, and asks to be painted again.
#include "controls/buttons/button_base_control.h"
#include "foundation/system/system_settings.h"
#include "images/backgrounds/buffered_drawing.h"
#include "window/support/rectangles.h"

#include <morvane/dynstr.h>
#include <morvane/fonts.h>

namespace {

// The bits of SYSTEM's option word that concern buttons.
constexpr int MarginsFromFont = 0x2;
constexpr int NoThemeContentRect = 0x4;

// How the colour of the text is changed for the third state of a push-like 3STATE, in per cent.
constexpr int ThirdStateLightness = 30;
constexpr int ThirdStateSaturation = -50;

constexpr int NoFaceState = 0;

// StateChanged asks this of the state being left: a mark drawn by the system needs no redraw from
// here between Normal and Hot, but does on leaving one of these.
bool StandsOut(PressState press)
{
    return press == PressState::Pressed || press == PressState::Disabled;
}

} // namespace

// Null means that the button is drawn without a theme. The theme class is chosen anew at each
// themed call, and ThemePartState reads it from theme_, so GetTheme has to run before it; DrawMode
// sees to that.
HTHEME ButtonBaseControl::GetTheme() const
{
    if (!IsThemed())
        return nullptr;
    theme_.themeClass = flat_ && InNoFocusState() ? ThemeClass::Toolbar : ThemeClass::Button;
    return theme_.Get(hwnd);
}

void ButtonBaseControl::ThemeChanged()
{
    // The cached layout goes too, because its content rectangle may have come from the old theme.
    theme_.Reset();
    layout_.reset();
    redraw();
}

ButtonLook ButtonBaseControl::DrawMode() const
{
    if (!IsPushButton() && !IsPushLike())
        return GetTheme() ? ButtonLook::ThemedMark : ButtonLook::SystemMark;
    // A theme would paint over a background colour of the button's own, so such a button gets the
    // classic face even when themed. TRN does the same, except on a flat button.
    const bool ownBackground = (HasFlag(Attr::Trn) && !flat_) || colours.Entry(ColourTriple::Background);
    return GetTheme() && !ownBackground ? ButtonLook::ThemedFace : ButtonLook::ClassicFace;
}

// A flat button has no frame until it is hot, pressed, focused or checked. A disabled button never
// looks sunken: checked and disabled gives Raised.
ButtonBaseControl::FrameKind ButtonBaseControl::Frame() const
{
    const bool disabled = state.press == PressState::Disabled;
    if (flat_ && (state.press == PressState::Normal || disabled) && !state.focused && !state.check)
        return FrameKind::None;
    return !disabled && (state.check || state.press == PressState::Pressed) ? FrameKind::Sunken : FrameKind::Raised;
}

bool ButtonBaseControl::drawtransparent() const
{
    // PaintThemed lays the parent's background under a themed face whether or not TRN is set.
    if (DrawMode() == ButtonLook::ThemedFace)
        return true;
    if (IsPushLike() && state.check)
        return false;
    return Frame() == FrameKind::None || HasFlag(Attr::Trn);
}

ThemePartAndState ButtonBaseControl::ThemePartState() const
{
    // Counts on PressState running in the order of the theme's states from 0: Hot is 1 and gives
    // PBS_HOT, 2. The toolbar part numbers these four states alike, so the same value serves both
    // classes.
    const int byPress = PBS_NORMAL + static_cast<int>(state.press);
    if (theme_.themeClass == ThemeClass::Toolbar) {
        if (!state.check || state.press == PressState::Disabled)
            return {TP_BUTTON, byPress};
        return {TP_BUTTON, state.press == PressState::Hot ? TS_HOTCHECKED : TS_CHECKED};
    }
    // Here a check outranks even the disabled state, unlike in the toolbar class above.
    if (state.check)
        return {BP_PUSHBUTTON, PBS_PRESSED};
    // The default look replaces only the normal one; a hot, pressed or disabled default button
    // shows that state instead.
    if (byPress == PBS_NORMAL && state.defaulted)
        return {BP_PUSHBUTTON, PBS_DEFAULTED};
    return {BP_PUSHBUTTON, Frame() == FrameKind::None ? NoFaceState : byPress};
}

RECT ButtonBaseControl::ContentRect() const
{
    const RECT client = ClientRectOf(hwnd);
    RECT content;
    if (DrawMode() == ButtonLook::ThemedFace && !(layoutOptions_ & NoThemeContentRect)) {
        const auto [part, partState] = ThemePartState();
        // If the theme cannot tell, the classic edges below are taken off instead.
        if (SUCCEEDED(ThemeGetBackgroundContentRect(GetTheme(), nullptr, part, partState, &client, &content)))
            return content;
    }
    content = client;
    DeflateButtonRect(&content, FaceFlag::AllSides | FaceFlag::WantsFrame | (flat_ ? 0u : FaceFlag::EdgeInset));
    return content;
}

ButtonLayout ButtonBaseControl::FaceLayout(const char* text)
{
    FaceParts parts{.client = ClientRectOf(hwnd), .content = ContentRect(), .alignment = Alignment()};
    if (picture_) {
        // The size is read back after this call, so the layout uses what the picture reports, not
        // the room it was offered.
        picture_->setsize(Width(parts.content), Height(parts.content));
        parts.picture = {picture_->width, picture_->height};
    }
    // Only the horizontal text margin follows the font. The picture then touches the side of the
    // content, and has the default text margin of 4 above it.
    if (layoutOptions_ & MarginsFromFont) {
        parts.textMargin.cx = charWidth;
        parts.pictureMargin = {0, parts.textMargin.cy};
    }
    return LayOutFace(parts, [&](int width, UINT format) { return MeasureLines(text, width, format); });
}

// Only the client area is filled in, so with this layout PaintContents finds neither text nor
// picture to draw.
ButtonLayout ButtonBaseControl::MarkLayout(const char*) const
{
    return {.client = ClientRectOf(hwnd)};
}

// The layout is rebuilt when the size or the option word has changed. Anything else it depends on
// has to reset layout_ itself, as WM_SETTEXT and ThemeChanged do. The reference is good only until
// the next rebuild.
const ButtonLayout& ButtonBaseControl::Layout()
{
    const RECT client = ClientRectOf(hwnd);
    if (!layout_ || layoutOptions_ != systemSettings.windowsMenuSetting || !EqualRect(&client, &layout_->client)) {
        // Set before the layout is made, since FaceLayout and ContentRect read their options from
        // here.
        layoutOptions_ = systemSettings.windowsMenuSetting;
        DynStr text;
        gettext(text);
        layout_ = DrawMode() == ButtonLook::ThemedMark ? MarkLayout(text) : FaceLayout(text);
    }
    return *layout_;
}

COLORREF ButtonBaseControl::TextColour() const
{
    // The first case that applies wins, so a disabled button is grey whatever colour it was given.
    if (state.press == PressState::Disabled)
        return ThemeGetSysColor(GetTheme(), COLOR_GRAYTEXT);
    if (IsPushLike() && state.check == BST_INDETERMINATE) {
        return fontColour_ == NoColour ? ThemeGetSysColor(GetTheme(), COLOR_BTNSHADOW)
                                       : AdjustColour(fontColour_, ThirdStateLightness, ThirdStateSaturation);
    }
    // Only a plain button's text follows the system's colour scheme.
    const bool decorated = HasFlag(Attr::Trn | Attr::Left | Attr::Right) || colours.Entry(ColourTriple::Background);
    if (IsPushLike() || (IsPushButton() && decorated))
        return TextColorFor(Font()->GetColour());
    return ChosenTextColour(fontColour_).value_or(ThemeGetSysColor(GetTheme(), COLOR_BTNTEXT));
}

ImageEffect ButtonBaseControl::PictureEffect() const
{
    if (state.press == PressState::Disabled)
        return ImageEffect::LightGrey;
    // Hot shows in the picture only on buttons that are flat or in a no-focus state.
    return state.press == PressState::Hot && (flat_ || InNoFocusState()) ? ImageEffect::ColourShift
                                                                         : ImageEffect::Plain;
}

// A button given SKIP while it had the focus may still be marked as focused, so RefusesFocus is
// asked as well. UISF_HIDEFOCUS is set while the system keeps keyboard cues hidden.
bool ButtonBaseControl::ShowsFocus() const
{
    return state.focused && !noFrame && !RefusesFocus() && !(cueState & UISF_HIDEFOCUS);
}

ButtonPaintFlags ButtonBaseControl::FaceFlags() const
{
    const bool pressed = state.press == PressState::Pressed;
    ButtonPaintFlags face = FaceFlag::AllSides | (IsPushButton() ? 0u : FaceFlag::SoftBevel);
    // The check comes before TRN: a checked button is filled even when transparent, in step with
    // drawtransparent.
    if (state.check)
        face |= FaceFlag::Dithered;
    else if (HasFlag(Attr::Trn))
        face |= FaceFlag::NoFill;

    // A flat button shows its edge only while it is in use; a disabled flat CHECK keeps it.
    const bool keepsEdge = !IsPushButton() && state.press == PressState::Disabled;
    if (Frame() == FrameKind::None && !keepsEdge)
        return face;
    face |= FaceFlag::Edge | (flat_ ? 0u : FaceFlag::Bevel);
    // Pushed also makes PaintPushButtonFace move the text by a pixel; with Pressed, for flat and
    // push-like buttons, the text stays put.
    if (pressed || state.check)
        face |= IsPushButton() && !flat_ ? FaceFlag::Pushed : FaceFlag::Pressed;
    if (IsPushButton() && (pressed || state.defaulted) && !RefusesFocus() && !(hasImage_ && noFrame))
        face |= FaceFlag::Outline;
    return face;
}

bool ButtonBaseControl::Paint(HDC dc, const RECT* area, unsigned)
{
    RECT wanted = ClientRectOf(hwnd);
    // Nothing of the button lies in the area, which counts as painted.
    if (area && !IntersectRect(&wanted, &wanted, area))
        return true;
    SelectWindowPalette(dc);
    const ButtonLook look = DrawMode();
    if (look == ButtonLook::SystemMark) {
        // The system class draws this look itself, straight to the target and without the buffer.
        DefaultPrint(dc, PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT);
        return true;
    }

    MemDC buffer;
    MemDC_Begin(&buffer, dc, &wanted);
    if (look == ButtonLook::ClassicFace)
        PaintPushButtonFace(buffer.dc, wanted);
    else
        PaintThemed(buffer.dc, wanted);
    MemDC_BlitToRef(&buffer, SRCCOPY);
    return true;
}

void ButtonBaseControl::PaintBackground(HDC dc, const RECT& area)
{
    const SavedDC saved{dc};
    // The solid colour is the last resort, for when neither the parent nor the theme has painted
    // what lies beneath.
    if (!PaintParentBeneath(dc, area, true) && !ThemeDrawParentOnly(hwnd, dc, GetTheme(), &area))
        FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
}

void ButtonBaseControl::PaintThemed(HDC dc, const RECT& area)
{
    const bool isMark = DrawMode() == ButtonLook::ThemedMark;
    // A mark without TRN takes the brush its parent answers with. Without a brush, and for faces,
    // the parent's background is painted.
    if (const HBRUSH brush = isMark && !HasFlag(Attr::Trn) ? ParentCtlColor(dc) : nullptr)
        FillRect(dc, &area, brush);
    else
        PaintBackground(dc, area);

    const auto [part, partState] = ThemePartState();
    if (isMark || Frame() != FrameKind::None)
        ThemeDrawBackground(GetTheme(), dc, part, partState, isMark ? &Layout().picture : &Layout().client, &area);
    // A sunken themed face moves text and picture together; the classic face moves its text only.
    const int shift = !isMark && Frame() == FrameKind::Sunken ? 1 : 0;
    PaintContents(dc, shift, shift);
}

void ButtonBaseControl::PaintPushButtonFace(HDC dc, const RECT& area)
{
    const ButtonPaintFlags face = FaceFlags();
    if (face & FaceFlag::NoFill)
        PaintBackground(dc, area);
    BrushDescriptor* own = colours.Entry(ColourTriple::Background);
    // A copy, since the calls below get a pointer to it and the cached layout must stay as it is.
    RECT frame = Layout().client;
    FillButtonFace(dc, &frame, face, own ? own : StockSysBrushes.buttonFace);
    DrawButtonFrame(dc, &frame, face);
    PaintContents(dc, face & FaceFlag::Pushed ? 1 : 0, 0);
}

void ButtonBaseControl::PaintContents(HDC dc, int textShift, int pictureShift)
{
    // Copied so that the places stay the same throughout, even if something called below has the
    // layout rebuilt.
    const ButtonLayout places = Layout();
    const SavedDC saved{dc};
    SetBkMode(dc, TRANSPARENT);
    if (RECT place = Shifted(places.text, textShift, textShift); !IsRectEmpty(&place)) {
        DynStr text;
        gettext(text);
        SelectObject(dc, Font()->GetFont());
        SetTextColor(dc, TextColour());
        DrawTextA(dc, text, -1, &place, places.textFormat | DrawTextOptions());
    }
    if (const RECT place = Shifted(places.picture, pictureShift, pictureShift); picture_ && !IsRectEmpty(&place))
        DrawImage(picture_.get(), dc, &place, PictureEffect(), ImageLayout::Stretched);
    DrawFocus(dc);
}

void ButtonBaseControl::DrawFocus(HDC dc)
{
    if (!ShowsFocus())
        return;
    const SavedDC saved{dc};
    // The dots are the two colours combined with what is there.
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(0xFF, 0xFF, 0xFF));
    // DrawFocusRect inverts what is there, so drawing it twice would remove it; here it comes
    // once, last, over freshly painted contents. It does not move with a pushed button's text.
    DrawFocusRect(dc, &Layout().focus);
}

// The library's own looks paint their background too, so that what lies beneath need not be asked to.
void ButtonBaseControl::redraw()
{
    redraw(ClientRectOf(hwnd));
}

void ButtonBaseControl::redraw(const RECT& area)
{
    // A request dropped here is not remembered. Whoever changes the button under a lock must ask
    // again afterwards, as ButtonProc does for WM_SETTEXT.
    if (!hwnd || inReport || IsRedrawLocked() || !IsWindowVisible(hwnd))
        return;
    // The other looks are invalidated without erasing, because they paint their own background.
    if (DrawMode() == ButtonLook::SystemMark)
        control::redraw(area);
    else
        InvalidateRect(hwnd, &area, FALSE);
}

void ButtonBaseControl::InvalidateImage(const RECT* area, BOOL)
{
    redraw(area ? *area : ClientRectOf(hwnd));
}

void ButtonBaseControl::Repaint()
{
    redraw();
    // With updates on hold the area stays invalid from the call above and is painted later with
    // the ordinary WM_PAINT.
    if (!hwnd || inReport || IsRedrawLocked() || updateHold > 0)
        return;
    // A transparent mark is updated from the parent down, so that what lies beneath is painted
    // before the mark. Without RDW_INVALIDATE, only what is already invalid gets painted.
    const bool throughParent = DrawMode() == ButtonLook::SystemMark && drawtransparent();
    RedrawWindow(throughParent ? GetParent(hwnd) : hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void ButtonBaseControl::StateChanged(bool now)
{
    const ButtonState old = std::exchange(drawnState, state);
    UpdateImageTarget();
    // Only check and press count here; a change of focus is redrawn by OnFocusChange.
    if (old.check == state.check && old.press == state.press)
        return;
    // OnSetState passes true on release, so that the button is seen to come up before Click sends
    // its message, whose handling may take long. A press is shown at once for the same reason;
    // other changes can wait for WM_PAINT.
    if (now || state.press == PressState::Pressed)
        Repaint();
    else if (old.check != state.check || StandsOut(old.press) || DrawMode() != ButtonLook::SystemMark)
        redraw();
}
