// How a SPIN steps its value, finds the item that the field holds, and checks a typed value.
#include "controls/spin/spin_control.h"

#include <morvane/collation.h>
#include <morvane/dynstr.h>
#include <morvane/events.h>
#include <morvane/type_codes.h>
#include <morvane/use_binding.h>

#include <string>

namespace {

// Without trailing blanks, and upper-cased for a field that shows capitals.
std::string ComparableText(const Ufo* value, bool upper)
{
    DynStr text;
    UseDesc::GetFormatted(value, text, nullptr);
    std::string result = text.c_str();
    if (upper && !result.empty())
        CharUpperBuffA(result.data(), result.size());
    return result;
}

} // namespace

void SpinControl::usechanged()
{
    EntryControl::usechanged();
    ValueStored();
}

void SpinControl::checkqueuechanged()
{
    if (contents)
        contents->Changed();
}

const Ufo* SpinControl::Item(int index)
{
    contents->SetRecord(index);
    return contents->GetField(0);
}

void SpinControl::ValueStored()
{
    if (!creating && contents)
        current = FindIndex(0);
}

int SpinControl::ValidateValue()
{
    if (!use)
        return Reject::None;
    if (!contents) {
        const double number = use->binding().Real();
        if (number < rangeLow)
            return Reject::RangeLow;
        return number > rangeHigh ? Reject::RangeHigh : Reject::None;
    }
    const Ufo* held = use->Value();
    const int count = contents->RecordCount();
    for (int index = 0; index < count; ++index) {
        if (const Ufo* item = Item(index); item && held->Distincts(*item) == 0)
            return Reject::None;
    }
    return use->binding().IsNull() ? Reject::None : Reject::Range;
}

void SpinControl::ButtonPressed(bool up, int count)
{
    const Updating updating{*this};
    SetFocus(hwnd);
    Step(up ? VK_UP : VK_DOWN, count);
}

void SpinControl::CommitTyped()
{
    if (IsModified() && ParseText() == Reject::None) {
        state.valueShown = true;
        StoreValue();
    }
}

bool SpinControl::StepRange(int key, int count)
{
    const double old = use->binding().Real();
    double next = key == VK_UP ? old + step * count : old - step * count;
    // The high bound first, so that a range whose low bound lies above its high one ends at the low one.
    if (next > rangeHigh)
        next = rangeHigh;
    if (next < rangeLow)
        next = rangeLow;
    if (next == old)
        return false;
    use->binding().SetReal(next);
    return true;
}

bool SpinControl::StepList(int key, int count, bool typed)
{
    int d = key == VK_DOWN ? count : -count;
    if (ArrowsHorizontal())
        d = -d;
    const int items = contents->RecordCount();
    if (items == 0)
        return false;
    int old = current;
    if (typed) {
        current = FindIndex(d);
        old = -1;
    } else {
        current += d;
    }
    current = std::clamp(current, 0, items - 1);
    if (current == old)
        return false;
    const Ufo* item = Item(current);
    if (!item)
        return false;
    use->binding().Assign(item);
    return true;
}

void SpinControl::Step(int key, int count)
{
    if (!use || key == 0 || count <= 0)
        return;
    const bool typed = state.modified;
    state.accepting = true;
    CommitTyped();

    const Updating updating{*this};
    const bool changed = contents ? StepList(key, count, typed) : StepRange(key, count);
    if (!changed) {
        SelectAll(true);
        return;
    }
    selection = {};
    use->UpdateCopy();
    usechanged();
    state.modified = true;
    SelectAll(true);
    PostEvent(Event::NewSelection, false);
}

int SpinControl::FindIndex(int d)
{
    if (!contents)
        return -1;
    const int items = contents->RecordCount();
    const int kind = use ? use->Value()->BaseType() : TypeCode::String;
    const Ufo* held = value.get();
    if (use) {
        rejectCode = ParseText();
        if (rejectCode != Reject::None)
            return current;
        if (static_cast<unsigned>(current) < static_cast<unsigned>(items)) {
            if (const Ufo* item = Item(current); item && held->Distincts(*item) == 0)
                return current + d;
        }
    }

    if (kind == TypeCode::String) {
        const bool upper = HasOption(EditOption::Upr) || HasOption(EditOption::Cap);
        const std::string wanted = ComparableText(held, upper);
        int prefixMatch = -1;
        for (int index = 0; index < items; ++index) {
            const std::string text = ComparableText(Item(index), upper);
            if (text.size() < wanted.size())
                continue;
            if (Mor$comparestr(text.data(), wanted.size(), wanted.data(), wanted.size()) != 0)
                continue;
            if (text.size() == wanted.size())
                return index + d;
            if (prefixMatch < 0)
                prefixMatch = index;
        }
        return prefixMatch < 0 ? 0 : prefixMatch;
    }

    int candidate = -1;
    UfoPtr kept;
    for (int index = 0; index < items; ++index) {
        const Ufo* item = Item(index);
        if (!item)
            continue;
        const int order = held->Distincts(*item);
        if (order == 0)
            return index + d;
        if (order < 0 && d != 0 && (!kept || item->Distincts(*kept) < 0)) {
            candidate = index;
            kept.reset(item->Clone(CloneCopy));
        }
    }
    return candidate < 0 ? 0 : candidate;
}
