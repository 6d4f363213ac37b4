// Where each band of a report is placed: the bands that wait for a page, and the plan of each page, in plain numbers.
// It draws nothing and holds no drawing; whoever feeds it keeps the bands' metafiles and draws each plan
// (report/page_drawing.cpp).
#pragma once

#include "reports/engine/page_plan.h"

#include <deque>
#include <optional>

class PageComposer {
    struct PageInProgress;

public:
    // The steps of one page, handed out one at a time as the page is drawn. A band is cut only when its turn comes,
    // after what stands above it was drawn, and a band not yet handed out still waits when drawing the page raises.
    class PageSteps {
    public:
        const PagePlan& Plan() const;
        // The next band of the page, or nothing when the page is complete.
        PageStep* Next();
        // Cuts the band where it crosses the bottom of the page; call it before the band is drawn.
        void Settle(PageStep& step);

    private:
        friend class PageComposer;
        PageSteps(PageComposer& composer, PageInProgress& page) : composer{composer}, page{page} {}
        PageComposer& composer;
        PageInProgress& page;
    };

    // What the composer asks of whoever holds the bands' drawings and draws the pages.
    class Sink {
    public:
        // A band that printed nothing gives its page footer to the band before it, and is gone.
        virtual void HandOverFooter(BandId from, BandId to) = 0;
        // A band that only carries totals gives them to the band after it, ahead of its own, and is gone.
        virtual void HandOverTallies(BandId from, BandId to) = 0;
        // Cuts the band at the space left, keeping the first part and setting its height; answers the rest, under an
        // id of its own, or nothing where the band cannot be cut.
        virtual std::optional<BandShape> Cut(BandShape& band, int space) = 0;
        // Draws a page, taking its steps in turn and settling each before it is drawn.
        virtual void Output(PageSteps& page) = 0;

    protected:
        ~Sink() = default;
    };

    explicit PageComposer(Sink& sink) : sink{sink} {}

    // Takes the next band: it waits for its page, or breaks the page before or after it.
    void Place(BandShape band, const PageFrame& frame);
    // Puts every waiting band on pages.
    void Flush(const PageFrame& frame);
    // Forgets the waiting bands.
    void Clear();
    // Forgets them, and starts again at page 1 on a line of its own.
    void Restart();

    bool IsEmpty() const { return pending.empty(); }
    int NextPageNumber() const { return nextPageNumber; }
    void SetNextPageNumber(int number) { nextPageNumber = number; }

private:
    // A page break before the band; false when the band went to the band before it instead.
    bool BreakBefore(const BandShape& band, const PageFrame& frame);
    void JoinPrevious();
    void ShareLine(BandShape& placed, const PageFrame& frame);
    void KeepWithPrior(int withPrior);
    void BreakAfter(int pageAfter, const PageFrame& frame);
    void CheckOverflow(const PageFrame& frame);

    void OutputPage(const PageFrame& frame);
    PageStep* NextStep(PageInProgress& page);
    // The next band of the keep-with-next chain that holds bands together at the top of the page.
    PageStep* NextOfKeptChain(PageInProgress& page);
    // How many of the waiting bands go on the rest of the page without cutting a chain that is still open.
    std::size_t CountThatFit(const PageInProgress& page) const;
    PageStep* EmitBand(PageInProgress& page);
    void CutAtBottom(PageInProgress& page, PageStep& step);
    // Moves the flow of the page past the band drawn last.
    void Advance(PageInProgress& page);

    Sink& sink;
    std::deque<BandShape> pending;
    // The width taken on the line that the last bands share, and the height of all that wait.
    int lineWidth = 0;
    int pendingHeight = 0;
    int nextPageNumber = 1;
};
