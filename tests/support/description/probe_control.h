// The plainest control that the base class allows, built outside the library as a companion module would.
#pragma once

#include "support/description/description.h"

#include <morvane/control.h>
#include <morvane/reportscreen.h>

#include <atomic>
#include <functional>

// It takes the focus, shows its USE variable as its text, paints its background, posts EVENT:Accepted when it is
// clicked, and may contain other probes.
class ProbeControl : public control {
public:
    ProbeControl(const Doption* record, FieldCreator& creator);
    ProbeControl(const ProbeControl& source, FieldCreator& creator);
    ~ProbeControl() override;

    control* Clone(FieldCreator& creator) const override;
    const char* TypeKeyword() const override { return "PROBE"; }
    ChildList* Owns() override { return &children; }
    void postcreate(const Dcontrolfield* record, FieldCreator& creator) override;
    void postcreate(const control& source, FieldCreator& creator) override;
    bool SetProperty(int prop, const char* value) override;
    bool SetVarProperty(int prop, Ufo* value) override;
    bool GetProperty(int prop) const override;
    void hide(bool on, bool own) override;
    void dim(bool on, bool own) override;
    void usechanged() override;
    bool Paint(HDC dc, const RECT* area, unsigned paintFlags) override;
    bool MouseUp(const InputData& input) override;
    bool enableSTD(int action) override { return action == possibleAction; }
    // A probe with drag ids may be dragged from.
    DropIdList* DragHost() override { return dragIds.empty() ? nullptr : &dragIds; }

    ControlChildList children{*this};
    int timesShown = 0; // calls of usechanged
    // The threads that last called hide and usechanged, and what hide runs after its own work, on that thread.
    std::atomic<DWORD> hiddenOn = 0;
    std::atomic<DWORD> shownOn = 0;
    std::function<void()> whenHidden;
    // Run once, by the first read or write of one of its properties that comes after it is set, on that thread, before
    // the probe looks at what it was given.
    mutable std::function<void()> whenAsked;
    int possibleAction = 0;
    DropIdList dragIds;
};

void InstallProbeFactory();

// Declares one: Probe("text", Feq(1), At(...), Use(...), Probe(...)).
decl::Node Probe(const auto&... parts)
{
    InstallProbeFactory();
    return decl::Ole(parts...);
}

inline ProbeControl& ProbeOf(const Opened& window, int feq)
{
    return dynamic_cast<ProbeControl&>(*GetControlByEquate(window.get(), feq));
}

inline void DestroyField(field& doomed)
{
    doomed.parentList->RemoveChild(&doomed);
    delete &doomed;
}
