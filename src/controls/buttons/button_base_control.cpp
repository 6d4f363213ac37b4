// A button's life, its picture, its properties and its default size.
#include "controls/buttons/button_base_control.h"

#include "window/support/rectangles.h"

#include <morvane/dynstr.h>
#include <morvane/field_creator.h>
#include <morvane/resources.h>
#include <morvane/screen.h>

#include <algorithm>

// Keeps a button's picture, flat look, alignment and default size in step with its properties. A
// record's picture is loaded by name and a copy takes over its source's; both ways of construction
// go through InitState and UpdateImageTarget. Later changes store the new value, drop the cached
// layout_ where the look depends on it, and then bring the window's style and the display up to
// date.
ButtonBaseControl::ButtonBaseControl(const ButtonBaseControl& source, FieldCreator& creator)
    : control{source, creator}, required{source.required}, picture_{source.picture_}, hasImage_{source.hasImage_},
      fontColour_{source.fontColour_}
{
    InitState();
    // This must follow InitState, which sets the flat_ and the press state that it reads.
    UpdateImageTarget();
}

ButtonBaseControl::~ButtonBaseControl()
{
    // An empty name loads nothing: the call takes the button off the picture's targets, so that a
    // picture still held elsewhere keeps no pointer to a destroyed button.
    LoadPicture("", nullptr);
}

void ButtonBaseControl::InitState()
{
    SetMode(Mode::KeyboardInput | Mode::ReportsHotChange, true);
    followsCues = true;
    redrawFlags = RDW_INVALIDATE | RDW_ERASE;
    if (!enabled())
        drawnState.press = state.press = PressState::Disabled;
    flat_ = HasFlag(Attr::Flat);
    if (flat_)
        SetFlag(Attr::Trn, true);
}

void ButtonBaseControl::ReadRecord(const FieldCreator& creator, const char* pictureName)
{
    if (creator.parts.font)
        fontColour_ = creator.parts.font->colour;
    LoadPicture(pictureName, ImageModule);
}

void ButtonBaseControl::LoadPicture(const char* name, HINSTANCE module)
{
    if (picture_)
        picture_->removetarget(this);
    // Left true, this would make UpdateImageTarget return early and never call addtarget for the
    // new picture.
    watchesPicture_ = false;
    hasImage_ = *name != '\0';
    picture_.reset(hasImage_ ? graphicfilterlist::Create().loadimage(window, module, name, ImageFlag::DropSource, this)
                             : nullptr);
    UpdateImageTarget();
}

// An animation stands still while its button is disabled, or flat and idle.
void ButtonBaseControl::UpdateImageTarget()
{
    const bool idle = flat_ && state.press == PressState::Normal && !state.focused;
    const bool wanted = picture_ && state.press != PressState::Disabled && !idle;
    // Only a change gets past this, so repeated calls do not add the button twice. On the way to
    // removetarget picture_ is not null, because LoadPicture clears the flag whenever it replaces
    // the picture.
    if (std::exchange(watchesPicture_, wanted) == wanted)
        return;
    if (wanted)
        picture_->addtarget(this, nullptr, FALSE);
    else
        picture_->removetarget(this);
}

void ButtonBaseControl::getsize(int* width, int* height)
{
    const RECT client = ClientRectOf(hwnd);
    *width = client.right;
    *height = client.bottom;
}

void ButtonBaseControl::mappalette()
{
    if (picture_ && !inReport)
        picture_->usepalette(static_cast<screen*>(window)->PaletteRecord());
}

bool ButtonBaseControl::SetProperty(int prop, const char* value)
{
    const bool on = PropertyNumber(value) != 0;
    switch (prop) {
    case Prop::Icon: SetIcon(value); return true;
    case Prop::Left: SetAlignment(Attr::Left, on); return true;
    case Prop::Right: SetAlignment(Attr::Right, on); return true;
    case Prop::Center:
        // Centred means that no justification bit is set, so switching PROP:Center off has nothing
        // to clear.
        if (on)
            SetAlignment(0, true);
        return true;
    case Prop::NoFrame:
        if (std::exchange(noFrame, on) != on)
            redraw();
        return true;
    case Prop::Flat: SetFlat(on); return true;
    case Prop::FontColor: fontColour_ = PropertyNumber(value); break;
    }
    // Colours, transparency and the use of themes decide the look, and with it the layout.
    layout_.reset();
    return control::SetProperty(prop, value);
}

