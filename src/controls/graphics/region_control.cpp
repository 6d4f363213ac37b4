// How a REGION is made, its properties, its painting and the mouse.
#include "controls/graphics/region_control.h"

#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"

#include <morvane/events.h>
#include <morvane/field_creator.h>
#include <morvane/window_class.h>
#include <morvane/winmsg.h>

namespace {

// Shows an area of a window as a bevel or as a filled and outlined rectangle, and turns the mouse
// over it into events. Presses are reported in any case, while movement, release, entering and
// leaving need the Imm flag. The fill and the Trn flag go together, with NoColour meaning
// transparent, and whoever changes one must change the other. Changes of look go through Changed,
// whose pending repaint lets displayed and Paint act once more even when no content is left.
ctlclassinfo regionClass;
const ControlRegistration registration{ObjectType::Region, MakeFromRecord<RegionControl, Dregion>};

// It lies over its siblings and tells its parent nothing.
constexpr DWORD RegionExStyle = WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_NOPARENTNOTIFY;

} // namespace

RegionControl::RegionControl(const Dregion* record, FieldCreator& creator) : control{record, creator}
{
    if (record)
        bevel.Load(&record->bevel);
    // CS_DBLCLKS is what makes Windows send double clicks to the window; MouseDblClick depends on
    // it.
    regionClass.init("MorRegion", ControlProcedure<regionClass>, nullptr, CS_DBLCLKS);
    windowClass = &regionClass;
    if (const ColourBlock* pair = record ? record->outlineAndFill.get() : nullptr) {
        colour = pair->colours[0];
        fill = pair->colours[1];
    }
    // Set before the window is created, so that creation already sees a region without a fill as
    // transparent.
    if (fill == NoColour)
        SetFlag(Attr::Trn, true);
    create(record, creator, WS_VISIBLE, nullptr, RegionExStyle);
    if (record)
        dragIds.AddCompiled(record->dragIds.get());
}

RegionControl::RegionControl(const RegionControl& source, FieldCreator& creator)
    : control{source, creator}, bevel{source.bevel}, colour{source.colour}, fill{source.fill}
{
}

control* RegionControl::Clone(FieldCreator& creator) const
{
    return new RegionControl{*this, creator};
}

void RegionControl::postcreate(const control& source, FieldCreator& creator)
{
    control::postcreate(source, creator);
    // The drag ids are not in the copy constructor's list and are copied here. The cast relies on
    // the source being a REGION, which holds because clones are made from one.
    dragIds.CopyFrom(static_cast<const RegionControl&>(source).dragIds);
}

void RegionControl::Changed()
{
    // Set ahead of the redraw, because displayed() looks at it. When the last colour is taken away
    // HasContent() can turn false, and without the flag the old picture would not be painted over.
    repaintPending = true;
    redraw();
}

bool RegionControl::SetProperty(int prop, const char* value)
{
    const ColourValue number = PropertyNumber(value);
    switch (prop) {
    case Prop::Fill:
        // Setting the same fill again causes no repaint. The bevel properties below make no such
        // comparison and repaint at each setting.
        if (number != fill) {
            SetFlag(Attr::Trn, number == NoColour);
            fill = number;
            Changed();
        }
        return true;
    case Prop::Color:
        if (number != colour) {
            colour = number;
            Changed();
        }
        return true;
    case Prop::BevelOuter:
    case Prop::BevelInner:
    case Prop::BevelStyle:
        bevel.SetProperty(prop, value);
        Changed();
        return true;
    case Prop::Follows: return false; // a REGION keeps its place among the controls
    default: return control::SetProperty(prop, value);
    }
}

bool RegionControl::SetIndexProperty(int prop, int index, const char* value)
{
    if (prop != Prop::DragID)
        return control::SetIndexProperty(prop, index, value);
    dragIds.SetId(index, value ? value : "");
    return true;
}

bool RegionControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::Fill: return AnswerLong(fill);
    case Prop::Color: return AnswerLong(colour);
    // The bevel is asked first, and control only when the bevel has no answer.
    default: return bevel.GetProperty(prop) || control::GetProperty(prop);
    }
}

bool RegionControl::GetIndexProperty(int prop, int index) const
{
    if (prop != Prop::DragID)
        return control::GetIndexProperty(prop, index);
    dragIds.PushId(index);
    return true;
}

bool RegionControl::displayed() const
{
    return visible() && (repaintPending || HasContent());
}

bool RegionControl::Paint(HDC dc, const RECT*, unsigned)
{
    if (!repaintPending && !HasContent())
        return true;
    RECT client{};
    GetClientRect(hwnd, &client);
    // The request is used up here, before either way of painting, so a region without content goes
    // back to painting nothing.
    repaintPending = false;
    // A bevel replaces the plain rectangle: it gets the fill, but the outline colour is not used.
    if (!bevel.IsEmpty()) {
        bevel.Paint(dc, fill, client);
        return true;
    }
    const Owned<HBRUSH> brush{fill == NoColour ? nullptr : CreateSolidBrush(ResolveColour(fill))};
    const Owned<HPEN> pen{colour == NoColour ? nullptr : CreatePen(PS_SOLID, 1, ResolveColour(colour))};
    // The stock null objects leave out the inside or the outline when its colour is NoColour. The
    // order of these four locals matters: they are destroyed in reverse, so the DC gets its old
    // brush and pen back before the new ones are deleted, as GDI requires.
    const Selected withBrush{dc, brush ? static_cast<HGDIOBJ>(brush.get()) : GetStockObject(NULL_BRUSH)};
    const Selected withPen{dc, pen ? static_cast<HGDIOBJ>(pen.get()) : GetStockObject(NULL_PEN)};
    Rectangle(dc, client.left, client.top, client.right, client.bottom);
    return true;
}

void RegionControl::WindowProc(WINMSG& event)
{
    if (event.msg == QUERY_HOT) {
        // SetHot comes first in the test so that it runs without Imm too; the flag only decides
        // whether an event is posted. A nonzero wParam means the mouse came in.
        if (SetHot(event) && HasFlag(Attr::Imm))
            PostEvent(event.wParam ? Event::MouseIn : Event::MouseOut, false);
        return event.Answer(0);
    }
    control::WindowProc(event);
}

// ---- The mouse ----

bool RegionControl::MouseDown(const InputData& input)
{
    PostEvent(Event::Accepted, false);
    return control::MouseDown(input);
}

bool RegionControl::MouseDblClick(const InputData& input)
{
    // The second press of a double click arrives as this message instead of a button down, so it
    // has to post Accepted itself. A double click thus gives two Accepted events.
    PostEvent(Event::Accepted, false);
    return control::MouseDblClick(input);
}

bool RegionControl::MouseUp(const InputData& input)
{
    if (HasFlag(Attr::Imm))
        PostEvent(Event::MouseUp, false);
    return control::MouseUp(input);
}

bool RegionControl::MouseMove(const InputData& input)
{
    if (HasFlag(Attr::Imm))
        PostEvent(Event::MouseMove, false);
    return control::MouseMove(input);
}

void RegionControl::Dragging(POINT point)
{
    // Posts the same event as MouseMove, so a program with Imm goes on hearing of movement during
    // a drag.
    if (HasFlag(Attr::Imm))
        PostEvent(Event::MouseMove, false);
    control::Dragging(point);
}

DropIdList* RegionControl::DragHost()
{
    // Null, when there are no ids or the control is disabled, means that nothing can be dragged
    // from here. Otherwise the list still belongs to the control, and the caller must not delete
    // it.
    return !dragIds.empty() && enabled() ? &dragIds : nullptr;
}
