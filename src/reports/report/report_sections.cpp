// Report bands and BREAKs: built from their records, rendered into band metafiles.
#include "reports/report/report_sections.h"

#include "controls/common/report_flow.h"
#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "foundation/sync/locked.h"
#include "foundation/threads/ranked_lock.h"
#include "images/comments/meta_comments.h"
#include "reports/report/report.h"
#include "reports/report/smart_string.h"
#include "window/drawing/drawing_target.h"
#include "window/screens/report_statements.h"
#include "window/screens/system_look.h"

#include <morvane/control.h>
#include <morvane/properties.h>

#include <algorithm>

namespace {

// Builds the bands and BREAKs of a report from their records and turns a band's drawing and
// controls into a metafile. Init creates a band's children; RenderSection later prints them into a
// recording, and the extent they reach, passed on through SectionChildList, decides the final
// size. A position or height left out of a record counts as zero, but a missing width runs to the
// right edge of the page area. A BREAK creates its sections and nested BREAKs, yet the report owns
// them, and each points back to its enclosing level. Encloses walks those links outward, both for
// tallying and for the level handling of PRINT.
int ScaledOrZero(const reportscreen* window, int units, bool horizontal)
{
    return units == NotGiven ? 0 : horizontal ? ScaleX(window, units) : ScaleY(window, units);
}

MetafileRecording NewMetafileDC(bool rightToLeft)
{
    // A null name keeps the recording in memory. The result is null when it cannot be created, and
    // the callers test for that.
    MetafileRecording dc{CreateMetaFileA(nullptr)};
    if (dc && rightToLeft)
        SetLayout(dc.get(), LAYOUT_RTL);
    return dc;
}

struct CopyWithFill {
    COLORREF colour;
    RECT area;
};

// Copies a metafile into a new one that is first filled with the background colour.
Metafile FillBackground(Metafile source, COLORREF colour, RECT area)
{
    MetafileRecording dc{CreateMetaFileA(nullptr)};
    // Without a second recording the band is still usable, only without its background.
    if (!dc)
        return source;
    {
        const Owned<HBRUSH> brush{CreateSolidBrush(colour)};
        // The background colour is set for the fill alone; restoring the state before the source
        // is played keeps it from leaking into the text recorded there.
        SaveDC(dc.get());
        SetBkColor(dc.get(), colour);
        FillRect(dc.get(), &area, brush.get());
        RestoreDC(dc.get(), -1);
    }
    PlayMetaFile(dc.get(), source.get());
    return Finish(dc);
}

} // namespace

PendingTallies CopyTallies(const PendingTallies& source)
{
    PendingTallies copy;
    // Values are cloned, so the copy can be used up while the source keeps its own. A missing
    // value stays null, and the total is only pointed to.
    for (const PendingTally& tally : source)
        copy.push_back({UfoPtr{tally.value ? tally.value->AClone(1) : nullptr}, tally.total});
    return copy;
}

SharedMetafile Shared(Metafile metafile)
{
    // An empty metafile becomes a null pointer, so testing the pointer is enough to know whether
    // there is a picture.
    return metafile ? std::make_shared<const Metafile>(std::move(metafile)) : nullptr;
}

// ---- The band's child list ----

property* SectionChildList::ParentObject()
{
    return &holder;
}

BrushDescriptor* SectionChildList::InheritedColour(int kind, bool useDefault, BrushDescriptor* fallback)
{
    // The band's own colour wins; the report answers for the kinds the band lacks.
    if (BrushDescriptor* own = holder.colours.Entry(kind))
        return own;
    return holder.owner.ColourEntry(kind, useDefault, fallback);
}

FontInterface* SectionChildList::DrawContext()
{
    return &holder.font;
}

HWND SectionChildList::ClientHwnd()
{
    return holder.owner.hwnd;
}

void SectionChildList::GrowExtent(int x, int y)
{
    holder.GrowExtent(x, y);
}