bool ButtonBaseControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::Flat: return AnswerBool(flat_);
    case Prop::Icon: return AnswerText(picture_ ? picture_->name.c_str() : nullptr);
    case Prop::TempImage: return PushTempImage();
    case Prop::NoFrame: return AnswerBool(noFrame);
    case Prop::ThemeActive: return AnswerBool(IsThemed() && DrawMode() != ButtonLook::ClassicFace);
    default: return control::GetProperty(prop);
    }
}

bool ButtonBaseControl::PushTempImage() const
{
    DynStr path;
    if (picture_)
        picture_->saveasfile(path);
    return AnswerText(path.c_str());
}

void ButtonBaseControl::SetIcon(const char* name)
{
    LoadPicture(name, FileModule);
    {
        // The block ends before Repaint, so that the button is painted with the new picture, style
        // and size all in place.
        const RedrawLock lock{*this};
        UpdateStyle();
        resize();
    }
    Repaint();
}

void ButtonBaseControl::SetFlat(bool on)
{
    SetFlag(Attr::Flat | Attr::Trn, on);
    flat_ = on;
    layout_.reset();
    theme_.Reset();
    // Reads flat_, so it comes after the assignment: an idle button that turns flat stops its
    // animation here.
    UpdateImageTarget();
    UpdateStyle();
    redraw();
}

void ButtonBaseControl::SetAlignment(unsigned bits, bool on)
{
    // Switching off an alignment that is not the current one changes nothing: RIGHT off leaves a
    // LEFT button alone, while LEFT off centres it.
    if (on == (Alignment() == bits))
        return;
    flags = (flags & ~Attr::Justification) | (on ? bits : 0);
    layout_.reset();
    UpdateStyle();
    redraw();
}

void ButtonBaseControl::settext(const char* text)
{
    {
        const RedrawLock lock{*this};
        control::settext(text);
    }
    redraw();
}

// The window holds one blank in place of an empty text.
void ButtonBaseControl::gettext(DynStr& out) const
{
    // `out` is appended to, so the comparison needs a text that holds nothing else.
    DynStr text;
    control::gettext(text);
    if (text.view() != " ")
        out.cat(text.view());
}

void ButtonBaseControl::dimchild(bool on)
{
    ++updateHold;
    control::dimchild(on);
    --updateHold;
}

void ButtonBaseControl::hidechild(bool on)
{
    ++updateHold;
    control::hidechild(on);
    --updateHold;
}

void ButtonBaseControl::FontChanged()
{
    layout_.reset();
    control::FontChanged();
}

void ButtonBaseControl::resize()
{
    layout_.reset();
    // Taken before the move, because afterwards the old place is no longer known.
    const RECT before = GetRectInParent();
    control::resize();
    // While drawing is switched off, Windows does not repaint what a shrinking button uncovers.
    if (const RECT after = GetRectInParent(); hwnd && !inReport && !EqualRect(&before, &after))
        RedrawWindow(GetParent(hwnd), &before, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void ButtonBaseControl::SizeChanged(int width, int height)
{
    layout_.reset();
    control::SizeChanged(width, height);
}

void ButtonBaseControl::SetDefaultWidth(RECT& rect, const char* text)
{
    const int unit = window->averageCharWidth;
    int width = 0;
    // With a unit of 5 and a text 30 wide, a push button gets max(40, 45) = 45 and the other types
    // 30 + 20 = 50. A picture 32 wide makes the push button 45 + 32 = 77 when beside the text,
    // else max(45, 37) = 45.
    if ((text && *text) || !picture_) {
        const int textWidth = text ? TextWidth(text) : 0;
        width = IsPushButton() ? std::max(8 * unit, textWidth + 3 * unit) : textWidth + 4 * unit;
    }
    if (picture_)
        width = IsBesideText(Alignment()) ? width + picture_->width : std::max(width, picture_->width + unit);
    rect.right = rect.left + width;
}

void ButtonBaseControl::SetDefaultHeight(RECT& rect, const char* text)
{
    const int unit = window->charHeight;
    int height = 0;
    if ((text && *text) || !picture_)
        height = charHeight + (IsPushButton() ? 3 * unit / 4 : unit / 4);
    // A picture beside the text shares its height; otherwise the heights add up. With a unit of 8,
    // a text part of 16 and a picture 32 high, that is max(16, 36) = 36 or 16 + 36 = 52.
    if (picture_) {
        const int room = picture_->height + unit / 2;
        height = IsBesideText(Alignment()) ? std::max(height, room) : height + room;
    }
    rect.bottom = rect.top + height;
}
