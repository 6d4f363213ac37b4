// Running totals of a report: tallied as DETAILs print, reset as BREAK levels open and pages start.
#include "reports/report/smart_string.h"

#include "images/comments/meta_comments.h"
#include "reports/report/report.h"

#include <morvane/properties.h>

#include <algorithm>
#include <cstring>

namespace {

// PrintValue and WriteDeferredTotal get a picture of at most this many characters, since print
// passes it through CutPicture first.
constexpr std::size_t longestPicture = 255;
constexpr std::uint32_t ownAlignmentFlag = 0x1000;

const ControlRegistration registration{ObjectType::VariableString, MakeFromRecord<SmartStringControl, Dvarstring>,
                                       ControlRegistration::Scope::ReportsOnly};

// A page total without USE variable reports this.
const ValueUfo& ZeroValue()
{
    // Built on first use and shared by all totals, so LevelAction hands out a clone and never this
    // object itself.
    static const ValueUfo zero{0L};
    return zero;
}

std::string CutPicture(const char* picture)
{
    // A null picture gives an empty string. The length search stops at the limit, so a longer
    // picture is cut there.
    return picture ? std::string{picture, strnlen(picture, longestPicture)} : std::string{};
}

} // namespace

SmartStringControl::SmartStringControl(const Dvarstring* record, FieldCreator& creator)
    : StrStringControl{record, creator, WithoutWindow{}}
{
    CreateLabel(record, creator, record ? record->text.get() : nullptr);
    if (record) {
        if (TotalKind() != None)
            Link(true);
        // The walk ends at the first entry whose band is zero, even if more entries follow it.
        for (const TallyEntry* entry = record->tally.get(); entry && entry->band; entry = entry->next.get())
            tallies.bands.push_back(entry->band);
        totalVariable = UseDesc::Create(window, record->totalVariable.get());
        if (record->resetBand)
            resetBand = FindFieldByEquate(window, record->resetBand, true);
    }
    // Stays null when the list's parent is not a band; ListsBandOrDefault then lets the total
    // count for every band.
    if (ChildList* top = TopList())
        container = dynamic_cast<reportcontainer*>(top->ParentObject());
    // Comes after totalVariable is bound, so the program's variable starts at zero together with
    // the accumulator.
    Clear();
}

// A copy keeps the total's kind, its bands and its variables, and starts its count afresh; it leaves the total
// variable alone, which the source may be counting into. Its reset BREAK is the one of that number in its own report.
SmartStringControl::SmartStringControl(const SmartStringControl& source, FieldCreator& creator)
    : StrStringControl{source, creator}, totalVariable{source.totalVariable ? source.totalVariable->Clone() : nullptr}
{
    tallies.bands = source.tallies.bands;
    if (source.resetBand)
        resetBand = FindFieldByEquate(window, source.resetBand->feq, true);
    if (TotalKind() != None)
        Link(true);
    if (ChildList* top = TopList())
        container = dynamic_cast<reportcontainer*>(top->ParentObject());
}

SmartStringControl::~SmartStringControl()
{
    Link(false);
}

// Into a window, a plain STRING that shows its variable as windows do.
control* SmartStringControl::Clone(FieldCreator& creator) const
{
    if (!creator.window || !creator.window->IsReport())
        return StrStringControl::Clone(creator);
    return new SmartStringControl{*this, creator};
}

report* SmartStringControl::Owner() const
{
    // Null when the window is not a report, which turns Link into a no-op.
    return dynamic_cast<report*>(window);
}

void SmartStringControl::Link(bool on)
{
    if (report* owner = Owner())
        on ? owner->LinkControl(this) : owner->UnlinkControl(this);
}

bool SmartStringControl::ListsBand(const property& band) const
{
    // Bands are matched by equate and not by pointer, so the list that a copy takes over still
    // works with the bands of another report.
    return std::ranges::find(tallies.bands, band.feq) != tallies.bands.end();
}

bool SmartStringControl::ListsBandOrDefault(const reportcontainer& band) const
{
    // An explicit list decides alone: with bands {5}, only the band of equate 5 counts. The
    // container is asked only when the list is empty.
    if (!tallies.bands.empty())
        return ListsBand(band);
    return container ? container->TalliesFor(band) : true;
}

// Touches the running state only. States saved in tallies.levels stay, so a later RestorePop can
// bring back values from before the clear.
void SmartStringControl::Clear()
{
    count = 0;
    accumulator.Assign(0L);
    if (totalVariable && totalVariable->Value())
        totalVariable->binding().SetLong(0);
}

void SmartStringControl::Reset(const reportbreak* level)
{
    // A null level clears every total it is called on. Otherwise only the total whose resetBand is
    // that very BREAK is cleared, and one without a resetBand runs on.
    if (!level || level == resetBand)
        Clear();
}

