// A GROUP's life, its properties, and what it passes on to its children.
#include "controls/choices/group_control.h"

#include <morvane/clip_info.h>
#include <morvane/field_creator.h>
#include <morvane/window_class.h>

#include <utility>

namespace {

ctlclassinfo groupClass;
const ControlRegistration registration{ObjectType::Group, MakeFromRecord<GroupControl, Dgroup>};

} // namespace

GroupControl::GroupControl(const Dgroup* record, FieldCreator& creator) : control{record, creator}
{
    ReadRecord(record ? &record->group : nullptr, creator);
    groupClass.init("MorGroup", ControlProcedure<groupClass>, "Button", 0);
    windowClass = &groupClass;
    flags = (flags & ~Attr::Justification) | Attr::Center;
    CreateBox(record, creator, record ? record->group.text.get() : nullptr);
}

GroupControl::GroupControl(const Doption* record, FieldCreator& creator) : control{record, creator}
{
    ReadRecord(record ? &record->group : nullptr, creator);
}

GroupControl::GroupControl(const GroupControl& source, FieldCreator& creator)
    : control{source, creator}, bevel{source.bevel}, extend{source.extend}, captionColor{source.captionColor}
{
    children.layout = source.children.layout;
    childFont.Init(source.childFont.font, nullptr, inReport);
}

GroupControl::~GroupControl()
{
    destroying = true;
    children.DestroyChildren();
}

void GroupControl::ReadRecord(const GroupBlock* block, const FieldCreator& creator)
{
    children.layout = InheritedLayout(creator.parts.layout);
    InitFontFromBlock(childFont, creator.parts.font);
    if (creator.parts.font)
        captionColor = creator.parts.font->colour;
    if (!block)
        return;
    bevel.Load(&block->bevel);
    if (block->extend)
        extend = block->extend.get();
    firstChildRecord_ = block->children.get();
}

void GroupControl::CreateBox(const Dcontrolfield* record, FieldCreator& creator, const char* text)
{
    followsCues = true;
    create(record, creator, BS_GROUPBOX | (HasFlag(Attr::Boxed) ? WS_VISIBLE : 0), text, 0);
}

control* GroupControl::Clone(FieldCreator& creator) const
{
    return new GroupControl{*this, creator};
}

void GroupControl::postcreate(const Dcontrolfield*, FieldCreator& creator)
{
    creator.CreateChildrenWithAtoms(&children, std::exchange(firstChildRecord_, nullptr), message.c_str(),
                                    help.c_str());
}

void GroupControl::postcreate(const control& source, FieldCreator& creator)
{
    control::postcreate(source, creator);
    if (creator.cloneChildren)
        creator.CloneChildren(&children, &static_cast<const GroupControl&>(source).children);
}

bool GroupControl::SetProperty(int prop, const char* value)
{
    if (bevel.SetProperty(prop, value)) {
        RedrawAll();
        return true;
    }
    switch (prop) {
    case Prop::Boxed: SetBoxed(PropertyNumber(value) != 0); return true;
    case Prop::Extend: extend = value; return true;
    case Prop::FontColor: captionColor = PropertyNumber(value); break;
    }
    const bool handled = control::SetProperty(prop, value);
    children.PropagateProperty(prop, value);
    return handled;
}

bool GroupControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::Boxed: return AnswerBool(HasFlag(Attr::Boxed));
    case Prop::Extend: return extend && AnswerText(*extend);
    case Prop::ThemeActive: return AnswerBool(IsThemed());
    default: return bevel.GetProperty(prop) || control::GetProperty(prop);
    }
}

bool GroupControl::GetIndexProperty(int prop, int index) const
{
    return children.GetChildProperty(prop, index) || control::GetIndexProperty(prop, index);
}

void GroupControl::SetBoxed(bool on)
{
    if (on == HasFlag(Attr::Boxed))
        return;
    SetFlag(Attr::Boxed, on);
    // Only a box shows the caption, and so its hot letter.
    if (parentList)
        parentList->ChildChanged(this);
    if (!visible())
        return;
    if (on)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    else
        ShowWindow(hwnd, SW_HIDE);
    RedrawFrame();
}

void GroupControl::settext(const char* text)
{
    {
        const RedrawLock lock{*this};
        control::settext(text);
    }
    RedrawFrame();
    // The window may take the hot letter of the caption.
    if (parentList)
        parentList->ChildChanged(this);
}

void GroupControl::hide(bool on, bool own)
{
    const bool wasVisible = visible();
    const bool wasHiding = std::exchange(hiding, true);
    if (on || HasFlag(Attr::Boxed)) {
        control::hide(on, own);
    } else {
        field::hide(on, own);
        parentList->ChildChanged(this);
    }
    if (!own || visible() != wasVisible)
        children.ForEachEnabledAlt(on);
    hiding = wasHiding;
}

void GroupControl::dim(bool on, bool own)
{
    control::dim(on, own);
    children.ForEachEnabled(on);
    RedrawFrame();
}

bool GroupControl::displayed() const
{
    return HasFlag(Attr::Boxed) && control::displayed();
}

void GroupControl::copyfeq(screen* other, bool add)
{
    control::copyfeq(other, add);
    children.copyfeq(other, add);
}

const char* GroupControl::getdeepesthelp()
{
    return children.GetDeepestHelp();
}

void GroupControl::onwindowresize()
{
    control::onwindowresize();
    children.WindowResized();
}

control* GroupControl::findcontrol(POINT point, unsigned required)
{
    control* child = children.ControlAtPoint(point, required);
    return child ? child : control::findcontrol(point, required);
}

control* GroupControl::findgraphic(POINT point)
{
    return children.GraphicAtPoint(point);
}

void GroupControl::drawgraphic(HDC dc, const RECT* area)
{
    children.DrawGraphics(dc, area);
}

void GroupControl::paintbeneath(PaintBeneathInfo& info)
{
    control::paintbeneath(info);
    if (!info.done && !destroying && !HasFlag(Attr::Hide))
        children.PaintBeneathChildren(info);
}

void GroupControl::cliptocontrol(ClipInfo& clip)
{
    if (clip.pass != ClipPass::FirstErase && !destroying && IsWindow(hwnd) && !HasFlag(Attr::Hide))
        children.ClipChildren(clip);
}

void GroupControl::WindowProc(WINMSG& event)
{
    switch (event.msg) {
    case WM_ENABLE:
        // All that the system class does for this is to paint its own box.
        event.Answer();
        RedrawFrame();
        break;
    case WM_NCHITTEST:
        // The system's group box lets the mouse through everywhere; that is wanted only where a control lies.
        if (!event.handled && active() && IsWindowEnabled(hwnd)) {
            const control* under = TopList()->ControlAtPoint(event.Point(), Qualify::Visible);
            if (!under || under == this)
                event.Answer(HTCLIENT);
        }
        break;
    case WM_MOUSEACTIVATE: event.Answer(MA_NOACTIVATEANDEAT); break;
    }
}
