// REGION: an area of a window that reports the mouse, may carry drag ids, and may draw a frame, a fill or a bevel.
#pragma once

#include "controls/common/borders.h"

#include <morvane/control.h>
#include <morvane/drop_target.h>

class RegionControl final : public control {
public:
    RegionControl(const Dregion* record, FieldCreator& creator);
    RegionControl(const RegionControl& source, FieldCreator& creator);

    control* Clone(FieldCreator& creator) const override;
    const char* TypeKeyword() const override { return "REGION"; }
    bool SetProperty(int prop, const char* value) override;
    bool SetIndexProperty(int prop, int index, const char* value) override;
    bool GetProperty(int prop) const override;
    bool GetIndexProperty(int prop, int index) const override;
    void postcreate(const control& source, FieldCreator& creator) override;
    // Its area is never clipped out of the window's painting.
    void cliptocontrol(ClipInfo&) override {}
    void WindowProc(WINMSG& event) override;
    bool drawtransparent() const override { return true; }
    bool Paint(HDC dc, const RECT* area, unsigned paintFlags) override;
    // Only while it has something to draw, or a change of its look is still to be shown.
    bool displayed() const override;

    bool MouseDown(const InputData& input) override;
    bool MouseUp(const InputData& input) override;
    bool MouseMove(const InputData& input) override;
    bool MouseDblClick(const InputData& input) override;
    DropIdList* DragHost() override;
    void Dragging(POINT point) override;
    bool HasHotState() const override { return HasFlag(Attr::Imm); }

    DropIdList dragIds;
    BevelRecord bevel;
    ColourValue colour = NoColour;
    ColourValue fill = NoColour;
    bool repaintPending = false;

private:
    bool HasContent() const { return !bevel.IsEmpty() || fill != NoColour || colour != NoColour; }
    void Changed();
};
