// ELLIPSE, BOX and PANEL: how they are made, their properties and their painting.
#include "controls/graphics/shape_controls.h"

#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"

#include <morvane/background_brush.h>
#include <morvane/field_creator.h>

#include <cstdlib>

namespace {

const ControlRegistration ellipseRegistration{ObjectType::Ellipse, MakeFromRecord<EllipseControl, Dshape>};
const ControlRegistration boxRegistration{ObjectType::Box, MakeFromRecord<BoxControl, Dshape>};
const ControlRegistration panelRegistration{ObjectType::Panel, MakeFromRecord<PanelControl, Dpanel>};

// The width of the ellipse that ROUND gives a BOX's corners.
int DialogBaseWidth()
{
    return LOWORD(GetDialogBaseUnits());
}

bool Meets(const RECT& area, const RECT* clip)
{
    RECT common;
    return !clip || IntersectRect(&common, &area, clip);
}

} // namespace

// ---- ELLIPSE ----

EllipseControl::EllipseControl(const Dshape* record, FieldCreator& creator) : ColorGraphicControl{record, creator, true}
{
    if (record)
        extend = ExtendText(record->extend.get());
    if (const ColourBlock* block = creator.parts.colours) {
        fill = block->colours[1];
        AddToPalette(fill);
    }
}

EllipseControl::EllipseControl(const EllipseControl& source, FieldCreator& creator)
    : ColorGraphicControl{source, creator}, extend{source.extend}, fill{source.fill}, gradientTo{source.gradientTo},
      gradientType{source.gradientType}
{
    AddToPalette(fill);
    AddToPalette(gradientTo);
}

control* EllipseControl::Clone(FieldCreator& creator) const
{
    return new EllipseControl{*this, creator};
}

bool EllipseControl::SetProperty(int prop, const char* value)
{
    const ColourValue number = PropertyNumber(value);
    switch (prop) {
    case Prop::Fill:
    case Prop::GradientToColor: {
        ColourValue& stored = prop == Prop::Fill ? fill : gradientTo;
        if (stored != number) {
            stored = number;
            AddToPalette(number);
            // The outline of a shape without colours depends on the fill.
            FreePen();
            redraw();
        }
        return true;
    }
    case Prop::GradientType:
        if (gradientType != number) {
            gradientType = number;
            redraw();
        }
        return true;
    case Prop::Extend: extend = ExtendText(value ? value : ""); return true;
    default: return ColorGraphicControl::SetProperty(prop, value);
    }
}

bool EllipseControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::Fill: return AnswerLong(fill);
    case Prop::GradientToColor: return AnswerLong(gradientTo);
    case Prop::GradientType: return AnswerLong(gradientType);
    case Prop::Extend: return extend && AnswerText(*extend);
    default: return ColorGraphicControl::GetProperty(prop);
    }
}

void EllipseControl::mappalette()
{
    AddToPalette(fill);
    AddToPalette(gradientTo);
    ColorGraphicControl::mappalette();
}

bool EllipseControl::WantsGradient() const
{
    return fill != NoColour && gradientTo != NoColour && fill != gradientTo && gradientType != 0;
}

void EllipseControl::drawgraphic(HDC dc, const RECT* area)
{
    const RECT drawn = DrawRect();
    if (!Meets(drawn, area))
        return;
    PrintTextComment(dc);
    if (!PaintSimple(dc, drawn))
        PaintGradient(dc, drawn);
    PrintComment(dc);
}

bool EllipseControl::PaintSimple(HDC dc, const RECT& area)
{
    if (WantsGradient())
        return false;
    const ColourValue brushColour = fill != NoColour ? fill : gradientTo;
    const Owned<HBRUSH> made{brushColour == NoColour ? nullptr : CreateSolidBrush(ResolveColour(brushColour))};
    const HBRUSH brush = made ? made.get() : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    const Selected withPen{dc, GetPen()};
    const Selected withBrush{dc, brush};
    DrawShape(dc, area);
    return true;
}

void EllipseControl::PaintGradient(HDC dc, const RECT& area)
{
    const Owned<HRGN> region{CreateEllipticRgnIndirect(&area)};
    if (region)
        FillRegion(dc, area, region.get());
}

void EllipseControl::DrawShape(HDC dc, const RECT& area)
{
    Ellipse(dc, area.left, area.top, area.right, area.bottom);
}