void SmartStringControl::PageReset(int page)
{
    if (!IsPageTotal())
        return;
    Clear();
    // The page number is set here and nowhere else, as TallyValue skips that kind. On page 3 it
    // becomes 3, while other page totals go back to zero.
    if (TotalKind() == PageNumber) {
        accumulator.Assign(static_cast<long>(page));
        Store();
    }
}

void SmartStringControl::Store()
{
    if (!totalVariable || !totalVariable->Value())
        return;
    // For an average the accumulator holds the plain sum, so a copy is divided and later tallies
    // still add to the undivided sum. After 10 and 20 the accumulator is 30, count is 2 and the
    // variable receives 15.
    if (TotalKind() == Average && count > 0) {
        ValueUfo quotient;
        quotient.Assign(accumulator);
        quotient.Divide(ValueUfo{static_cast<long>(count)});
        totalVariable->binding().Assign(&quotient);
    } else {
        totalVariable->binding().Assign(&accumulator);
    }
}

void SmartStringControl::TallyValue(const Ufo* value)
{
    const std::uint8_t totalKind = TotalKind();
    // A count needs no value, so it goes up even when there is no USE variable. Kinds above
    // PageNumber, which the mask allows up to 15, are tallied the same way.
    if (totalKind == Count || totalKind > PageNumber) {
        ++count;
        accumulator.Assign(static_cast<long>(count));
        return Store();
    }
    if (totalKind == PageNumber)
        return;
    const Ufo* tallied = value ? value : use ? use->Value() : nullptr;
    if (!tallied)
        return;
    // The first value replaces the zero left by Clear instead of being compared with it; otherwise
    // a maximum of -5 and -3 would stay at 0 rather than reach -3. Without a kind, each value
    // simply replaces the last.
    if (++count == 1 || totalKind == None) {
        accumulator.Assign(*tallied);
    } else if (totalKind == Maximum) {
        if (accumulator.Distincts(*tallied) < 0)
            accumulator.Assign(*tallied);
    } else if (totalKind == Minimum) {
        if (accumulator.Distincts(*tallied) > 0)
            accumulator.Assign(*tallied);
    } else {
        // Sum and Average both add here; they differ only when the result is stored or printed.
        accumulator.Add(*tallied);
    }
    Store();
}

UfoPtr SmartStringControl::LevelAction(Level mode)
{
    // A page total keeps no saved levels and tallies nothing here. It hands the caller its own
    // copy of the present USE value, which stays as it was when the variable moves on; TallyValue
    // accepts such a value as its argument.
    if (IsPageTotal()) {
        if (mode != Level::Tally && mode != Level::Refresh)
            return nullptr;
        const Ufo* value = use && use->Value() ? use->Value() : &ZeroValue();
        return UfoPtr{value->AClone(1)};
    }
    // The variable's value is saved beside the accumulator because the two can differ, as with an
    // average's quotient and its sum.
    const auto push = [this] {
        auto saved = std::make_unique<SavedTotal>();
        saved->accumulator.Assign(accumulator);
        if (totalVariable && totalVariable->Value())
            saved->totalValue.Assign(*totalVariable->Value());
        saved->count = count;
        tallies.levels.push_back(std::move(saved));
    };
    const auto pop = [this] {
        if (!tallies.levels.empty())
            tallies.levels.pop_back();
    };
    const auto swap = [this] {
        if (tallies.levels.size() >= 2)
            std::swap(tallies.levels[tallies.levels.size() - 1], tallies.levels[tallies.levels.size() - 2]);
    };
    switch (mode) {
    case Level::Tally: TallyValue(nullptr); break;
    case Level::Push: push(); break;
    case Level::RestorePop:
        if (!tallies.levels.empty()) {
            // This refers into the saved state, so the pop must come after its last use.
            const SavedTotal& top = *tallies.levels.back();
            accumulator.Assign(top.accumulator);
            count = top.count;
            if (totalVariable && totalVariable->Value())
                totalVariable->binding().Assign(&top.totalValue);
            pop();
        }
        break;
    case Level::Swap: swap(); break;
    case Level::Pop: pop(); break;
    // Replaces the top saved state by two: the one after this tally, and above it the one before.
    // With a sum at 10 and a USE value of 5, the running total becomes 15 and the levels end in
    // 15, 10. The next RestorePop goes back to 10, and the one after that to 15 again.
    case Level::Refresh:
        pop();
        push();
        TallyValue(nullptr);
        push();
        swap();
        break;
    }
    return nullptr;
}

std::string SmartStringControl::ValueText(const char* picture) const
{
    switch (TotalKind()) {
    case Sum:
    case Maximum:
    case Minimum:
    case Count:
    case PageNumber: return UseDesc::Formatted(&accumulator, picture);
    case Average: {
        // An average with nothing tallied prints as zero instead of dividing by zero.
        const ValueUfo quotient{count ? accumulator.Real() / count : 0.0};
        return UseDesc::Formatted(&quotient, picture);
    }
    case None: return use && use->Value() ? UseDesc::Formatted(use->Value(), picture) : std::string{};
    default: return {};
    }
}

