// A STRING of a report that shows a running total of its USE variable: a sum, an average, the largest or smallest
// value, a count, or the page number.
#pragma once

#include "controls/strings/string_control.h"

#include <morvane/ufo_values.h>
#include <morvane/use_binding.h>

#include <memory>
#include <vector>

class report;
class reportcontainer;
class reportbreak;

class SmartStringControl final : public StrStringControl {
public:
    enum Kind : std::uint8_t { None, Sum, Average, Maximum, Minimum, Count, PageNumber };
    static constexpr std::uint8_t KindMask = 0x0F;
    static constexpr std::uint8_t PageFlag = 0x10;

    // What the engine asks of a total as BREAK levels open and close.
    enum class Level { Tally, Push, RestorePop, Swap, Pop, Refresh };

    SmartStringControl(const Dvarstring* record, FieldCreator& creator);
    SmartStringControl(const SmartStringControl& source, FieldCreator& creator);
    ~SmartStringControl() override;

    control* Clone(FieldCreator& creator) const override;
    const char* TypeKeyword() const override { return "SMARTSTRING"; }
    bool SetProperty(int prop, const char* value) override;
    bool SetIndexProperty(int prop, int index, const char* value) override;
    bool SetVarProperty(int prop, Ufo* value) override;
    bool GetProperty(int prop) const override;
    bool GetIndexProperty(int prop, int index) const override;
    void usechanged() override {}
    bool print(HDC dc, HDC referenceDc, bool& done) override;

    std::uint8_t TotalKind() const { return kind & KindMask; }
    bool IsPageTotal() const { return (kind & PageFlag) != 0 || TotalKind() == PageNumber; }
    bool ListsBand(const property& band) const;
    bool ListsBandOrDefault(const reportcontainer& band) const;
    // A page total's value for modes Tally and Refresh, else null.
    UfoPtr LevelAction(Level mode);
    void Reset(const reportbreak* level);
    void PageReset(int page);
    void Clear();
    // Null tallies the USE variable's present value.
    void TallyValue(const Ufo* value);
    bool PrintValue(HDC dc, const char* picture);

private:
    struct SavedTotal {
        ValueUfo accumulator;
        ValueUfo totalValue;
        unsigned count;
    };
    // The bands that the total tallies, by equate, and the states saved as BREAK levels open.
    struct TallyList {
        std::vector<int> bands;
        std::vector<std::unique_ptr<SavedTotal>> levels;
    };

    report* Owner() const;
    void Link(bool on);
    void Store();
    void SetKind(int number, bool on);
    std::string ValueText(const char* picture) const;

    TallyList tallies;
    std::unique_ptr<UseDesc> totalVariable;
    reportcontainer* container = nullptr;
    property* resetBand = nullptr;
    unsigned count = 0;
    ValueUfo accumulator;
};
