#include "images/fonts/font_cache.h"

#include "foundation/support/owned.h"
#include "images/fonts/font_device.h"

#include "foundation/os/text_layout_lock.h"
#include "foundation/os/uniscribe_api.h"
#include "foundation/process/close_down.h"
#include "foundation/process/library_init.h"

#include <morvane/synchro.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <tuple>

namespace {

auto KeyOf(const FontDescription& font)
{
    return std::tuple{font.height, font.style, font.angle, font.charSet, font.width, std::string_view{font.face}};
}

struct DescriptionOrder {
    bool operator()(const FontDescription& a, const FontDescription& b) const { return KeyOf(a) < KeyOf(b); }
};

class FontCache {
public:
    FontCache()
    {
        for (const int id :
             {SYSTEM_FONT, SYSTEM_FIXED_FONT, OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, DEFAULT_GUI_FONT})
            AddStockFont(static_cast<HFONT>(GetStockObject(id)));
    }

    // Each change of the map and the counts is a stretch that no stop cuts (held over them alone, the lock waits for
    // no other thread but one in such a stretch): stopped inside, the thread would leave the lock held for ever.
    FontRecord* Acquire(const FontDescription& description)
    {
        const StopProofStretch unstopped;
        const WriteGuard guard{Lock()};
        FontRecord& record = records.try_emplace(description, description).first->second;
        ++record.uses;
        return &record;
    }

    void AddUse(FontRecord& record)
    {
        const StopProofStretch unstopped;
        const WriteGuard guard{Lock()};
        ++record.uses;
    }

    // The record leaves the map under the lock and goes once the lock is let go (it is declared before the guard):
    // its end frees its layout under the text layout lock and deletes its font, and no thread that makes or shares a
    // font waits behind that. A thread that asks for the description meanwhile gets a new record.
    void Release(FontRecord& record)
    {
        decltype(records)::node_type gone;
        const StopProofStretch unstopped;
        const WriteGuard guard{Lock()};
        if (--record.uses == 0)
            gone = records.extract(records.find(record.description));
    }

private:
    // Passed by once the process's end has killed the other threads, one of which may have died holding it.
    ISynchro* Lock() { return OtherThreadsKilled() ? nullptr : &lock; }

    void AddStockFont(HFONT font)
    {
        const std::optional description = DescriptionOf(font);
        if (!description || records.contains(*description))
            return;
        FontRecord* record = Acquire(*description);
        record->isStock = true;
        record->handle = font;
    }

    ExclusiveNotRecursiveLock lock;
    std::map<FontDescription, FontRecord, DescriptionOrder> records;
};

// Other static objects hold fonts, so this one is made before them and destroyed after them.
[[gnu::init_priority(200)]] FontCache cache;

// The system keeps what it knows of a font for laying out text in one cache for all the process's threads, found by
// the font's description, freed with the last layout that uses it and made again at the next. An edit window lays out
// its text anew at each change and frees that layout at the end of it, so without a layout that stays, every change
// would make the font's cache again. Each font record that has a handle therefore keeps a layout of a sample line in
// the font, made before any window can have the handle and freed after the last use of the record has gone. This is
// for speed alone: what keeps threads from making, filling and freeing a cache together is the lock that every layout
// runs under (text_layout_lock.h), which also covers fonts that have no record here.
void* LayOutSample(HFONT font)
{
    static constexpr wchar_t Sample[] =
        L"0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz .,:;-+*/()&%$#@";
    constexpr int Length = std::size(Sample) - 1;
    constexpr int Glyphs = 2 * Length + 16;
    constexpr DWORD Options = SSA_GLYPHS | SSA_FALLBACK | SSA_LINK;
    const UniscribeApi* api = UniscribeApi::Load();
    const Owned<HDC> dc{api ? CreateCompatibleDC(nullptr) : nullptr};
    if (!dc)
        return nullptr;
    const Selected selected{dc.get(), font};
    SCRIPT_STRING_ANALYSIS layout = nullptr;
    if (FAILED(api->Analyse(dc.get(), Sample, Length, Glyphs, -1, Options, 0, nullptr, nullptr, nullptr, nullptr,
                            nullptr, &layout)))
        layout = nullptr;
    return layout;
}

// Freed under the text layout lock, as every layout is, through a close-down too: no stop leaves a thread inside the
// lock. Once the process's end has killed the other threads, one may have died there, so the sample stays then.
void DropSample(void* layout)
{
    if (layout && !OtherThreadsKilled())
        UniscribeApi::Load()->Free(&layout);
}

} // namespace