// Spans are collected on the report, not on the band, so they are shared by the sections it
// renders.
void SectionChildList::AddSpan(int top, int bottom, bool kept)
{
    (kept ? holder.owner.keptSpans : holder.owner.removableSpans).push_back({top, bottom});
}

// ---- Containers ----

reportcontainer::reportcontainer(report& owner, FieldCreator& creator)
    : property{&owner, creator}, owner{owner}, font{&owner.fontHolder}
{
}

reportcontainer::~reportcontainer()
{
    // The children go while the font, colours and extent that their list reaches through holder
    // still exist.
    drawing.Clear();
    children.DestroyChildren();
}

void reportcontainer::Init(const Dsection* record, FieldCreator& creator)
{
    font.Init(owner.fontHolder.font, record ? record->font.get() : nullptr, true);
    colours.LoadCompiled(record ? record->colours.get() : nullptr);
    if (record && RightToLeftAvailable())
        layout = record->layout != ReadingOrder::Inherited ? record->layout : owner.layout;
    const PositionBlock position = record ? record->position : PositionBlock{NotGiven, NotGiven, NotGiven, NotGiven};
    rect.left = ScaledOrZero(&owner, position.x, true);
    rect.top = ScaledOrZero(&owner, position.y, false);
    // Without a width the right edge is that of the page area. With the left at 100 and the area
    // ending at 5000 the band ends at 5000, while a scaled width of 1000 ends it at 1100.
    rect.right =
        position.width == NotGiven ? owner.pageArea.right : rect.left + ScaledOrZero(&owner, position.width, true);
    rect.bottom = rect.top + ScaledOrZero(&owner, position.height, false);
    owner.currentSection = this;
    extent = {};
    flags = record ? record->flags : 0;
    // A band without a record stops here, at the origin, with no height, no flags and no children.
    if (!record)
        return;
    // A copy, so pointing window, parent and origin at this band leaves the caller's creator as it
    // was for the next record.
    FieldCreator inner = creator;
    inner.window = &owner;
    inner.parentList = &children;
    inner.parentHwnd = owner.hwnd;
    inner.origin = {};
    inner.CreateChildren(&children, record->children.get());
}

bool reportcontainer::TalliesFor(const reportcontainer&) const
{
    // A plain container tallies for every band; reportsection narrows this.
    return true;
}

bool reportcontainer::RightToLeft() const
{
    if (layout == ReadingOrder::Inherited)
        return owner.RightToLeft();
    return layout == ReadingOrder::RightToLeft;
}

void reportcontainer::GrowExtent(int x, int y)
{
    // The extent only grows here; RenderSection sets it back to zero before a recording.
    extent.x = std::max<LONG>(extent.x, x);
    extent.y = std::max<LONG>(extent.y, y);
}

bool reportcontainer::SetProperty(int prop, const char* value)
{
    const int number = PropertyNumber(value);
    switch (prop) {
    case Prop::Color:
    case Prop::SelectedColor:
    // The slot is the distance from Prop::Color, so the numbers of these three properties must
    // keep matching the order of the colour slots.
    case Prop::SelectedFillColor: colours.SetColour(prop - Prop::Color, number); return true;
    case Prop::Together: SetFlag(Together, number != 0); return true;
    case Prop::Alone: SetFlag(Alone, number != 0); return true;
    case Prop::Absolute: SetFlag(Absolute, number != 0); return true;
    case Prop::Layout:
        // The order is stored one higher than the property's number and GetProperty takes the one
        // off again: 1 is stored as 2 and reads back as 1. Where right-to-left is not available
        // the value is dropped but counts as handled.
        if (RightToLeftAvailable())
            layout = static_cast<ReadingOrder>(number + 1);
        return true;
    // The limits are kept in scaled units, as RenderSection compares them; a maximum of zero there
    // means no limit.
    case Prop::MinWidth: minWidth = ScaleX(&owner, number); return true;
    case Prop::MaxWidth: maxWidth = ScaleX(&owner, number); return true;
    case Prop::MinHeight: minHeight = ScaleY(&owner, number); return true;
    case Prop::MaxHeight: maxHeight = ScaleY(&owner, number); return true;
    default: return property::SetProperty(prop, value);
    }
}

