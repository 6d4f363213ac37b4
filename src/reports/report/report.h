// The REPORT: its bands and BREAKs, its own printer settings and its totals. PRINT renders a band, the page composer
// places it, and each page that the composer plans is drawn through one of the two outputs.
#pragma once

#include "controls/common/report_flow.h"
#include "foundation/errors/unwinding.h"
#include "reports/engine/page_composer.h"
#include "reports/output/band_playback.h"
#include "reports/output/preview_pages.h"
#include "reports/output/printer_pages.h"
#include "reports/printers/report_dialog.h"
#include "reports/report/report_sections.h"

#include <morvane/reportscreen.h>

#include <commdlg.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// What a printed band drew, kept while the composer places its shape.
struct BandRecord {
    PendingTallies pendingTallies{};
    reportcontainer* section = nullptr;
    Metafile band{}, listHeader{}, listTrailer{};
    SharedMetafile pageHeader{}, pageFooter{};
    RECT rect{};
};

// A band on the page being drawn, with the shape that the composer gave it.
struct DrawnBand {
    BandShape shape;
    BandRecord record;
};

class report final : public reportscreen,
                     public ReportFlow,
                     public ReportPrinterDialog,
                     private PageComposer::Sink,
                     private PageDeviceSource,
                     private DeferredTotals {
public:
    // State bits.
    static constexpr std::uint16_t Stopped = 0x1;
    static constexpr std::uint16_t OutputOpen = 0x2;
    static constexpr std::uint16_t JobStarted = 0x4;
    static constexpr std::uint16_t TextPrinter = 0x10;
    static constexpr std::uint16_t PreviewAllPages = 0x20;
    static constexpr std::uint16_t BandComments = 0x40;
    static constexpr std::uint16_t Discarding = 0x80;
    static constexpr std::uint16_t PreviewMode = 0x100;
    static constexpr std::uint16_t AutoWidth = 0x200;
    static constexpr std::uint16_t AutoHeight = 0x400;
    // Flags word: only tally, make no pages.
    static constexpr std::uint32_t HiddenReport = 0x400;

    report();
    ~report() override;

    bool IsReport() const override { return true; }
    bool SetProperty(int prop, const char* value) override;
    bool SetVarProperty(int prop, Ufo* value) override;
    bool SetQueueFieldProperty(int prop, QueueBlock* queue, int fieldNumber) override;
    bool GetProperty(int prop) const override;
    void SetPosition(int x, int y, int width, int height) override;
    void GetPosition(int& x, int& y, int& width, int& height) const override;
    GraphicObject* getmetatarget() override { return &drawing; }
    HDC GetDC() override;
    void ReleaseDC(HDC) override {}

    void Load(reportscreen* newOwner) override;
    void Create(const Dwindow* record) override;
    void Close() override;
    void Print(int band) override;
    void EndPage(bool noFlush) override;

    // ReportFlow, on the section being rendered.
    bool IsTextPrinter() const override { return (state & TextPrinter) != 0; }
    // A band's controls, which CREATE and CLONE add to; a break, or the report itself, holds none of its own.
    ChildList* ControlsOfPart(property& part) override;
    POINT SectionExtent() const override;
    void SetSectionExtent(POINT extent) override;
    void GrowSectionExtent(POINT reached) override;
    void AddGrowthPoint(int start, int designBottom, int growth) override;

    void AddChildFromRecord(const Dcontrolfield* record, FieldCreator& creator);
    // A part of the report's own, from its record (null for one that CREATE makes), with the creator made ready for
    // it; false for a type that the report does not hold, or a FORM, HEADER or FOOTER that it holds already.
    bool AddPart(ObjectType partType, const Dcontrolfield* record, FieldCreator& inner);
    // CREATE of a part under the report itself or one of its BREAKs, each of which takes the kinds it holds.
    bool CreatePart(property& parent, ObjectType partType, FieldCreator& creator) override;
    void AddTempImage(const char* name) override;
    void LinkControl(SmartStringControl* total);
    void UnlinkControl(SmartStringControl* total);
    std::optional<int> ShowPrinterDialog(int mode, bool titleAbsent) override;

    // Page composition.
    void PageLayout();
    void SwapOrientation();
    void OpenOutput(bool printerDC);
    void EnsureStarted();
    void FlushPages();
    void FlushPreview();
    bool PageSelected(int pageNumber) const;
    void ApplyPrinterSettings();
    bool RightToLeft() const;

    struct Span {
        int top;
        int bottom;
    };
    struct GrowthPoint {
        int start;
        int designBottom;
        int growth;
    };
    // Applies the spans and growth points collected while a band rendered; answers the height removed.
    int CollapseRanges(Metafile& metafile);

    std::vector<std::unique_ptr<reportbreak>> breaks;
    std::vector<std::unique_ptr<reportcontainer>> sections;
    std::vector<SmartStringControl*> totals;
    reportcontainer* form = nullptr;
    reportcontainer* pageHeader = nullptr;
    reportcontainer* pageFooter = nullptr;
    reportcontainer* currentSection = nullptr;
    Metafile formMetafile;
    SharedMetafile pageHeaderMetafile;
    RECT pageArea{};
    int pageHeight = 0;
    reportbreak* currentLevel = nullptr;
    std::string jobName;
    std::string outputName;
    PRINTDLGA settings{};
    // The reference device and the printer's pages, and the preview's pages.
    PrinterPages printer;
    PreviewPages preview{*this};
    // The paper the report declares, kept for when no printer settings hold it (tenths of a millimetre, 0 = Letter).
    DEVMODEA ownPaper{};
    // The paper in tenths of a millimetre, from the settings or else from the report's own paper, as oriented.
    SIZE PaperSize() const;
    PageComposer composer{*this};
    // The drawings of the bands that the composer holds, by the ids of their shapes.
    std::unordered_map<BandId, BandRecord> bands;
    BandId lastBandId = 0;
    // The band drawn last on the page, whose LIST trailer and page footer close it.
    std::optional<DrawnBand> currentRecord;
    POINT lastPosition{};
    bool lastWithListHeader = false;
    GraphicObject drawing;
    std::uint32_t flushPageProcedure = 0;
    std::vector<Span> removableSpans, keptSpans;
    std::vector<GrowthPoint> growthPoints;
    std::uint16_t state = 0;
    WORD driverCopies = 0;
    BYTE driverCollates = 0;

private:
    void CreateFromDescription(const Dwindow* record);
    void ApplyPaper(const Dpaper* paper);
    bool SetPrinterProperty(int prop, const char* value);

    // PRINT and the BREAK levels.
    void CloseLevel(reportbreak* level);
    void OpenLevels(reportbreak* from, reportbreak* target);
    void RefreshFooters();
    void TallyBand(const reportcontainer& band, PendingTallies* captured);
    void LevelAction(const reportbreak& level, int mode, PendingTallies* captured);
    BandShape FromSection(reportcontainer* section, std::uint32_t flags);
    BandShape FromFooter(reportbreak& level);
    // Keeps the band's drawing until its shape is drawn on a page; answers the shape.
    BandShape Keep(BandShape shape, BandRecord record);
    void RenderPageHeader();
    SharedMetafile RenderPageFooter();
    void PlaceBand(const BandShape& shape);
    PageFrame Frame() const;
    // Keeps what fits in the space as the band, and answers the rest as a band of its own; nothing when no cut fits.
    std::optional<BandShape> SplitBand(BandShape& band, int space);

    // What the composer asks of the bands' drawings.
    void HandOverFooter(BandId from, BandId to) override;
    void HandOverTallies(BandId from, BandId to) override;
    std::optional<BandShape> Cut(BandShape& band, int space) override { return SplitBand(band, space); }
    void Output(PageComposer::PageSteps& page) override;

    // What the outputs and the band playback ask of the report.
    PageDevice Device() const override;
    bool IsTotal(const void* total) const override;
    void PrintTotal(void* total, HDC dc, const char* picture) override;

    // Drawing a page's plan, on the page that the first band opens. While a page is drawn, the window's DC converts
    // its bands' coordinates.
    HDC pageMapping = nullptr;
    using PageInHand = Unwound<std::optional<OpenPage>>;
    BandRecord TakeBand(BandId id);
    void DrawStep(PageComposer::PageSteps& page, PageStep& step, PageInHand& open);
    void StartPage(const PagePlan& page, const BandShape& first, const BandRecord& record, PageInHand& open);
    void FinishPage(const PagePlan& page, PageInHand& open);
    void StartJob();
    PageCanvas Canvas(HDC page);
    void DrawSection(HDC page, const reportcontainer* section, HMETAFILE band, POINT at, bool listShift);
    void DrawListPart(HDC page, HMETAFILE part, POINT at, bool listShift);
    void WriteBandMarker(HDC page, const BandShape& band, bool start);
    POINT DrawPosition(const BandRecord& record, const PageStep& step) const;
    POINT OwnPosition(const reportcontainer& section) const;
};
