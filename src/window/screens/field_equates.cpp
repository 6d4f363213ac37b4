// The numbers by which a program names the fields of a window or report.
#include "window/screens/window_module.h"

#include <morvane/control.h>
#include <morvane/reportscreen.h>

#include <algorithm>

namespace {

// With childIdBase added, these would be the commands of the system menu.
constexpr int reservedEquates[] = {SC_MINIMIZE - reportscreen::childIdBase, SC_MAXIMIZE - reportscreen::childIdBase,
                                   SC_CLOSE - reportscreen::childIdBase, SC_RESTORE - reportscreen::childIdBase,
                                   SC_CONTEXTHELP - reportscreen::childIdBase};

// The entries must be sorted by ascending number, and a caller holds the table's lock while it
// uses the place found. With entries 3, 7 and 9, asking for 7 or for 4 gives the place of 7, and
// asking for 10 gives the end, so callers test for the end before they read the entry.
auto FirstNotBelow(auto& entries, int equate)
{
    return std::partition_point(entries.begin(), entries.end(),
                                [equate](const auto& entry) { return entry.equate < equate; });
}

// A linked object hides the window's own object of the same number unless `ownOnly` is set.
property* FindInTables(const reportscreen& window, int equate, bool ownOnly)
{
    property* linked = ownOnly ? nullptr : window.linkedTable.Find(equate);
    return linked ? linked : window.fieldTable.Find(equate);
}

} // namespace

void FieldTable::Add(int equate, property* object)
{
    const std::scoped_lock held{lock};
    const auto place = FirstNotBelow(entries, equate);
    // A number stands in the table once: adding it again replaces its object, and a new one goes
    // in at its sorted place, on which the binary search relies.
    if (place != entries.end() && place->equate == equate)
        place->object = object;
    else
        entries.insert(place, {equate, object});
    ++changes;
}

void FieldTable::Remove(int equate, const property* object)
{
    const std::scoped_lock held{lock};
    const auto place = FirstNotBelow(entries, equate);
    // With an object given, the entry goes only while it still names that object, so an object
    // whose number was since added for another does not take out its successor.
    if (place == entries.end() || place->equate != equate || (object && place->object != object))
        return;
    entries.erase(place);
    ++changes;
}

void FieldTable::RemoveObject(const property* object)
{
    const std::scoped_lock held{lock};
    // One object may be listed under several numbers, so the whole table is searched. The count
    // rises by the entries removed and stays as it is when there were none.
    changes += std::erase_if(entries, [object](const Entry& entry) { return entry.object == object; });
}

void FieldTable::Clear()
{
    const std::scoped_lock held{lock};
    entries = {};
    ++changes;
}

property* FieldTable::Find(int equate) const
{
    const std::scoped_lock held{lock};
    return FindHeld(equate);
}

// For a caller that already holds `lock`, as Find does.
property* FieldTable::FindHeld(int equate) const
{
    const auto place = FirstNotBelow(entries, equate);
    return place != entries.end() && place->equate == equate ? place->object : nullptr;
}

std::optional<int> FieldTable::First() const
{
    const std::scoped_lock held{lock};
    return entries.empty() ? std::nullopt : std::optional{entries.front().equate};
}

std::optional<int> FieldTable::After(int equate) const
{
    const std::scoped_lock held{lock};
    auto place = FirstNotBelow(entries, equate);
    // The number asked about need not be in the table: with 3, 7 and 9, both 7 and 8 give 9, and 9
    // gives nothing.
    if (place != entries.end() && place->equate == equate)
        ++place;
    return place == entries.end() ? std::nullopt : std::optional{place->equate};
}

std::optional<int> FieldTable::Before(int equate) const
{
    const std::scoped_lock held{lock};
    const auto place = FirstNotBelow(entries, equate);
    return place == entries.begin() ? std::nullopt : std::optional{std::prev(place)->equate};
}

std::vector<FieldTable::Entry> FieldTable::Snapshot(unsigned& changesSoFar) const
{
    const std::scoped_lock held{lock};
    // Count and copy are taken in one hold of the lock, so a later difference in the count means
    // that the table was changed after this copy.
    changesSoFar = changes;
    return entries;
}

