#include "controls/strings/string_control.h"

#include "window/support/rectangles.h"

#include <morvane/dynstr.h>
#include <morvane/field_creator.h>
#include <morvane/fonts.h>
#include <morvane/reportscreen.h>
#include <morvane/window_class.h>

namespace {

ctlclassinfo stringClass;
const ControlRegistration registration{ObjectType::String, MakeFromRecord<StringControl, Dstring>};

} // namespace

void LabelControl::settext(const char* text)
{
    control::settext(text);
    if (displayed())
        redraw();
}

void LabelControl::SetDefaultHeight(RECT& rect, const char*)
{
    rect.bottom = rect.top + charHeight + window->charHeight / 4;
}

void LabelControl::WindowProc(WINMSG& event)
{
    if (event.msg != WM_NCHITTEST)
        return;
    ChildList* all = TopList();
    const bool covered = all && (all->ControlAtPoint(event.Point(), Qualify::Visible | Qualify::Region) ||
                                 all->ControlAtPoint(event.Point(), Qualify::Visible) != this);
    event.Answer(covered ? HTTRANSPARENT : HTCLIENT);
}

template <class Record>
void StringControl::ReadRecord(const Record* record)
{
    if (!record)
        return;
    if (record->extend)
        extend_ = record->extend.get();
    indent = ScaleX(window, record->indent);
    angle_ = record->angle;
}

StringControl::StringControl(const Dstring* record, FieldCreator& creator) : LabelControl{record, creator}
{
    ReadRecord(record);
    CreateLabel(record, creator, record ? record->text.get() : nullptr);
}

StringControl::StringControl(const Dvarstring* record, FieldCreator& creator) : LabelControl{record, creator}
{
    ReadRecord(record);
}

StringControl::StringControl(const StringControl& source, FieldCreator& creator)
    : LabelControl{source, creator}, extend_{source.extend_}, angle_{source.angle_}
{
}

void StringControl::CreateLabel(const Dcontrolfield* record, FieldCreator& creator, const char* text)
{
    stringClass.init("MorString", ControlProcedure<stringClass>, nullptr, CS_HREDRAW | CS_VREDRAW);
    windowClass = &stringClass;
    create(record, creator, WS_VISIBLE, text, 0);
    if (angle_ != 0)
        ApplyAngle();
}

control* StringControl::Clone(FieldCreator& creator) const
{
    return new StringControl{*this, creator};
}

void StringControl::ApplyAngle()
{
    if (Font()->SetAngle(angle_))
        FontChanged();
}

bool StringControl::SetProperty(int prop, const char* value)
{
    switch (prop) {
    case Prop::Angle:
        angle_ = PropertyNumber(value);
        ApplyAngle();
        return true;
    case Prop::Extend: extend_ = value; return true;
    default: return control::SetProperty(prop, value);
    }
}

bool StringControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::Angle: return AnswerLong(angle_);
    case Prop::Extend: return extend_ && AnswerText(*extend_);
    default: return control::GetProperty(prop);
    }
}

void StringControl::dim(bool on, bool own)
{
    control::dim(on, own);
    if (drawtransparent())
        redraw();
}

void StringControl::WindowProc(WINMSG& event)
{
    switch (event.msg) {
    case WM_GETDLGCODE: event.Answer(DLGC_STATIC); break;
    case WM_ENABLE: redraw(); break;
    default: LabelControl::WindowProc(event);
    }
}

void StringControl::SetDefaultWidth(RECT& rect, const char* text)
{
    // A STRING shows its ampersands, so they take room.
    if (text)
        rect.right = rect.left + Font()->MeasureText(text);
    else
        control::SetDefaultWidth(rect, text);
}

void StringControl::SetDefaultHeight(RECT& rect, const char* text)
{
    LabelControl::SetDefaultHeight(rect, text);
    if (text && Font()->GetAngle() != 0) {
        SIZE extent{};
        Font()->TextExtent(&extent, text);
        rect.bottom += extent.cy - charHeight;
    }
}

bool StringControl::Paint(HDC dc, const RECT*, unsigned)
{
    DynStr shown;
    control::gettext(shown);
    const UINT options = (HasFlag(Attr::Trn) ? 0 : ETO_OPAQUE) | (HasMode(Mode::AutoWidth) ? 0 : ETO_CLIPPED);
    DrawTextAligned(dc, shown, ClientRectOf(hwnd), 0, options, CTLCOLOR_STATIC);
    return true;
}

bool StringControl::print(HDC dc, HDC, bool& done)
{
    PrintTextComment(dc);
    Paint(dc, nullptr, 0);
    PrintComment(dc);
    done = true;
    return true;
}
