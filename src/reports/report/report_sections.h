// The bands of a report (FORM, page HEADER and FOOTER, DETAIL, and a BREAK's HEADER and FOOTER) and its BREAKs.
#pragma once

#include "foundation/support/owned.h"

#include <morvane/brushes.h>
#include <morvane/child_list.h>
#include <morvane/field_creator.h>
#include <morvane/font_holder.h>
#include <morvane/graphic_object.h>
#include <morvane/property.h>
#include <morvane/ufo.h>
#include <morvane/use_binding.h>

#include <windows.h>

#include <memory>
#include <vector>

class SmartStringControl;
class report;
class reportbreak;
class reportcontainer;

// A page total's value, captured when its band was printed.
struct PendingTally {
    UfoPtr value;
    SmartStringControl* total = nullptr;
};
using PendingTallies = std::vector<PendingTally>;
PendingTallies CopyTallies(const PendingTallies& source);

using Metafile = Owned<HMETAFILE>;
// A finished drawing that several bands hold at once, as each holds the page header and footer it was printed with.
using SharedMetafile = std::shared_ptr<const Metafile>;
// Null for no drawing.
SharedMetafile Shared(Metafile metafile);

// The controls of a band; what they print reports to the band.
class SectionChildList final : public OrderedChildList {
public:
    explicit SectionChildList(reportcontainer& holder) : holder{holder} {}

    property* ParentObject() override;
    BrushDescriptor* InheritedColour(int kind, bool useDefault, BrushDescriptor* fallback) override;
    FontInterface* DrawContext() override;
    HWND ClientHwnd() override;
    void GrowExtent(int x, int y) override;
    void AddSpan(int top, int bottom, bool kept) override;

private:
    reportcontainer& holder;
};

class reportcontainer : public property {
public:
    // Band flags.
    static constexpr std::uint32_t Alone = 0x1;
    static constexpr std::uint32_t Absolute = 0x2;
    static constexpr std::uint32_t Together = 0x4;

    reportcontainer(report& owner, FieldCreator& creator);
    ~reportcontainer() override;

    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    // The band's children answer first, so that {PROP:Child, n} names the band's n-th control.
    bool GetIndexProperty(int prop, int index) const override;
    void SetPosition(int x, int y, int width, int height) override;
    void GetPosition(int& x, int& y, int& width, int& height) const override;
    FontHolder* GetFontHolder() override { return &font; }
    GraphicObject* getmetatarget() override { return &drawing; }

    virtual void Init(const Dsection* record, FieldCreator& creator);
    // Whether a total without a tally list counts when `band` prints; a plain container always does.
    virtual bool TalliesFor(const reportcontainer& band) const;
    virtual reportbreak* EnclosingBreak() const { return nullptr; }

    // The band rendered into a new metafile, null when empty; width and height come out in device pixels.
    Metafile RenderSection(int& width, int& height, GraphicObject* extra);
    // The headers and trailers of its LISTs; answers their height.
    int RenderListHeaders(Metafile& header, Metafile& trailer);
    bool RightToLeft() const;

    void GetRect(RECT& out) const { out = rect; }
    POINT GetExtent() const { return extent; }
    void SetExtent(POINT point) { extent = point; }
    void GrowExtent(int x, int y);

    report& owner;
    SectionChildList children{*this};
    ReadingOrder layout = ReadingOrder::Inherited;
    FontHolder font;
    ColourTriple colours;
    RECT rect{};
    int minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
    GraphicObject drawing;
    POINT extent{};
};

class reportsection final : public reportcontainer {
public:
    reportsection(report& owner, FieldCreator& creator, reportbreak* enclosing);

    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    void Init(const Dsection* record, FieldCreator& creator) override;
    bool TalliesFor(const reportcontainer& band) const override;
    reportbreak* EnclosingBreak() const override { return enclosing; }

    reportbreak* enclosing;
    int withPrior = 0, withNext = 0, pageBefore = 0, pageAfter = 0;
};

class reportbreak final : public property {
public:
    reportbreak(report& owner, FieldCreator& creator, reportbreak* enclosing);
    ~reportbreak() override;

    bool SetProperty(int prop, const char* value) override;
    bool SetVarProperty(int prop, Ufo* value) override;
    bool GetProperty(int prop) const override;

    void Init(const Dbreak* record, FieldCreator& creator);
    void AddChildFromRecord(const Dcontrolfield* record, FieldCreator& creator);
    // A HEADER, FOOTER, DETAIL or nested BREAK of this one, as report::AddPart makes the report's own.
    bool AddPart(ObjectType partType, const Dcontrolfield* record, FieldCreator& inner);
    // Whether the variable has changed since the last test; the first test only records it.
    bool HasChanged();
    // Whether this is `inner` or encloses it.
    bool Encloses(const reportbreak* inner) const;

    report& owner;
    PendingTallies pendingTallies;
    reportsection* header = nullptr;
    reportsection* footer = nullptr;
    Metafile footerMetafile;
    int footerHeight = 0;
    int footerWidth = 0;
    std::unique_ptr<UseDesc> variable;
    bool strictTest = false;
    reportbreak* enclosing;
};
