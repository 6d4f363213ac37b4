// The library's own comment records in metafiles: drawings, report bands and pages. Programs read them from stored
// pages, so their layouts are fixed.
#pragma once

#include "foundation/support/byte_reader.h"

#include <morvane/colours.h>

#include <optional>
#include <string_view>

class FontInstance;
class image;

constexpr std::uint16_t MetaCommentSignature = 0x0527;

enum class MetaCommentKind : std::uint16_t {
    DeferredTotal = 1,
    ChildOrigin,
    ObjectStart,
    ListShift,
    BackgroundFill,
    LineAdvance,
    ClipStart,
    ClipEnd,
    ImageFile,
    ControlText = 11,
    ControlMarker,
    ImageName,
    BandStart,
    BandEnd,
    ObjectEnd,
};

#pragma pack(push, 2)

// The head of every comment, and all of ClipEnd and ObjectEnd.
struct MetaComment {
    constexpr MetaComment(MetaCommentKind kind = {}) : kind{kind} {}

    std::uint16_t signature = MetaCommentSignature;
    MetaCommentKind kind;
};

// A page total, whose value is known only when the page is complete. Its picture follows.
struct DeferredTotalComment {
    MetaComment head{MetaCommentKind::DeferredTotal};
    void* total = nullptr;
};

enum class ChildClass : std::int32_t { Control, Graphic, FlowingText };

// Where in the band the drawing that follows belongs.
struct ChildOriginComment {
    MetaComment head{MetaCommentKind::ChildOrigin};
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t height = 0;
    ChildClass childClass = ChildClass::Control;
};

enum class DrawnObject : std::int32_t { Shape, Text, Image };

// The start of an object of a drawing statement. The recording owns the font or the image.
struct ObjectMarker {
    MetaComment head{MetaCommentKind::ObjectStart};
    RECT bounds{};
    DrawnObject type = DrawnObject::Shape;
    union {
        ColourValue penColour = 0;
        FontInstance* font;
        image* picture;
    };
    std::int32_t penWidth = 0;
    std::int32_t penStyle = 0;
    ColourValue fillColour = 0;
};

// ListShift (the height of a LIST's header), BackgroundFill (a colour value) and LineAdvance (a line's height).
struct NumberComment {
    MetaComment head;
    std::int32_t value = 0;
};

// The part of a split band that shows.
struct ClipStartComment {
    MetaComment head{MetaCommentKind::ClipStart};
    RECT area{};
};

// A printed IMAGE control. The name of the file that holds its picture follows.
struct ImageFileComment {
    MetaComment head{MetaCommentKind::ImageFile};
    std::int16_t top = 0;
    std::int16_t left = 0;
    std::int16_t bottom = 0;
    std::int16_t right = 0;
    std::uint16_t isNewFile = 0;
};

// ControlText, before a control or a drawing, and ImageName, which has no keyword. The text follows.
struct TextComment {
    MetaComment head;
    char keyword[20] = {};
    std::uint16_t length = 0;
    std::uint16_t isSplit = 0;
};

// After a control or a drawing.
struct ControlMarkerComment {
    MetaComment head{MetaCommentKind::ControlMarker};
    char keyword[20] = {};
    std::uint16_t isSplit = 0;
};

// BandStart and BandEnd.
struct BandMarker {
    MetaComment head;
    char name[10] = {};
};

#pragma pack(pop)

static_assert(sizeof(MetaComment) == 4 && sizeof(DeferredTotalComment) == 8 && sizeof(ChildOriginComment) == 20);
static_assert(sizeof(ObjectMarker) == 40 && sizeof(NumberComment) == 8 && sizeof(ClipStartComment) == 20);
static_assert(sizeof(ImageFileComment) == 14 && sizeof(TextComment) == 28 && sizeof(ControlMarkerComment) == 26);
static_assert(sizeof(BandMarker) == 14);

// The keyword, with `isSplit` set, at the cut between the two parts of a split band.
constexpr char SplitTextKeyword[] = "SPLITTEXT";

// Whether the DC keeps the comments written to it, as a metafile's does; on a screen, a printer or a bitmap they change
// nothing.
bool KeepsComments(HDC dc);

// Writing has no effect on a DC that is not a metafile's. A text, even an empty one, is appended with a NUL.
void WriteCommentBytes(HDC dc, Bytes fields, std::optional<std::string_view> text);

template <typename Comment>
void WriteComment(HDC dc, const Comment& comment, std::optional<std::string_view> text = std::nullopt)
{
    WriteCommentBytes(dc, BytesAt(&comment, sizeof comment), text);
}

// These cut their texts to what the records hold. An image without a name writes nothing.
void WriteDeferredTotal(HDC dc, void* total, std::string_view picture);
void WriteImageFile(HDC dc, const RECT& area, bool isNewFile, std::string_view fileName);
void WriteControlText(HDC dc, std::string_view keyword, std::string_view text, bool isSplit = false);
void WriteControlMarker(HDC dc, std::string_view keyword, bool isSplit = false);
void WriteImageName(HDC dc, std::string_view name);
void WriteBandMarker(HDC dc, MetaCommentKind startOrEnd, std::string_view name);

// A comment inside a metafile record.
struct CommentView {
    // The fixed fields; their initial values when the comment is too short for them.
    template <typename Comment>
    Comment As() const
    {
        return ByteReader{bytes}.Read<Comment>();
    }

    // The text that follows the fixed fields.
    template <typename Comment>
    std::string_view TextAfter() const
    {
        ByteReader reader{bytes};
        reader.Skip(sizeof(Comment));
        return reader.Text();
    }

    MetaCommentKind kind;
    Bytes bytes;
};

// Nothing for any record but one of the library's comments.
std::optional<CommentView> ReadComment(const METARECORD& record);

// Nothing for any record but an object marker.
std::optional<ObjectMarker> MetaRecordObjectComment(const METARECORD& record);