void EllipseControl::FillRegion(HDC dc, const RECT& area, HRGN region)
{
    const BackgroundBrush holder{fill, gradientTo, gradientType};
    if (holder.Kind() != BackgroundKind::None) {
        const SavedDC saved{dc};
        POINT origin{};
        GetViewportOrgEx(dc, &origin);
        // A clip region is in device coordinates, the region in logical ones.
        Owned<HRGN> shifted;
        if (origin.x != 0 || origin.y != 0) {
            shifted.reset(CreateRectRgn(0, 0, 0, 0));
            CombineRgn(shifted.get(), region, nullptr, RGN_COPY);
            OffsetRgn(shifted.get(), origin.x, origin.y);
        }
        ExtSelectClipRgn(dc, shifted ? shifted.get() : region, RGN_AND);
        holder.Fill(dc, &area);
    }
    if (const ColourValue outline = PenColour(); outline != NoColour) {
        const SharedBrush brush{outline};
        FrameRgn(dc, region, *brush.get(), PenWidth(), PenWidth());
    }
}

// ---- BOX ----

BoxControl::BoxControl(const Dshape* record, FieldCreator& creator) : EllipseControl{record, creator}
{
    rounding = HasFlag(Attr::Round) ? DialogBaseWidth() : 0;
}

BoxControl::BoxControl(const BoxControl& source, FieldCreator& creator)
    : EllipseControl{source, creator}, rounding{source.rounding}
{
}

control* BoxControl::Clone(FieldCreator& creator) const
{
    return new BoxControl{*this, creator};
}

bool BoxControl::SetProperty(int prop, const char* value)
{
    if (prop != Prop::Round)
        return EllipseControl::SetProperty(prop, value);
    const int given = value ? std::atoi(value) : 0;
    const int wanted = given == 0 ? 0 : std::max(given, DialogBaseWidth());
    if (wanted != rounding) {
        rounding = wanted;
        redraw();
    }
    return true;
}

bool BoxControl::GetProperty(int prop) const
{
    return prop == Prop::Round ? AnswerLong(rounding) : EllipseControl::GetProperty(prop);
}

void BoxControl::PaintGradient(HDC dc, const RECT& area)
{
    const Owned<HRGN> region{rounding
                                 ? CreateRoundRectRgn(area.left, area.top, area.right, area.bottom, rounding, rounding)
                                 : CreateRectRgnIndirect(&area)};
    if (region)
        FillRegion(dc, area, region.get());
}

void BoxControl::DrawShape(HDC dc, const RECT& area)
{
    RoundRect(dc, area.left, area.top, area.right, area.bottom, rounding, rounding);
}

// ---- PANEL ----

PanelControl::PanelControl(const Dpanel* record, FieldCreator& creator) : EllipseControl{record, creator}
{
    bevel.Load(record ? &record->bevel : nullptr);
}

PanelControl::PanelControl(const PanelControl& source, FieldCreator& creator)
    : EllipseControl{source, creator}, bevel{source.bevel}
{
}

control* PanelControl::Clone(FieldCreator& creator) const
{
    return new PanelControl{*this, creator};
}

bool PanelControl::SetProperty(int prop, const char* value)
{
    if (!bevel.SetProperty(prop, value))
        return EllipseControl::SetProperty(prop, value);
    redraw();
    return true;
}

bool PanelControl::GetProperty(int prop) const
{
    return bevel.GetProperty(prop) || EllipseControl::GetProperty(prop);
}

void PanelControl::drawgraphic(HDC dc, const RECT* area)
{
    RECT drawn = DrawRect();
    if (!Meets(drawn, area))
        return;
    const SavedDC saved{dc};
    const BackgroundBrush holder{fill, gradientTo, gradientType};
    // Without any bevel a panel still shows one raised ring outside and one inside.
    const bool plain = bevel.IsEmpty();
    const std::uint32_t style = plain ? 0 : ConvertBevelStyle(bevel.style);
    const int outer = plain ? 1 : bevel.outer;
    const int inner = plain ? 1 : bevel.inner;
    // Without a fill the face has the system's 3-D colour, as the rings have.
    const BackgroundBrush systemFace{SystemColour(COLOR_BTNFACE)};
    const bool hasFace = holder.Kind() != BackgroundKind::None;
    PaintBevelFrameWithFace(dc, style, fill, hasFace ? &holder : &systemFace, inner, outer, drawn);
}
