#include "support/description/probe_control.h"

#include "support/values.h"

#include <morvane/events.h>
#include <morvane/field_creator.h>
#include <morvane/use_binding.h>
#include <morvane/window_class.h>

#include <functional>
#include <string>
#include <utility>

namespace {

ctlclassinfo probeClass;

void RunOnce(std::function<void()>& hook)
{
    if (const std::function<void()> once = std::exchange(hook, nullptr))
        once();
}

} // namespace

void InstallProbeFactory()
{
    Mor$SetOleHook(MakeFromRecord<ProbeControl, Doption>);
}

ProbeControl::ProbeControl(const Doption* record, FieldCreator& creator) : control{record, creator}
{
    probeClass.init("MorProbe", ControlProcedure<probeClass>, nullptr, 0);
    windowClass = &probeClass;
    SetMode(Mode::KeyboardInput, true);
    create(record, creator, WS_VISIBLE | WS_TABSTOP, record ? record->group.text.get() : nullptr, 0);
}

ProbeControl::ProbeControl(const ProbeControl& source, FieldCreator& creator) : control{source, creator} {}

ProbeControl::~ProbeControl()
{
    children.DestroyChildren();
}

control* ProbeControl::Clone(FieldCreator& creator) const
{
    return new ProbeControl{*this, creator};
}

void ProbeControl::postcreate(const Dcontrolfield* record, FieldCreator& creator)
{
    if (record) {
        creator.CreateChildrenWithAtoms(&children, static_cast<const Doption*>(record)->group.children.get(),
                                        message.c_str(), help.c_str());
    }
}

void ProbeControl::postcreate(const control& source, FieldCreator& creator)
{
    control::postcreate(source, creator);
    if (creator.cloneChildren)
        creator.CloneChildren(&children, &static_cast<const ProbeControl&>(source).children);
}

bool ProbeControl::SetProperty(int prop, const char* value)
{
    RunOnce(whenAsked);
    children.PropagateProperty(prop, value);
    return control::SetProperty(prop, value);
}

// Takes an image's bytes as an IMAGE does, as they are written, and shows them as its text.
bool ProbeControl::SetVarProperty(int prop, Ufo* value)
{
    RunOnce(whenAsked);
    if (prop != Prop::ImageBits || !value)
        return control::SetVarProperty(prop, value);
    const std::string bytes{value->Address(), value->Size()};
    return SetProperty(Prop::Text, bytes.c_str());
}

bool ProbeControl::GetProperty(int prop) const
{
    RunOnce(whenAsked);
    return control::GetProperty(prop);
}

void ProbeControl::hide(bool on, bool own)
{
    control::hide(on, own);
    children.ForEachEnabledAlt(on);
    hiddenOn = GetCurrentThreadId();
    if (whenHidden)
        whenHidden();
}

void ProbeControl::dim(bool on, bool own)
{
    control::dim(on, own);
    children.ForEachEnabled(on);
}

void ProbeControl::usechanged()
{
    ++timesShown;
    shownOn = GetCurrentThreadId();
    use->Push();
    settext(Pop().c_str());
}

bool ProbeControl::Paint(HDC dc, const RECT* area, unsigned)
{
    EraseBackground(dc, area, false);
    return true;
}

bool ProbeControl::MouseUp(const InputData&)
{
    PostEvent(Event::Accepted, true);
    return true;
}