bool reportcontainer::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::Color:
    case Prop::SelectedColor:
    case Prop::SelectedFillColor: colours.PushProperty(prop); return true;
    case Prop::Together: return AnswerLong(HasFlag(Together));
    case Prop::Alone: return AnswerLong(HasFlag(Alone));
    case Prop::Absolute: return AnswerLong(HasFlag(Absolute));
    case Prop::Layout:
        return layout == ReadingOrder::Inherited ? owner.GetProperty(prop) : AnswerLong(static_cast<int>(layout) - 1);
    case Prop::MinWidth: return AnswerLong(UnscaleX(&owner, minWidth));
    case Prop::MaxWidth: return AnswerLong(UnscaleX(&owner, maxWidth));
    case Prop::MinHeight: return AnswerLong(UnscaleY(&owner, minHeight));
    case Prop::MaxHeight: return AnswerLong(UnscaleY(&owner, maxHeight));
    default: return property::GetProperty(prop);
    }
}

bool reportcontainer::GetIndexProperty(int prop, int index) const
{
    return children.GetChildProperty(prop, static_cast<unsigned>(index)) || property::GetIndexProperty(prop, index);
}

void reportcontainer::SetPosition(int x, int y, int width, int height)
{
    // Moving keeps the size, so a size given in the same call has to be applied afterwards, from
    // the new corner.
    if (x != NotGiven)
        OffsetRect(&rect, ScaleX(&owner, x) - rect.left, 0);
    if (y != NotGiven)
        OffsetRect(&rect, 0, ScaleY(&owner, y) - rect.top);
    if (width != NotGiven)
        rect.right = rect.left + ScaleX(&owner, width);
    if (height != NotGiven)
        rect.bottom = rect.top + ScaleY(&owner, height);
}

void reportcontainer::GetPosition(int& x, int& y, int& width, int& height) const
{
    x = UnscaleX(&owner, rect.left);
    y = UnscaleY(&owner, rect.top);
    width = UnscaleX(&owner, rect.right - rect.left);
    height = UnscaleY(&owner, rect.bottom - rect.top);
}

Metafile reportcontainer::RenderSection(int& width, int& height, GraphicObject* extra)
{
    owner.currentSection = this;
    // Starting again from zero keeps a band whose contents have shrunk from holding on to its
    // earlier size.
    extent = {};
    const COLORREF background = [&] {
        // CLR_INVALID means the band has no background of its own. The report's is used then, and
        // if that is invalid too, nothing is filled.
        const COLORREF own = colours.GetRGB(ColourTriple::Background);
        return own != CLR_INVALID ? own : owner.colours.GetRGB(ColourTriple::Background);
    }();

    Metafile rendered;
    {
        // Recording a band is one at a time in the process. The controls run the program's code, which can raise, and
        // unwinding must still let the lock go; which can send to a window of a thread that waits for the lock, which
        // answers while it waits; and which may let the program's thread lock go and take it back before the band is
        // done, so a thread that waits for the lock lets the thread lock go too.
        const Locked held{BandRecordingLock()};
        Unwound<MetafileRecording> dc{NewMetafileDC(RightToLeft())};
        // Width and height are not set on this way out, so the caller's starting values stand.
        if (!*dc)
            return {};
        // extra is recorded first, so the band's own drawing and then the controls lie on top of
        // it.
        for (GraphicObject* recorder : {extra, &drawing}) {
            if (!recorder || recorder->IsEmpty())
                continue;
            // These locals hide the parameters of the same name. They start from the extent
            // reached so far, and the clamped result can only enlarge it.
            int width = extent.x;
            int height = extent.y;
            DrawTarget::ClampExtent(*recorder, dc->get(), &width, &height);
            GrowExtent(width, height);
        }
        children.PrintChildren(dc->get(), owner.printer.DC());
        rendered = Finish(*dc);
    }
    const int removed = owner.CollapseRanges(rendered);
    // The declared size is a lower bound for the extent. With contents reaching 300, a declared
    // height of 200, the top at 20 and 50 removed, the height is 300 + 20 - 50 = 270; a minimum of
    // 400 would make it 400, a maximum of 250 would make it 250.
    GrowExtent(rect.right - rect.left, rect.bottom - rect.top);
    height = extent.y + rect.top - removed;
    width = extent.x + rect.left;
    height = height < minHeight ? minHeight : maxHeight && height > maxHeight ? maxHeight : height;
    width = width < minWidth ? minWidth : maxWidth && width > maxWidth ? maxWidth : width;
    // The caller still receives the computed sizes here, but no picture.
    if (width <= 0 || height <= 0)
        return {};
    // The fill covers the extent less the removed part; the band's offset and its minimum and
    // maximum do not enter into it.
    if (background != CLR_INVALID)
        return FillBackground(std::move(rendered), background, {0, 0, extent.x, extent.y - removed});
    return rendered;
}

