// Cutting a band that does not fit between its controls, or between the lines of a flowing text.
#include "reports/output/band_split.h"

#include "images/comments/meta_comments.h"

#include <vector>

namespace {

// Cuts one band's metafile into two at a height that spares controls and text lines where it can.
// CutBand reads the records to choose the cut, then plays the band twice, once into each part. The
// band's own comments steer both steps: a child's origin says where the records after it belong,
// and line advances follow a flowing text down to the cut. Each replay has its own PartWriter,
// which carries this state from record to record.
constexpr WORD headerWords = 3;

// Records that make or select objects, or belong to the document, which both parts need.
bool IsObjectRecord(WORD function)
{
    // These go into both parts wherever their child stands. Later records name objects by their
    // index in the handle table, so a creation left out of one part would shift the indexes after
    // it.
    switch (function) {
    case 0x00F7:
    case 0x00F8:
    case 0x01F9:
    case 0x02FA:
    case 0x02FB:
    case 0x02FC:
    case 0x02FD:
    case 0x06FE:
    case 0x06FF:
    case 0x01F0:
    case 0x014D:
    case 0x004F:
    case 0x0050:
    case 0x0052:
    case 0x005E: return true;
    default: return false;
    }
}

// The records of a metafile, read from its bits.
std::vector<const METARECORD*> RecordsOf(const std::vector<BYTE>& bits)
{
    // The pointers lead into bits, which must outlive them.
    std::vector<const METARECORD*> records;
    if (bits.size() < sizeof(METAHEADER))
        return records;
    // The header gives its size in words, as each record does: an rdSize of 5 is 10 bytes.
    std::size_t at = reinterpret_cast<const METAHEADER*>(bits.data())->mtHeaderSize * sizeof(WORD);
    while (at + headerWords * sizeof(WORD) <= bits.size()) {
        const auto* record = reinterpret_cast<const METARECORD*>(bits.data() + at);
        const std::size_t size = std::size_t{record->rdSize} * sizeof(WORD);
        // Stops at the closing record, whose function is 0, and at a size that is too small or
        // runs past the end. A size of 0 would otherwise keep the loop in place.
        if (record->rdFunction == 0 || size < headerWords * sizeof(WORD) || at + size > bits.size())
            break;
        records.push_back(record);
        at += size;
    }
    return records;
}

std::vector<BYTE> BitsOf(HMETAFILE metafile)
{
    // The first call only asks for the size. When it answers 0 the result is empty, no records are
    // found, and the cut falls at space.
    std::vector<BYTE> bits(GetMetaFileBitsEx(metafile, 0, nullptr));
    if (!bits.empty())
        GetMetaFileBitsEx(metafile, bits.size(), bits.data());
    return bits;
}

// Moves the cut up from space to the top of what crosses it. With a space of 100, a control from
// 80 to 120 gives 80, and another from 60 to 110 then gives 60.
int FindSplitLine(const std::vector<const METARECORD*>& records, int space)
{
    int split = space;
    int running = 0;
    for (const METARECORD* record : records) {
        const std::optional<CommentView> comment = ReadComment(*record);
        if (!comment)
            continue;
        if (comment->kind == MetaCommentKind::ChildOrigin) {
            const auto child = comment->As<ChildOriginComment>();
            const int bottom = child.top + child.height;
            if (child.childClass == ChildClass::Control && child.top < space && space < bottom && child.top < split &&
                split < bottom)
                split = child.top;
            if (child.childClass == ChildClass::FlowingText)
                running = child.top;
        } else if (comment->kind == MetaCommentKind::LineAdvance) {
            // A text starting at 40 with lines of 25 has line tops at 40, 65 and 90; the third
            // reaches 115, past a space of 100, so the cut goes to 90.
            const int height = comment->As<NumberComment>().value;
            if (running < space && space < running + height && running < split && split < running + height)
                split = running;
            running += height;
        }
    }
    // A cut at 0 would leave the first part empty, so what crosses space is cut through there
    // instead.
    return split == 0 ? space : split;
}

// Both sides start as true, so that records before the first child origin reach both parts.
struct PartWriter {
    int split;
    bool second;
    bool inFirst = true;
    bool inSecond = true;
    int running = 0;
    ChildOriginComment child{};
};

int CALLBACK ReplayPart(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM parameter)
{
    auto& part = *reinterpret_cast<PartWriter*>(parameter);
    if (const std::optional<CommentView> comment = ReadComment(*record)) {
        switch (comment->kind) {
        // The band's own clip is dropped, because CutBand writes one to fit each part.
        case MetaCommentKind::ClipStart:
        case MetaCommentKind::ClipEnd: return 1;
        case MetaCommentKind::ChildOrigin: {
            part.child = comment->As<ChildOriginComment>();
            if (part.child.childClass != ChildClass::Control)
                part.running = part.child.top;
            part.inFirst = part.child.top < part.split;
            // The lines of a flowing text before the cut belong to the first part alone; the cut line starts the
            // second part, so that no line is drawn twice, even hidden by the clip.
            part.inSecond = part.child.childClass == ChildClass::FlowingText
                                ? part.split <= part.child.top
                                : part.split < part.child.top + part.child.height;
            if (part.second && part.inSecond) {
                // The second part starts at its own 0. A control from 0 to 300 cut at 100 goes
                // into both parts, here with its top at -100, and the clip hides what the first
                // part showed.
                ChildOriginComment moved = part.child;
                moved.top -= part.split;
                WriteComment(dc, moved);
            } else if (!part.second && part.inFirst) {
                PlayMetaFileRecord(dc, table, record, objects);
            }
            return 1;
        }
        case MetaCommentKind::LineAdvance:
            if (part.inFirst) {
                part.running += comment->As<NumberComment>().value;
                // The advance that reaches the cut goes into neither part. The second gets a new
                // origin in its place: with a cut at 90 and running at 90, the next line starts at
                // 0.
                if (part.running >= part.split) {
                    part.inFirst = false;
                    part.inSecond = true;
                    if (part.second) {
                        WriteComment(dc, ChildOriginComment{.left = part.child.left,
                                                            .top = part.running - part.split,
                                                            .height = 0,
                                                            .childClass = ChildClass::FlowingText});
                    }
                    return 1;
                }
            }
            break;
        default: break;
        }
    }
    if (IsObjectRecord(record->rdFunction) || (part.second ? part.inSecond : part.inFirst))
        PlayMetaFileRecord(dc, table, record, objects);
    return 1;
}

MetafileRecording NewPart(bool rightToLeft)
{
    MetafileRecording dc{CreateMetaFileA(nullptr)};
    if (dc && rightToLeft)
        SetLayout(dc.get(), LAYOUT_RTL);
    return dc;
}

} // namespace

