// The process's fonts: one record for each distinct description, whether asked for or adapted to a device.
#pragma once

#include <morvane/fonts.h>

#include <atomic>
#include <optional>

bool operator==(const FontDescription& a, const FontDescription& b);

FontDescription DescriptionOf(const LOGFONTA& font);
std::optional<FontDescription> DescriptionOf(HFONT font);
LOGFONTA LogFontOf(const FontDescription& description);

struct FontRecord {
    explicit FontRecord(const FontDescription& description) : description{description} {}
    ~FontRecord();

    // Keeps the font unless another thread was quicker, in which case it is deleted.
    void AdoptHandle(HFONT font);
    // A stock font's record has its handle from the start, before the sample can be laid out; this lays it out once.
    void KeepStockSample();

    // Frees the associated block.
    void DropAssociated();

    const FontDescription description;
    std::atomic<HFONT> handle = nullptr;
    std::atomic<long> associated = 0;

    // The average character width and the height on the display, packed by MAKELONG; 0 until measured.
    std::atomic<LONG> displayMetrics = 0;

    bool isStock = false; // The handle is one of Windows' own.
    int uses = 0;

private:
    // A line laid out in the font, kept while the record has the handle; see LayOutSample.
    std::atomic<void*> heldLayout = nullptr;
};

// One use of a record, or none. The last use takes the record and its font with it.
class SharedFont {
public:
    SharedFont() = default;
    explicit SharedFont(const FontDescription& description);
    SharedFont(const SharedFont& other);
    ~SharedFont();

    SharedFont& operator=(SharedFont other)
    {
        std::swap(record, other.record);
        return *this;
    }

    bool operator==(const SharedFont&) const = default;
    FontRecord* operator->() const { return record; }
    explicit operator bool() const { return record != nullptr; }

private:
    FontRecord* record = nullptr;
};
