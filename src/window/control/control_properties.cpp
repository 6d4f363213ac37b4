// The properties and the text that every control has.
#include <morvane/control.h>

#include "window/screens/system_look.h"

#include <morvane/dynstr.h>
#include <morvane/errors.h>
#include <morvane/fonts.h>
#include <morvane/screen.h>
#include <morvane/scrolling.h>
#include <morvane/window_utilities.h>

#include <algorithm>

namespace {

struct Justification {
    int prop;
    int offsetProp;
    std::uint32_t bits;
};

constexpr Justification justifications[] = {
    {Prop::Left, Prop::LeftOffSet, Attr::Left},
    {Prop::Right, Prop::RightOffSet, Attr::Right},
    {Prop::Center, Prop::CenterOffSet, Attr::Center},
    {Prop::Decimal, Prop::DecimalOffSet, Attr::Decimal},
};

const Justification* JustificationOf(int prop)
{
    const auto found = std::ranges::find_if(
        justifications, [prop](const Justification& entry) { return entry.prop == prop || entry.offsetProp == prop; });
    return found == std::end(justifications) ? nullptr : found;
}

bool GetJustification(const control& target, const Justification& entry, int prop)
{
    const bool applies = (target.flags & Attr::Justification) == entry.bits;
    if (prop == entry.prop)
        return AnswerBool(applies);
    return applies ? AnswerLong(UnscaleX(target.window, target.indent)) : AnswerText(nullptr);
}

void SetJustification(control& target, const Justification& entry, int prop, int number)
{
    if (prop == entry.offsetProp)
        target.indent = ScaleX(target.window, number);
    const bool on = prop == entry.offsetProp || number != 0;
    if (on)
        target.SetFlag(Attr::Justification, false);
    target.SetFlag(entry.bits, on);
    target.redraw();
}

void SetAutomatic(control& target, std::uint32_t dimension, bool on)
{
    if (target.HasMode(dimension) == on)
        return;
    target.SetMode(dimension, on);
    target.resize();
}

int NumberOf(HWND child)
{
    const control* object = child ? WslObjectFromHwnd(child) : nullptr;
    return object ? object->feq : 0;
}

// The control whose window comes last among those of a control and all that it contains.
const control& LastDescendant(control& top)
{
    ChildList* list = top.Owns();
    control* last = list && list->count() != 0 ? AsControl(list->children().back()) : nullptr;
    return last ? LastDescendant(*last) : top;
}

} // namespace

bool control::GetProperty(int prop) const
{
    if (const Justification* entry = JustificationOf(prop))
        return GetJustification(*this, *entry, prop);
    switch (prop) {
    case Prop::WNDProc: return AnswerLong(GetWindowLongA(hwnd, GWL_WNDPROC));
    case Prop::Handle: return AnswerAddress(hwnd);
    case Prop::Tip: return AnswerText(tip);
    case Prop::Full: return AnswerBool(HasFlag(Attr::Full));
    case Prop::Skip: return AnswerBool(HasFlag(Attr::Skip));
    case Prop::Trn: return AnswerBool(HasFlag(Attr::Trn));
    case Prop::Scroll: return inReport ? field::GetProperty(prop) : AnswerBool(HasFlag(Attr::Scroll));
    case Prop::LineHeight: return AnswerLong(UnscaleY(window, charHeight));
    case Prop::Color:
    case Prop::SelectedColor:
    case Prop::SelectedFillColor: colours.PushProperty(prop); return true;
    case Prop::Value: {
        DynStr text;
        getvalue(text);
        text.PushString();
        return true;
    }
    case Prop::Follows: return AnswerLong(NumberOf(GetWindow(hwnd, GW_HWNDPREV)));
    case Prop::Precedes: return AnswerLong(NumberOf(GetWindow(hwnd, GW_HWNDNEXT)));
    case Prop::NextTabStop: return AnswerLong(TabStopNeighbour(false));
    case Prop::PrevTabStop: return AnswerLong(TabStopNeighbour(true));
    case Prop::NoWidth: return AnswerBool(HasMode(Mode::AutoWidth));
    case Prop::NoHeight: return AnswerBool(HasMode(Mode::AutoHeight));
    case Prop::InToolBar: return AnswerBool(HasMode(Mode::InToolBar));
    case Prop::Layout: return AnswerBool(RightToLeftAvailable() && layout == ReadingOrder::RightToLeft);
    case Prop::ThemeActive: return AnswerBool(false);
    case Prop::NoTheme: return AnswerBool(themesOff);
    default: return field::GetProperty(prop);
    }
}

