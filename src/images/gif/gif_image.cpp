// A GIF picture and the playing of its frames.
#include "images/dib/mem_dc.h"
#include "images/formats/dib_image.h"
#include "images/formats/formats.h"
#include "images/gif/composition.h"
#include "images/gif/frame_timer.h"

#include <algorithm>

namespace {

constexpr std::uint32_t smallestGifFile = 14;

struct GifTargetEntry {
    graphictarget* target;
    // A copy of the caller's rectangle; without one, the target is given a null rectangle.
    std::optional<RECT> area;
    bool erase;
};

// The base class's holder is the canvas on which transparent frames are composed; only animations have one.
class GifImage : public BitmapImage {
public:
    explicit GifImage(std::uint16_t flags) : BitmapImage{flags} { setext(".gif"); }

    static image* LoadFromMemory(ImageHost* window, const void* data, std::uint32_t size, std::uint16_t flags,
                                 graphictarget*)
    {
        if (size < smallestGifFile || std::memcmp(data, "GIF", 3) != 0)
            return nullptr;
        return LoadAs<GifImage>(window, BytesAt(data, size), flags);
    }

    bool decode(Bytes bytes, bool report) override;
    HBITMAP createmask(HDC dc) override;
    void addtarget(graphictarget* target, const RECT* area, BOOL erase) override;
    void removetarget(graphictarget* target) override;
    void animate(BOOL run) override;
    int isopaque() override { return !current->transparent && image::isopaque(); }

private:
    // The bytes are ignored, since decode has already unpacked every frame into items.
    std::optional<DibPicture> Picture(Bytes) override { return DibPicture{Shown()}; }
    void Paint(HDC dc, const RECT& box, const DibPicture& picture) override;

    // The frame's own DIB where nothing beneath it is needed, otherwise the canvas.
    DibHolder& Shown() { return shownFrame ? *shownFrame : holder; }
    bool MakeCanvas(const GifFile& file);
    void Restart();
    void Step();
    std::optional<std::size_t> FindNextFrame();
    void Apply(GifLoopItem& loop);
    void ChooseShown(const GifFrame* previous);
    void StartTimer(unsigned hundredths);
    void Stop();
    void Tick();
    void Notify();
    void Invalidate(const GifTargetEntry& entry) const;

    std::vector<GifItem> items;
    std::optional<std::size_t> position; // of the frame applied last; nothing at the start of a pass
    // Points into items, as shownFrame does, so items must not change in size after decode.
    GifFrame* current = nullptr;
    DibHolder* shownFrame = nullptr; // null while the canvas is shown
    bool shownTransparent = false;
    std::vector<GifTargetEntry> targets; // newest first