bool operator==(const FontDescription& a, const FontDescription& b)
{
    return KeyOf(a) == KeyOf(b);
}

FontDescription DescriptionOf(const LOGFONTA& font)
{
    constexpr BYTE pitchBits = FIXED_PITCH | VARIABLE_PITCH;
    FontDescription description;
    description.SetFace({font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE)});
    description.height = font.lfHeight;
    description.width = font.lfWidth;
    description.angle = font.lfEscapement;
    description.charSet = font.lfCharSet;
    description.style = (font.lfWeight & FontStyleBit::Weight) | (font.lfItalic ? FontStyleBit::Italic : 0) |
                        (font.lfUnderline ? FontStyleBit::Underline : 0) |
                        (font.lfStrikeOut ? FontStyleBit::Strikeout : 0) |
                        ((font.lfPitchAndFamily & pitchBits) == FIXED_PITCH ? FontStyleBit::FixedPitch : 0);
    return description;
}

std::optional<FontDescription> DescriptionOf(HFONT font)
{
    LOGFONTA logFont{};
    return GetObjectA(font, sizeof logFont, &logFont) ? std::optional{DescriptionOf(logFont)} : std::nullopt;
}

LOGFONTA LogFontOf(const FontDescription& description)
{
    LOGFONTA font{};
    font.lfHeight = description.height;
    font.lfWidth = description.width;
    font.lfEscapement = font.lfOrientation = description.angle;
    font.lfWeight = description.style & FontStyleBit::Weight;
    font.lfItalic = (description.style & FontStyleBit::Italic) != 0;
    font.lfUnderline = (description.style & FontStyleBit::Underline) != 0;
    font.lfStrikeOut = (description.style & FontStyleBit::Strikeout) != 0;
    font.lfCharSet = description.charSet;
    font.lfPitchAndFamily = description.style & FontStyleBit::FixedPitch ? FIXED_PITCH : DEFAULT_PITCH;
    std::strcpy(font.lfFaceName, description.face);
    return font;
}

// The font goes with the record, except at the process's end (the cache is a static object): the other threads have
// then been killed wherever they were, one of them perhaps inside the system's drawing code holding its lock of the
// objects, which the delete would wait for with no end. The process's fonts go with it.
FontRecord::~FontRecord()
{
    DropSample(heldLayout.exchange(nullptr));
    if (handle && !isStock) {
        FontDevice::ForgetFont(handle);
        if (!ProcessIsEnding())
            Discard(handle.load());
    }
    DropAssociated();
}

void FontRecord::AdoptHandle(HFONT font)
{
    // The sample is laid out before any window can be given the font.
    void* layout = LayOutSample(font);
    HFONT none = nullptr;
    if (handle.compare_exchange_strong(none, font)) {
        heldLayout = layout;
        return;
    }
    DropSample(layout);
    Discard(font);
}

void FontRecord::KeepStockSample()
{
    if (!isStock || heldLayout)
        return;
    void* none = nullptr;
    if (void* layout = LayOutSample(handle); !heldLayout.compare_exchange_strong(none, layout))
        DropSample(layout);
}

void FontRecord::DropAssociated()
{
    std::free(reinterpret_cast<void*>(associated.exchange(0)));
}

SharedFont::SharedFont(const FontDescription& description) : record{cache.Acquire(description)} {}

SharedFont::SharedFont(const SharedFont& other) : record{other.record}
{
    if (record)
        cache.AddUse(*record);
}

SharedFont::~SharedFont()
{
    if (record)
        cache.Release(*record);
}
