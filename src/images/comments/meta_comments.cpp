#include "images/comments/meta_comments.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

// A comment's size is a 16-bit field of its record.
constexpr std::size_t longestText = 0xFFFF - sizeof(TextComment) - 1;
constexpr std::size_t longestPicture = 255;
constexpr std::size_t shortComment = 256;

template <std::size_t size>
void CopyName(char (&area)[size], std::string_view name)
{
    name.copy(area, size - 1);
}

void WriteText(HDC dc, TextComment comment, std::string_view text)
{
    text = text.substr(0, longestText);
    comment.length = text.size();
    WriteComment(dc, comment, text);
}

} // namespace

bool KeepsComments(HDC dc)
{
    const DWORD type = GetObjectType(dc);
    return (type != OBJ_DC && type != OBJ_MEMDC);
}

void WriteCommentBytes(HDC dc, Bytes fields, std::optional<std::string_view> text)
{
    if (!KeepsComments(dc))
        return;
    const std::string_view kept = text ? text->substr(0, longestText) : std::string_view{};
    const std::size_t size = fields.size() + (text ? kept.size() + 1 : 0);
    // Every printed control writes a few comments, most of them short enough for the stack.
    std::array<char, shortComment> shortRecord;
    std::string longRecord(size > shortComment ? size : 0, '\0');
    char* const record = size > shortComment ? longRecord.data() : shortRecord.data();
    std::ranges::copy(fields, record);
    if (text) {
        std::ranges::copy(kept, record + fields.size());
        record[size - 1] = '\0';
    }
    Escape(dc, MFCOMMENT, static_cast<int>(size), record, nullptr);
}

void WriteDeferredTotal(HDC dc, void* total, std::string_view picture)
{
    WriteComment(dc, DeferredTotalComment{.total = total}, picture.substr(0, longestPicture));
}

void WriteImageFile(HDC dc, const RECT& area, bool isNewFile, std::string_view fileName)
{
    ImageFileComment comment;
    comment.top = area.top;
    comment.left = area.left;
    comment.bottom = area.bottom;
    comment.right = area.right;
    comment.isNewFile = isNewFile;
    WriteComment(dc, comment, fileName);
}

void WriteControlText(HDC dc, std::string_view keyword, std::string_view text, bool isSplit)
{
    TextComment comment{.head = MetaCommentKind::ControlText, .isSplit = isSplit};
    CopyName(comment.keyword, keyword);
    WriteText(dc, comment, text);
}

void WriteControlMarker(HDC dc, std::string_view keyword, bool isSplit)
{
    ControlMarkerComment comment{.isSplit = isSplit};
    CopyName(comment.keyword, keyword);
    WriteComment(dc, comment);
}

void WriteImageName(HDC dc, std::string_view name)
{
    if (!name.empty())
        WriteText(dc, {.head = MetaCommentKind::ImageName}, name);
}

void WriteBandMarker(HDC dc, MetaCommentKind startOrEnd, std::string_view name)
{
    BandMarker marker{.head = startOrEnd};
    CopyName(marker.name, name);
    WriteComment(dc, marker);
}

std::optional<CommentView> ReadComment(const METARECORD& record)
{
    if (record.rdFunction != META_ESCAPE)
        return std::nullopt;
    ByteReader reader{BytesAt(&record, record.rdSize * sizeof(WORD))};
    reader.Skip(offsetof(METARECORD, rdParm));
    const auto escape = reader.Read<WORD>();
    const Bytes bytes = reader.Take(reader.Read<WORD>());
    const std::optional head = ReadAt<MetaComment>(bytes, 0);
    if (escape != MFCOMMENT || !head || head->signature != MetaCommentSignature)
        return std::nullopt;
    return CommentView{head->kind, bytes};
}

std::optional<ObjectMarker> MetaRecordObjectComment(const METARECORD& record)
{
    const std::optional comment = ReadComment(record);
    if (!comment || comment->kind != MetaCommentKind::ObjectStart)
        return std::nullopt;
    return ReadAt<ObjectMarker>(comment->bytes, 0);
}
