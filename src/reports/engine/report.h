// The REPORT: its bands and BREAKs, its own printer settings, its totals, and the band records waiting for a page.
#pragma once

#include "controls/common/report_flow.h"
#include "reports/engine/report_sections.h"

#include <morvane/reportscreen.h>

#include <commdlg.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

// A file that CLOSE deletes: a preview page or a temporary image of a page.
struct TempFileEntry {
    std::string name;
};

// One printed band waiting for a page.
struct BandRecord {
    static constexpr std::uint32_t BreakHeader = 0x1;
    static constexpr std::uint32_t BreakFooter = 0x2;
    static constexpr std::uint32_t Alone = 0x4;
    static constexpr std::uint32_t SharesLine = 0x20;
    static constexpr std::uint32_t Absolute = 0x40;
    static constexpr std::uint32_t Together = 0x80;
    static constexpr std::uint32_t OfBreak = 0x100;

    bool Is(std::uint32_t bit) const { return (flags & bit) != 0; }
    bool IsHeaderOrFooter() const { return Is(BreakHeader) || Is(BreakFooter); }

    PendingTallies pendingTallies;
    reportcontainer* section = nullptr;
    Metafile band, listHeader, listTrailer;
    int width = 0, height = 0, heightWithHeader = 0;
    Metafile pageHeader, pageFooter;
    RECT rect{};
    int withPrior = 0, withNext = 0, pageBefore = 0, pageAfter = 0;
    std::uint32_t flags = 0;
};
using BandPtr = std::unique_ptr<BandRecord>;

class report final : public reportscreen, public ReportFlow {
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
    POINT SectionExtent() const override;
    void SetSectionExtent(POINT extent) override;
    void GrowSectionExtent(POINT reached) override;
    void AddGrowthPoint(int start, int designBottom, int growth) override;

    void AddChildFromRecord(const Dcontrolfield* record, FieldCreator& creator);
    void AddTempImage(const char* name) override;
    void LinkControl(SmartStringControl* total);
    void UnlinkControl(SmartStringControl* total);
    int PrinterDialog(int mode, bool titleAbsent);

    // Page composition.
    void PageLayout();
    void SwapOrientation();
    void OpenOutput(bool printerDC);
    void EnsureStarted();
    void FlushPages();
    void OutputPage();
    void CheckOverflow();
    void FlushPreview();
    bool PageSelected() const;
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
    Metafile formMetafile, pageHeaderMetafile;
    RECT pageArea{};
    POINT physicalOffset{};
    int pageHeight = 0;
    reportbreak* currentLevel = nullptr;
    std::string jobName;
    std::string outputName;
    PRINTDLGA settings{};
    Owned<HDC> referenceDC;
    HDC pageDC = nullptr;
    // Without a printer the reference device is a memory DC, which holds this bitmap.
    Owned<HBITMAP> placeholder;
    // The paper the report declares, kept for when no printer settings hold it (tenths of a millimetre, 0 = Letter).
    DEVMODEA ownPaper{};
    // The paper in tenths of a millimetre, from the settings or else from the report's own paper, as oriented.
    SIZE PaperSize() const;
    std::deque<BandPtr> pending;
    int lineWidth = 0;
    int pendingHeight = 0;
    BandPtr currentRecord;
    POINT lastPosition{};
    bool lastWithListHeader = false;
    POINT nextPosition{};
    int nextPageNumber = 1;
    std::unique_ptr<UseDesc> previewQueue;
    std::vector<TempFileEntry> filesToDelete;
    GraphicObject drawing;
    std::uint32_t pageNameProcedure = 0;
    std::uint32_t flushPageProcedure = 0;
    std::vector<Span> removableSpans, keptSpans;
    std::vector<GrowthPoint> growthPoints;
    std::uint16_t state = 0;
    WORD driverCopies = 0;
    BYTE driverCollates = 0;

private:
    void CreateFromDescription(const Dwindow* record);
    void ApplyPaper(const Dpaper* paper);
    void DeleteReferenceDC();
    bool SetPrinterProperty(int prop, const char* value);

    // PRINT and the BREAK levels.
    void CloseLevel(reportbreak* level);
    void OpenLevels(reportbreak* from, reportbreak* target);
    void RefreshFooters();
    void TallyBand(const reportcontainer& band, PendingTallies* captured);
    void LevelAction(const reportbreak& level, int mode, PendingTallies* captured);
    BandPtr FromSection(reportcontainer* section, std::uint32_t flags);
    BandPtr FromFooter(reportbreak& level);
    void RenderPageHeader();
    Metafile RenderPageFooter();
    void PlaceBand(BandPtr record);

    // Pages.
    // The records that a keep-with-next chain holds together at the top of the page; false when the page is full.
    bool EmitKeptChain(int& used, bool& drawnOnPage);
    // How many of the pending records go on the rest of the page without cutting a chain that is still open.
    std::size_t CountThatFit(int used, bool drawnOnPage) const;
    int PageHeightOf(const BandRecord& record, bool drawnOnPage) const;
    void EmitBand(bool& drawnOnPage);
    void StartPage(const BandRecord& first);
    void FinishPage(bool drawnOnPage);
    void StartJob();
    void DrawListPart(HMETAFILE part, POINT at, bool listShift);
    void WriteBandMarker(const BandRecord& record, bool start);
    void StorePreviewPage(HMETAFILE page);
    POINT DrawPosition(const BandRecord* record) const;
    POINT OwnPosition(const reportcontainer& section) const;
};

// The band's metafile drawn at a position of the page; with listShift the LIST header's room is kept.
void DrawBand(report& owner, const reportcontainer* section, HMETAFILE band, POINT position, bool listShift);
// Cuts a record at the space left; null when there is none. The record keeps the first part.
BandPtr SplitBand(report& owner, BandRecord& record, int space);
// The page's printable extent in pixels of the reference device: the device's own, or the paper's without a printer.
SIZE PrintableExtent(const report& owner);
// One page as a placeable metafile file.
void PageFileWriter(HMETAFILE page, const char* fileName, HDC referenceDC, SIZE printable, POINT physicalOffset);