// Answers nothing when there is no band, no room, or no DC to record into.
std::optional<BandParts> CutBand(HMETAFILE band, SIZE size, bool rightToLeft, int space)
{
    if (space <= 0 || !band)
        return std::nullopt;
    const std::vector<BYTE> bits = BitsOf(band);
    const int split = FindSplitLine(RecordsOf(bits), space);

    MetafileRecording firstDC = NewPart(rightToLeft);
    MetafileRecording secondDC = NewPart(rightToLeft);
    if (!firstDC || !secondDC)
        return std::nullopt;
    const HDC first = firstDC.get();
    const HDC second = secondDC.get();
    WriteComment(first, ClipStartComment{.area = {0, 0, size.cx, split}});
    PartWriter firstPart{.split = split, .second = false};
    EnumMetaFile(first, band, ReplayPart, reinterpret_cast<LPARAM>(&firstPart));
    WriteComment(first, MetaComment{MetaCommentKind::ClipEnd});
    WriteControlMarker(first, SplitTextKeyword, true);

    WriteControlText(second, SplitTextKeyword, "", true);
    // The children moved up by split, so the clip shrinks by it: a band 300 high cut at 90 leaves
    // 210.
    WriteComment(second, ClipStartComment{.area = {0, 0, size.cx, size.cy - split}});
    PartWriter secondPart{.split = split, .second = true};
    EnumMetaFile(second, band, ReplayPart, reinterpret_cast<LPARAM>(&secondPart));
    WriteComment(second, MetaComment{MetaCommentKind::ClipEnd});
    return BandParts{Finish(firstDC), Finish(secondDC), split};
}