int reportcontainer::RenderListHeaders(Metafile& header, Metafile& trailer)
{
    header.reset();
    trailer.reset();
    // The LISTs print their rows through the program's code, which can raise.
    Unwound<MetafileRecording> headerDC;
    Unwound<MetafileRecording> trailerDC;
    int height = 0;
    for (field* child : children.children()) {
        control* list = child->type == ObjectType::List ? AsControl(child) : nullptr;
        // A child that is not a LIST gives a null list and so null parts, and the test below then
        // stops before it reaches list->visible().
        auto* parts = dynamic_cast<PrintsInParts*>(list);
        if (!parts || !list->visible())
            continue;
        // Both recordings are created at the first visible LIST that prints in parts, so a band
        // without one creates neither and returns 0.
        if (!*headerDC) {
            *headerDC = NewMetafileDC(RightToLeft());
            *trailerDC = NewMetafileDC(RightToLeft());
            if (!*headerDC || !*trailerDC)
                break;
        }
        // The LISTs share the two recordings, so the tallest sets the height. FromSection uses it
        // when it exceeds the height of the band itself.
        height = std::max(height, parts->PrintRows(headerDC->get(), trailerDC->get(), owner.printer.DC()));
    }
    header = Finish(*headerDC);
    trailer = Finish(*trailerDC);
    return height;
}

// ---- Sections ----

reportsection::reportsection(report& owner, FieldCreator& creator, reportbreak* enclosing)
    : reportcontainer{owner, creator}, enclosing{enclosing}
{
}

void reportsection::Init(const Dsection* record, FieldCreator& creator)
{
    reportcontainer::Init(record, creator);
    if (!record)
        return;
    withPrior = record->withPrior;
    withNext = record->withNext;
    pageBefore = record->pageBefore;
    pageAfter = record->pageAfter;
}

bool reportsection::TalliesFor(const reportcontainer& band) const
{
    // A detail tallies only for itself. A header or footer takes the bands of its own BREAK and of
    // those nested in it, but not of a neighbouring one; outside any BREAK it takes every band.
    if (type == ObjectType::Detail)
        return &band == this;
    const reportbreak* own = enclosing;
    const reportbreak* bands = band.EnclosingBreak();
    return own ? own->Encloses(bands) : true;
}

bool reportsection::SetProperty(int prop, const char* value)
{
    const int number = PropertyNumber(value);
    switch (prop) {
    case Prop::WithPrior: withPrior = number; return true;
    case Prop::WithNext: withNext = number; return true;
    case Prop::PageBefore: pageBefore = number; return true;
    case Prop::PageAfter: pageAfter = number; return true;
    default: return reportcontainer::SetProperty(prop, value);
    }
}

bool reportsection::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::WithPrior: return AnswerLong(withPrior);
    case Prop::WithNext: return AnswerLong(withNext);
    case Prop::PageBefore: return AnswerLong(pageBefore);
    case Prop::PageAfter: return AnswerLong(pageAfter);
    default: return reportcontainer::GetProperty(prop);
    }
}

