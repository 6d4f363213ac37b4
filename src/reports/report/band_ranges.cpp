// Closing up the room of SKIP controls that printed nothing, and making room for texts that grew.
#include "reports/report/report.h"

#include "images/comments/meta_comments.h"

#include <ranges>

namespace {

struct Shift {
    int from;
    int delta;
};

// A ChildOrigin comment whose top is at or below `from` is written again with the top moved; other
// records are played into the copy as they stand. Returning 1 keeps the enumeration going, where
// zero would end it and cut the copy short.
int CALLBACK CopyShifted(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM parameter)
{
    const auto& shift = *reinterpret_cast<const Shift*>(parameter);
    if (const std::optional<CommentView> comment = ReadComment(*record);
        comment && comment->kind == MetaCommentKind::ChildOrigin) {
        ChildOriginComment child = comment->As<ChildOriginComment>();
        if (child.top >= shift.from) {
            child.top += shift.delta;
            WriteComment(dc, child);
            return 1;
        }
    }
    PlayMetaFileRecord(dc, table, record, objects);
    return 1;
}

// Every control that begins at or below `from` moves by `delta`.
void ShiftControls(Metafile& metafile, int from, int delta)
{
    if (!metafile)
        return;
    MetafileRecording dc{CreateMetaFileA(nullptr)};
    if (!dc)
        return;
    Shift shift{from, delta};
    EnumMetaFile(dc.get(), metafile.get(), CopyShifted, reinterpret_cast<LPARAM>(&shift));
    metafile = Finish(dc);
}

bool Overlaps(const report::Span& kept, const report::Span& span)
{
    // Spans that merely touch do not overlap: a kept 100..120 still lets 120..140 go.
    return kept.top < span.bottom && kept.bottom > span.top;
}

} // namespace

int report::CollapseRanges(Metafile& metafile)
{
    int removed = 0;
    while (!removableSpans.empty()) {
        // Taken off the list before the rest are moved, so the spans still waiting always match
        // the band as shortened so far.
        const Span span = removableSpans.back();
        removableSpans.pop_back();
        if (std::ranges::any_of(keptSpans, [&](const Span& kept) { return Overlaps(kept, span); }))
            continue;
        const int height = span.bottom - span.top;
        if (height <= 0)
            continue;
        removed += height;
        ShiftControls(metafile, span.bottom, -height);
        const auto moveUp = [&](Span& other) {
            if (other.top >= span.bottom) {
                other.top -= height;
                other.bottom -= height;
            } else if (other.bottom > span.top) {
                // Only another removable span gets here, as an overlapping kept one has stopped
                // the removal above. With 100..130 taken out, 90..140 becomes 90..110, while
                // 90..120 stops at 100.
                other.bottom = std::max(span.top, other.bottom - height);
            }
        };
        std::ranges::for_each(keptSpans, moveUp);
        std::ranges::for_each(removableSpans, moveUp);
        for (GrowthPoint& point : growthPoints) {
            if (point.start >= span.bottom) {
                point.start -= height;
                point.designBottom -= height;
            }
        }
    }
    while (!growthPoints.empty()) {
        const GrowthPoint point = growthPoints.back();
        growthPoints.pop_back();
        if (point.growth <= 0)
            continue;
        // Growth counts against the removal: 30 removed and 8 grown answer 22, and the answer is
        // negative when texts grew by more than was removed.
        removed -= point.growth;
        for (GrowthPoint& other : growthPoints) {
            if (other.start >= point.designBottom) {
                other.start += point.growth;
                other.designBottom += point.growth;
            }
        }
        ShiftControls(metafile, point.designBottom, point.growth);
    }
    // The loops have drained the other two lists, so the next band starts with all three empty.
    keptSpans.clear();
    return removed;
}