bool SmartStringControl::PrintValue(HDC dc, const char* picture)
{
    const std::string text = ValueText(picture);
    WriteControlText(dc, TypeKeyword(), text);
    // Only the drawing depends on a device context and a non-empty text; the control text and the
    // marker are written in either case.
    if (dc && !text.empty()) {
        const unsigned align = HasFlag(ownAlignmentFlag) ? 0 : flags & Attr::Justification;
        RECT area{};
        ::GetClientRect(hwnd, &area);
        DrawTextAligned(dc, text.c_str(), area, align, (HasFlag(Attr::Trn) ? 0 : ETO_OPAQUE) | ETO_CLIPPED,
                        CTLCOLOR_STATIC);
    }
    WriteControlMarker(dc, TypeKeyword());
    return !text.empty();
}

bool SmartStringControl::print(HDC dc, HDC, bool& done)
{
    const std::string picture = CutPicture(Picture());
    // A page total hands itself and its picture to WriteDeferredTotal instead of printing a value
    // now, and leaves done as the caller set it.
    if (IsPageTotal()) {
        WriteDeferredTotal(dc, this, picture);
        return true;
    }
    done = true;
    PrintValue(dc, picture.c_str());
    return true;
}

void SmartStringControl::SetKind(int number, bool on)
{
    // Relies on the kind properties being numbered in the order of Kind: Prop::Sum gives 1, the
    // next gives 2 for Average.
    const std::uint8_t wanted = static_cast<std::uint8_t>(number - Prop::Sum + 1);
    if (on) {
        // Only the kind bits are replaced, so PageFlag survives a change of kind.
        kind = static_cast<std::uint8_t>((kind & ~KindMask) | wanted);
        Link(true);
    } else if (TotalKind() == wanted) {
        // Switching off a kind that the total does not have leaves its kind alone, though the
        // count is still cleared below.
        kind &= ~KindMask;
        Link(false);
    }
    Clear();
}

bool SmartStringControl::SetProperty(int prop, const char* value)
{
    const int number = PropertyNumber(value);
    if (prop >= Prop::Sum && prop <= Prop::Sum + KindMask - 1) {
        SetKind(prop, number != 0);
        return true;
    }
    switch (prop) {
    case Prop::Page:
        kind = number ? kind | PageFlag : kind & ~PageFlag;
        // Resetting by page and resetting by BREAK exclude each other: setting either one drops
        // the other.
        if (number)
            resetBand = nullptr;
        return true;
    case Prop::Reset: {
        property* band = FindFieldByEquate(window, number, true);
        // An equate that names anything but a BREAK leaves the total without a reset level.
        resetBand = band && band->type == ObjectType::Break ? band : nullptr;
        if (resetBand)
            kind &= ~PageFlag;
        return true;
    }
    default: return StrStringControl::SetProperty(prop, value);
    }
}

bool SmartStringControl::SetIndexProperty(int prop, int index, const char* value)
{
    if (prop != Prop::Tally)
        return StrStringControl::SetIndexProperty(prop, index, value);
    const int equate = PropertyNumber(value);
    // A nonzero equate is added once and the index is ignored. Zero removes the entry at the
    // zero-based index: bands {4, 7} with index 0 become {7}. An index out of range changes
    // nothing.
    if (equate != 0) {
        if (std::ranges::find(tallies.bands, equate) == tallies.bands.end())
            tallies.bands.push_back(equate);
    } else if (index >= 0 && index < static_cast<int>(tallies.bands.size())) {
        tallies.bands.erase(tallies.bands.begin() + index);
    }
    return true;
}

bool SmartStringControl::SetVarProperty(int prop, Ufo* value)
{
    if (prop < Prop::Sum || prop > Prop::Sum + KindMask - 1)
        return StrStringControl::SetVarProperty(prop, value);
    // Clears while the earlier variable is still bound, so the new one keeps its value until the
    // next Store or Clear. A null value unbinds the variable but keeps the kind.
    SetKind(prop, true);
    totalVariable = value ? UseDesc::CreateForValue(value, true) : nullptr;
    return true;
}

bool SmartStringControl::GetProperty(int prop) const
{
    // Answers 1 for the property of the present kind and 0 for the other kinds.
    if (prop >= Prop::Sum && prop <= Prop::Sum + KindMask - 1)
        return AnswerLong(TotalKind() == prop - Prop::Sum + 1);
    switch (prop) {
    case Prop::Page: return AnswerLong((kind & PageFlag) != 0);
    case Prop::Reset: return AnswerLong(resetBand ? resetBand->feq : 0);
    default: return StrStringControl::GetProperty(prop);
    }
}

bool SmartStringControl::GetIndexProperty(int prop, int index) const
{
    if (prop != Prop::Tally)
        return StrStringControl::GetIndexProperty(prop, index);
    if (index < 0 || index >= static_cast<int>(tallies.bands.size()))
        return AnswerText(nullptr);
    return AnswerLong(tallies.bands[index]);
}
