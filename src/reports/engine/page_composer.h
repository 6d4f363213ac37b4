// Where each band of a report goes: the bands that wait for a page, and the plan of each page, in plain numbers.
// It draws nothing and holds no drawing; whoever feeds it keeps the bands' metafiles and draws each plan.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

using BandId = std::uint32_t;

// What the composer knows of a band: its size in device pixels, and how it keeps with others and breaks pages.
struct BandShape {
    static constexpr std::uint32_t BreakHeader = 0x1;
    static constexpr std::uint32_t BreakFooter = 0x2;
    static constexpr std::uint32_t Alone = 0x4;
    static constexpr std::uint32_t SharesLine = 0x20;
    static constexpr std::uint32_t Absolute = 0x40;
    static constexpr std::uint32_t Together = 0x80;
    static constexpr std::uint32_t OfBreak = 0x100;

    bool Is(std::uint32_t bit) const { return (flags & bit) != 0; }
    bool IsHeaderOrFooter() const { return Is(BreakHeader) || Is(BreakFooter); }
    bool IsEmpty() const { return width == 0 || height == 0; }

    BandId id = 0;
    // Bands of one section follow each other as one piece, under one LIST header.
    std::uintptr_t section = 0;
    int width = 0;
    int height = 0;
    // The height when the band's LIST header stands above it.
    int heightWithHeader = 0;
    int withPrior = 0;
    int withNext = 0;
    int pageBefore = 0;
    int pageAfter = 0;
    std::uint32_t flags = 0;
    // The band drew something, has a LIST header, and carries totals that wait for the page.
    bool drawn = false;
    bool listHeader = false;
    bool tallies = false;
};

// The page area in device pixels.
struct PageFrame {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // The height that the bands may fill.
    int height = 0;
};

// One band as the page takes it, in the order of the page.
struct PageStep {
    enum class Kind {
        // An empty band: only its totals count, and it starts no page.
        TalliesOnly,
        Draw,
    };

    Kind kind = Kind::Draw;
    BandShape band;
    // The page begins with this band: the form and the band's page header come first.
    bool startsPage = false;
    // The piece before it ends here: its LIST trailer closes it.
    bool endsPiece = false;
    // A new piece begins with this band; with listHeader its LIST header is drawn above it.
    bool startsPiece = false;
    bool listHeader = false;
    // The band is drawn below its LIST header's room.
    bool listShift = false;
    // Where the flow of the page stands when the band is drawn.
    int x = 0;
    int y = 0;
};

struct PagePlan {
    int number = 0;
    // Whether a page is made at all; a plan of empty bands only counts their totals.
    bool made = false;
    std::vector<PageStep> steps{};
};

class PageComposer {
public:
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
        // Draws a planned page.
        virtual void Output(const PagePlan& page) = 0;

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
    struct PageInProgress;

    // A page break before the band; false when the band went to the band before it instead.
    bool BreakBefore(const BandShape& band, const PageFrame& frame);
    void JoinPrevious();
    void ShareLine(BandShape& placed, const PageFrame& frame);
    void KeepWithPrior(int withPrior);
    void BreakAfter(int pageAfter, const PageFrame& frame);
    void CheckOverflow(const PageFrame& frame);

    void OutputPage(const PageFrame& frame);
    // The bands that a keep-with-next chain holds together at the top of the page; false when the page is full.
    bool EmitKeptChain(PageInProgress& page);
    // How many of the waiting bands go on the rest of the page without cutting a chain that is still open.
    std::size_t CountThatFit(const PageInProgress& page) const;
    void EmitBand(PageInProgress& page);

    Sink& sink;
    std::deque<BandShape> pending;
    // The width taken on the line that the last bands share, and the height of all that wait.
    int lineWidth = 0;
    int pendingHeight = 0;
    int nextPageNumber = 1;
};