void EquateRange::Include(int equate)
{
    low = std::min(low, equate);
    high = std::max(high, equate);
}

int reportscreen::NextAutoEquate()
{
    return autoEquate++;
}

field* reportscreen::GetFieldData(int equate, bool ownOnly) const
{
    property* object = equate == 0 ? nullptr : FindInTables(*this, equate, ownOnly);
    // A linked object that is no field gives null here, even where the window has a field of its
    // own under that number.
    return object && object->IsField() ? static_cast<field*>(object) : nullptr;
}

void RegisterField(reportscreen* window, property* object)
{
    if (object->feq == 0)
        object->feq = window->NextAutoEquate();
    // Numbers from childIdBase up stay out of the bounds from which NewEquate counts on.
    if (object->feq < reportscreen::childIdBase)
        window->equates.Include(object->feq);
    window->fieldTable.Add(object->feq, object);
}

property* FindFieldByEquate(reportscreen* window, int equate, bool ownOnly)
{
    // Number 0 stands for the window itself, which is why no object is registered under it.
    return equate == 0 ? window : FindInTables(*window, equate, ownOnly);
}

control* GetControlByEquate(const reportscreen* window, int equate, bool ownOnly)
{
    return AsControl(window->GetFieldData(equate, ownOnly));
}

RankedLock& FieldNumbersLock()
{
    // DESTROY holds it across waits for other threads that let the program's thread lock go and take it back.
    static RankedLock fieldNumbers{LockRank::FieldNumbers, "field numbers", WaitersThreadLock::LetGo};
    return fieldNumbers;
}

int NewEquate(reportscreen* window, ObjectType type, bool negative)
{
    const Locked held{FieldNumbersLock()};

    const bool downwards = negative || (window->IsFrame() && (type == ObjectType::Menu || type == ObjectType::Item));
    int& bound = downwards ? window->equates.low : window->equates.high;
    // A bound still at its default starts from 0, so the first number tried is 1, or -1 downwards.
    if (bound == (downwards ? EquateRange{}.low : EquateRange{}.high))
        bound = 0;
    // `bound` refers to the window's own bound, so the number found is also stored: the next call
    // goes on from it even if nothing was registered under it. With a high bound of 5 and 6 taken,
    // the result is 7.
    do
        bound += downwards ? -1 : 1;
    while (bound == 0 || window->fieldTable.Find(bound) || std::ranges::count(reservedEquates, bound) != 0);
    return bound;
}

void LinkEquate(reportscreen* window, int equate, property* object)
{
    window->linkedTable.Add(equate, object);
}

void UnlinkEquate(reportscreen* window, int equate)
{
    window->linkedTable.Remove(equate);
}

int FirstField(const reportscreen* window)
{
    return window->fieldRange.IsEmpty() ? 0 : window->fieldRange.low;
}

int LastField(const reportscreen* window)
{
    return window->fieldRange.IsEmpty() ? 0 : window->fieldRange.high;
}

int LowestEquate(const reportscreen* window)
{
    return window->equates.low;
}

int HighestEquate(const reportscreen* window)
{
    // Unlike LastField, this also counts numbers that NewEquate gave out.
    return window->equates.high;
}

void WidenFieldRange(reportscreen* window, int equate)
{
    window->fieldRange.Include(equate);
}

void ShrinkFieldRange(reportscreen* window, int equate)
{
    EquateRange& range = window->fieldRange;
    // Only a number at an end of the range changes it, and its neighbour in the table takes its
    // place, whether or not the number itself has been removed yet.
    if (equate == range.low)
        range.low = window->fieldTable.After(equate).value_or(INT32_MAX);
    else if (equate == range.high)
        range.high = window->fieldTable.Before(equate).value_or(INT32_MIN);
    // When the range held a single number, only `low` has moved, past `high`. Both ends are reset,
    // or the old `high` would remain when the range is widened again.
    if (range.IsEmpty())
        range = {};
}