    bool forReport = false;
    bool painted = false; // since the targets were last notified
    // Set when a frame asks for the timer, even if no target is there yet to start it for.
    bool running = false;
    // Set by a loop item met during the present pass.
    bool anotherPass = false;
    // While set, Step does nothing.
    bool isStatic = false;
    // Whether any step has run; the first one has no previous frame.
    bool started = false;
    bool eraseBeneath = false;
    // Declared last and so destroyed first, before the items and targets that a tick uses.
    FrameTimer timer{[this] { Tick(); }};
};

bool GifImage::decode(Bytes bytes, bool report)
{
    std::optional file = ReadGif(bytes);
    if (!file)
        return false;
    width = file->width;
    height = file->height;
    forReport = report;
    // One frame, a report or an empty size needs no animation, and so no canvas.
    isStatic = file->frameCount == 1 || forReport || IsEmptyImage();
    if (!isStatic && !MakeCanvas(*file))
        return false;

    // The first frame is shown even if no step ever runs, as on a report.
    items = std::move(file->items);
    // Loop items may come before the first frame. The search has no end test and counts on ReadGif
    // giving at least one frame.
    for (auto item = items.begin(); !current; ++item)
        current = std::get_if<GifFrame>(&*item);
    shownFrame = &current->dib;
    shownTransparent = current->transparent;
    return true;
}

bool GifImage::MakeCanvas(const GifFile& file)
{
    // Frames with their own colour tables cannot share indices, so their canvas holds colours.
    if (file.hasLocalTables)
        return DIB_Create(&holder, width, height, 32);
    if (!DIB_Create8(&holder, width, height))
        return false;
    DIB_SetColourTable(&holder, file.globalColours.data(), file.globalColours.size() / 3);
    return true;
}

// A count of 0 asks for another pass without end, and no count means the loop is used up. A count
// of 2 grants two further passes: it drops to 1, then is reset, so the frames play three times in
// all.
void GifImage::Apply(GifLoopItem& loop)
{
    if (!loop.count)
        return;
    anotherPass = true;
    if (*loop.count != 0 && --*loop.count == 0)
        loop.count.reset();
}

// Skips over loop items, applying them on the way, and goes back to the start only if one of them
// granted another pass. It does not store the new position, but clears the old one on starting
// again, which tells ChooseShown that a new pass begins.
std::optional<std::size_t> GifImage::FindNextFrame()
{
    for (std::size_t index = position ? *position + 1 : 0;; ++index) {
        if (index == items.size()) {
            if (!std::exchange(anotherPass, false))
                return std::nullopt;
            position.reset();
            index = 0;
        }
        if (auto* loop = std::get_if<GifLoopItem>(&items[index]))
            Apply(*loop);
        else
            return index;
    }
}

void GifImage::Step()
{
    if (isStatic)
        return;
    const GifFrame* previous = std::exchange(started, true) ? current : nullptr;
    const std::optional next = FindNextFrame();
    if (!next)
        return Stop();

    // Safe to get as a frame, because FindNextFrame returns the index of nothing else.
    current = &std::get<GifFrame>(items[*next]);
    ChooseShown(previous);
    // Stored only now, since ChooseShown still needs to see whether this pass had an earlier
    // frame.
    position = next;
    // A frame without a delay leaves the timer as it was and has the targets repaint at once.
    if (current->delay != 0 && !forReport)
        StartTimer(current->delay);
    else
        Notify();
}

void GifImage::ChooseShown(const GifFrame* previous)
{
    // A lone frame that repeats is already shown as it should be; composing it over itself would
    // change nothing.
    if (current == previous)
        return;
    const GifControl::Disposal disposal = current->disposal;
    const bool buildsOnPrevious =
        current->transparent && (disposal == GifControl::Keep || disposal == GifControl::RestorePrevious);
    // holder.info tells whether there is a canvas. A set position means an earlier step has run,
    // so previous is not null here.
    if (holder.info && position && buildsOnPrevious) {
        // shownFrame is null while the canvas is shown, and Compose then draws over the canvas in
        // place.
        shownTransparent = Compose(holder, *current, *previous, shownFrame);
        shownFrame = nullptr;
    } else {
        shownTransparent = current->transparent;
        shownFrame = &current->dib;
    }
    // Asks for the background to be erased only under a transparent picture, and then if the
    // disposal calls for it or a later pass has just begun.
    eraseBeneath = shownTransparent && (disposal >= GifControl::RestoreBackground || (!position && previous));
}

void GifImage::StartTimer(unsigned hundredths)
{
    if (IsEmptyImage())
        return;
    // Set before the targets are looked at, so that a target added later finds the animation
    // running and Restart sets the timer.
    running = true;
    if (!targets.empty())
        timer.Start(hundredths * 10);
}

void GifImage::Stop()
{
    running = false;
    timer.Stop();
}

// A picture that nobody paints does not advance.
void GifImage::Tick()
{
    if (targets.empty() || !painted || !running)
        return;
    // Notifying comes before the step, so that the erasing asked for is that of the frame being
    // left; Step would overwrite eraseBeneath. It also clears painted, so the animation waits
    // until the picture is painted again.
    Notify();
    isStatic ? Stop() : Step();
}

void GifImage::Invalidate(const GifTargetEntry& entry) const
{
    entry.target->invalidate(entry.area ? &*entry.area : nullptr, entry.erase || eraseBeneath);
}

void GifImage::Notify()
{
    painted = false;
    // Goes by index and passes a copy, so the loop holds even if a target's invalidate changes the
    // list.
    for (std::size_t index = 0; index < targets.size(); ++index)
        Invalidate(GifTargetEntry{targets[index]});
}

// A running animation starts again from its first frame whenever its targets change.
void GifImage::Restart()
{
    // A finished animation keeps its position and so stays on its last frame.
    if (running)
        position.reset();
    if (!position)
        Step();
}

void GifImage::addtarget(graphictarget* target, const RECT* area, BOOL erase)
{
    if (target) {
        // A target is listed once: adding it again replaces its area and its erase flag.
        removetarget(target);
        targets.insert(targets.begin(), {target, area ? std::optional{*area} : std::nullopt, erase != FALSE});
    }
    Restart();
}

void GifImage::removetarget(graphictarget* target)
{
    Restart();
    const auto found = std::ranges::find(targets, target, &GifTargetEntry::target);
    if (found == targets.end())
        return;
    // Copied before the erase destroys it; the target is then invalidated one last time, where the
    // picture was.
    const GifTargetEntry entry = *found;
    targets.erase(found);
    Invalidate(entry);
}

void GifImage::animate(BOOL run)
{
    if (run) {
        // Steps only when the animation was standing still, so a repeated call does not skip a
        // frame.
        if (std::exchange(isStatic, false))
            Step();
    } else if (!started || !isStatic) {
        // Goes back to the first frame and holds it. isStatic is lifted for the moment because
        // Step would otherwise return at once. If that step started the timer, the next tick
        // notifies the targets and then stops it.
        isStatic = false;
        position.reset();
        Step();
        isStatic = true;
    }
}

HBITMAP GifImage::createmask(HDC dc)
{
    return shownTransparent ? BuildMask(dc, Shown(), current->transparentIndex, DIB_GetSize(&Shown())) : nullptr;
}

void GifImage::Paint(HDC dc, const RECT& box, const DibPicture& picture)
{
    // Lets the next tick advance the animation.
    painted = true;
    if (forReport || !shownTransparent)
        return BitmapImage::Paint(dc, box, picture);
    // Picture and mask are both stretched to the size of the box first, so that their pixels match
    // when they are combined on the target.
    const MemDC stretched{dc, box};
    DIB_StretchToMemDC(&Shown(), &stretched, SRCCOPY);
    const Owned<HBITMAP> mask{
        BuildMask(dc, Shown(), current->transparentIndex, {stretched.Width(), stretched.Height()})};
    MemDC_BlitMasked(&stretched, dc, &box, mask.get());
}

} // namespace

void GifRegister(graphicfilterlist& list)
{
    list.addfilter(".GIF", LoadByNameKeepingSource<GifImage::LoadFromMemory>, GifImage::LoadFromMemory);
}
