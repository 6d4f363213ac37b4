// What all input pictures share: the long date and time forms in which typed text is also read, and the lists of the
// names that dates and times show. One spin word guards their preparation; its value tells whether it has run.
#include "controls/input_pictures/input_picture.h"

#include "foundation/collation/intl_tables.h"

#include <morvane/international.h>
#include <morvane/synchro.h>

#include <array>
#include <initializer_list>
#include <span>

namespace {

constexpr int MonthCount = 12;

// The empty entry 0, the names and the closing null.
using MonthList = std::array<NameEntry, MonthCount + 2>;
using AmPmList = std::array<NameEntry, 4>;

constexpr long NotPrepared = 0;
constexpr long Prepared = 1;

SpinWord sharedWord = NotPrepared;
// What the change counters of the international settings said when the lists were last made.
unsigned monthNamesSeen = 0;
unsigned amPmSeen = 0;

MonthList shortMonths{};
MonthList longMonths{};
AmPmList amPm{};

constexpr const char* SharedTexts[] = {"D19", "D20", "T6"};

// Made on first use, so that no order of start-up can find them unmade.
std::array<InputPicture, std::size(SharedTexts)>& SharedPictures()
{
    static std::array<InputPicture, std::size(SharedTexts)> pictures;
    return pictures;
}

void Fill(std::span<NameEntry> list, std::initializer_list<const char*> names)
{
    std::size_t at = 0;
    list[at++].store("", std::memory_order_release);
    for (const char* name : names)
        list[at++].store(name, std::memory_order_release);
    list[at].store(nullptr, std::memory_order_release);
}

template <std::size_t Length>
void FillMonths(MonthList& list, const char (&names)[MonthCount][Length])
{
    list[0].store("", std::memory_order_release);
    for (int month = 0; month < MonthCount; ++month)
        list[month + 1].store(names[month], std::memory_order_release);
    list[MonthCount + 1].store(nullptr, std::memory_order_release);
}

} // namespace

const NameEntry* SharedNames(PictureKind kind, bool longNames)
{
    if (kind == PictureKind::Time)
        return amPm.data();
    return longNames ? longMonths.data() : shortMonths.data();
}

void InputPicture::PrepareShared()
{
    SpinGuard guard{sharedWord};
    const bool first = guard.value == NotPrepared;
    if (const unsigned changes = IntlMonthNameChanges(); first || changes != monthNamesSeen) {
        FillMonths(shortMonths, intlTables.months.shortNames);
        FillMonths(longMonths, intlTables.months.longNames);
        monthNamesSeen = changes;
    }
    if (const unsigned changes = IntlAmPmChanges(); first || changes != amPmSeen) {
        Fill(amPm, {intlTables.am, intlTables.pm});
        amPmSeen = changes;
    }
    if (first) {
        // Parse, unlike Init, does not come back here while the word is held.
        for (std::size_t form = 0; form < std::size(SharedTexts); ++form)
            SharedPictures()[form].Parse(SharedTexts[form]);
        guard.value = Prepared;
    }
}

const PictureLayout& InputPicture::Shared(SharedForm form)
{
    return SharedPictures()[static_cast<std::size_t>(form)].layout();
}