bool control::SetProperty(int prop, const char* value)
{
    const int number = PropertyNumber(value);
    const bool on = number != 0;
    if (const Justification* entry = JustificationOf(prop)) {
        SetJustification(*this, *entry, prop, number);
        return true;
    }
    switch (prop) {
    case Prop::FontColor: SetFontColour(number); break;
    case Prop::WNDProc: SetWindowLongA(hwnd, GWL_WNDPROC, number); break;
    case Prop::Handle: AdoptWindow(reinterpret_cast<HWND>(number)); break;
    case Prop::Parent: Reparent(number); break;
    case Prop::Follows: Follow(number); break;
    case Prop::Tip: SetTip(value); break;
    case Prop::Layout: SetLayout(on ? ReadingOrder::RightToLeft : ReadingOrder::LeftToRight); break;
    case Prop::NoTheme: SetThemesOff(on); break;
    case Prop::NoWidth: SetAutomatic(*this, Mode::AutoWidth, on); break;
    case Prop::NoHeight: SetAutomatic(*this, Mode::AutoHeight, on); break;
    case Prop::Width:
    case Prop::Height:
        if (number != NotGiven)
            return field::SetProperty(prop, value);
        SetMode(prop == Prop::Width ? Mode::AutoWidth : Mode::AutoHeight, true);
        resize();
        break;
    case Prop::Full:
        SetFlag(Attr::Full, on);
        resize();
        break;
    case Prop::Color:
    case Prop::SelectedColor:
    case Prop::SelectedFillColor:
        if (colours.SetProperty(prop, value))
            redraw();
        break;
    case Prop::Skip:
        SetFlag(Attr::Skip, on);
        if (HasMode(Mode::KeyboardInput))
            ModifyStyle(WS_TABSTOP, !on);
        break;
    case Prop::Trn:
        if (HasFlag(Attr::Trn) != on) {
            SetFlag(Attr::Trn, on);
            redraw();
        }
        break;
    case Prop::Scroll:
        if (inReport)
            return field::SetProperty(prop, value);
        SetFlag(Attr::Scroll, on);
        ParentScroller()->RelayoutClient();
        break;
    case Prop::FEQ:
        // Commands and notifications find their control by the child id.
        field::SetProperty(prop, value);
        if (GetDlgCtrlID(hwnd) != 0)
            SetWindowLongA(hwnd, GWL_ID, feq + ControlIdBase);
        break;
    default: return field::SetProperty(prop, value);
    }
    return true;
}

bool control::GetIndexProperty(int prop, int index) const
{
    switch (prop) {
    case Prop::DropID: dropTarget.PushId(index); return true;
    case Prop::Alrt: return AnswerLong(alertKeys.KeyAt(index));
    default: return field::GetIndexProperty(prop, index);
    }
}

bool control::SetIndexProperty(int prop, int index, const char* value)
{
    switch (prop) {
    case Prop::DropID: dropTarget.SetId(index, value); return true;
    case Prop::Alrt: alertKeys.Set(index, PropertyNumber(value), 0); return true;
    default: return field::SetIndexProperty(prop, index, value);
    }
}

void control::SetFontColour(std::int32_t colour)
{
    FontInstance* font = Font();
    if (!font)
        return;
    FontInterface* context = colour == NoColour ? parentList->DrawContext() : nullptr;
    if (FontInstance* inherited = context ? context->GetFont(0) : nullptr)
        colour = inherited->GetColour();
    if (font->SetColour(colour))
        FontChanged();
}

void control::SetThemesOff(bool off)
{
    const bool wasThemed = IsThemed();
    themesOff = off;
    if (IsThemed() == wasThemed)
        return;
    if (wasThemed)
        redraw();
    else
        ThemeChanged();
}

int control::TabStopNeighbour(bool backwards) const
{
    if (inReport)
        return 0;
    const HWND dialog = static_cast<const screen*>(window)->clientHwnd;
    return NumberOf(NextTabStopChild(dialog, hwnd, backwards ? unsigned{TabSearch::Backward} : 0));
}

// Only the window moves; the control stays in its list.
void control::Reparent(int parentFeq)
{
    Scroller* const before = ParentScroller();
    if (parentFeq != 0) {
        const control* image = GetControlByEquate(window, parentFeq);
        if (image && image->type == ObjectType::Image) {
            SetParent(hwnd, image->hwnd);
            return;
        }
    } else {
        SetParent(hwnd, inReport ? window->hwnd : TopList()->ClientHwnd());
    }
    if (before && InScrollingArea()) {
        before->RelayoutClient();
        ParentScroller()->RelayoutClient();
    }
}

void control::Follow(int previousFeq)
{
    control* previous = previousFeq != 0 ? GetControlByEquate(window, previousFeq) : nullptr;
    if (previousFeq != 0 &&
        (!previous || previous == this || previous->type == ObjectType::Region || previous->parentList != parentList))
        return;
    parentList->MoveAfter(this, previous);
    SetWindowPos(hwnd, previous ? LastDescendant(*previous).hwnd : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

void control::AdoptWindow(HWND adopted)
{
    if (adopted == hwnd)
        return;
    const HWND parent = GetParent(hwnd);
    const HWND above = GetWindow(hwnd, GW_HWNDPREV);
    const int childId = GetDlgCtrlID(hwnd);
    RegisterTip(false);
    DestroyWindow(hwnd);
    hwnd = IsWindow(adopted) ? adopted : nullptr;
    if (!hwnd) {
        RunTimeError(Error::InternalError06, "CTLMAIN - invalid handle");
        return;
    }
    SetPropA(hwnd, FieldPropertyName, this);
    SetWindowLongA(hwnd, GWL_ID, childId);
    SetParent(hwnd, parent);
    constexpr UINT InPlace = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;
    SetWindowPos(hwnd, above, 0, 0, 0, 0, InPlace);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, InPlace | SWP_NOZORDER | (visible() ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    AfterCreate(false);
}

void control::SetTip(const char* text)
{
    tip = text ? text : "";
    RegisterTip(!tip.empty());
}

void control::settext(const char* text)
{
    if (!hwnd)
        return;
    SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    resize();
    NotifyHotChange();
}

void control::gettext(DynStr& out) const
{
    if (hwnd)
        out.catwindowtext(hwnd);
}

void control::getvalue(DynStr& out) const
{
    DynStr shown;
    gettext(shown);
    const std::string_view text = shown.view();
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '&' && index + 1 < text.size())
            ++index;
        out.cat(text[index]);
    }
}