// ---- BREAKs ----

reportbreak::reportbreak(report& owner, FieldCreator& creator, reportbreak* enclosing)
    : property{&owner, creator}, owner{owner}, enclosing{enclosing}
{
}

reportbreak::~reportbreak() = default;

void reportbreak::Init(const Dbreak* record, FieldCreator& creator)
{
    if (!record)
        return;
    // Bit 0 of the flags selects the strict comparison that HasChanged passes on.
    strictTest = (record->flags & 1) != 0;
    variable = UseDesc::Create(&owner, record->variable.get());
    for (const Dcontrolfield* child = record->children.get(); child; child = child->next.get())
        AddChildFromRecord(child, creator);
}

void reportbreak::AddChildFromRecord(const Dcontrolfield* record, FieldCreator& creator)
{
    FieldCreator inner = creator;
    inner.UseRecord(record->type, record);
    AddPart(record->type, record, inner);
}

bool reportbreak::AddPart(ObjectType partType, const Dcontrolfield* record, FieldCreator& inner)
{
    switch (partType) {
    case ObjectType::Header:
    case ObjectType::Footer:
    case ObjectType::Detail: {
        // For a detail the slot is bound to footer but neither tested nor set. A BREAK can
        // therefore hold many details, while a second header or footer is refused.
        reportsection*& slot = partType == ObjectType::Header ? header : footer;
        if (partType != ObjectType::Detail && slot)
            return false;
        auto section = std::make_unique<reportsection>(owner, inner, this);
        RegisterField(&owner, section.get());
        section->Init(static_cast<const Dsection*>(record), inner);
        if (partType != ObjectType::Detail)
            slot = section.get();
        // The report becomes the owner once Init is done; header and footer stay plain pointers to
        // sections held here.
        owner.sections.push_back(std::move(section));
        return true;
    }
    case ObjectType::Break: {
        auto nested = std::make_unique<reportbreak>(owner, inner, this);
        RegisterField(&owner, nested.get());
        // The reference is taken before the move leaves nested null. Since the report stores the
        // BREAK before Init creates its children, an outer BREAK stands ahead of its inner ones in
        // owner.breaks.
        reportbreak& made = *nested;
        owner.breaks.push_back(std::move(nested));
        made.Init(static_cast<const Dbreak*>(record), inner);
        return true;
    }
    default: return false;
    }
}

bool reportbreak::HasChanged()
{
    // A level without a variable never reports a change, so it closes only when PRINT leaves it,
    // when a level around it changes, or when EndPage closes them all.
    return variable && variable->CheckChanged(false, strictTest);
}

bool reportbreak::Encloses(const reportbreak* inner) const
{
    // The walk begins with inner itself, so a level encloses itself, and a null inner gives false.
    for (; inner; inner = inner->enclosing) {
        if (inner == this)
            return true;
    }
    return false;
}

bool reportbreak::SetProperty(int prop, const char* value)
{
    if (prop == Prop::BreakCompareExact) {
        strictTest = PropertyNumber(value) != 0;
        return true;
    }
    return property::SetProperty(prop, value);
}

bool reportbreak::SetVarProperty(int prop, Ufo* value)
{
    if (prop != Prop::BreakVar && prop != Prop::UseAlias)
        return property::SetVarProperty(prop, value);
    // A null value removes the variable, and HasChanged then stays false until another one is set.
    variable = value ? UseDesc::CreateForValue(value, true) : nullptr;
    return true;
}

bool reportbreak::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::BreakCompareExact: return AnswerLong(strictTest);
    case Prop::BreakVar:
    case Prop::UseAlias:
        // Without a variable or a value the answer is null text; otherwise Push supplies the
        // answer.
        if (!variable || !variable->Value())
            return AnswerText(nullptr);
        variable->Push();
        return true;
    default: return property::GetProperty(prop);
    }
}
