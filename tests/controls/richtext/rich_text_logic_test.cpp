// The rich-text control's logic that needs no window.
#include "controls/richtext/rich_edit_library.h"
#include "controls/richtext/rich_editor.h"
#include "controls/richtext/rtf_group_check.h"
#include "controls/richtext/rtf_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

TEST(RichTextLogic, TheOlderLibraryCountsAsVersionThreeFromFileVersionFivePointOne)
{
    // The high half of a file version holds the major number in its upper word and the minor in
    // its lower: 0x0005001E is 5.30. Anything from 5.1 on gives 768, so 6.0 does too, while 4.40
    // stays at 512 although its minor number is large.
    struct Row {
        std::uint32_t fileVersionHigh;
        std::uint32_t code;
    };
    for (const Row row : {Row{0x00050000, 512}, Row{0x00050001, 768}, Row{0x00040028, 512}, Row{0x00060000, 768},
                          Row{0x0005001E, 768}}) {
        EXPECT_EQ(VersionFromFileVersion(row.fileVersionHigh), row.code) << std::hex << row.fileVersionHigh;
    }
}

TEST(RichTextLogic, TheFormatOfADocumentIsToldByItsFirstBytes)
{
    struct Row {
        const char* bytes;
        std::uint32_t length;
        int format;
    };
    // A null pointer, a length of 0 or a leading zero byte gives no format at all. RTF needs the
    // whole five-byte signature within the stated length and in lower case; everything else is
    // text.
    const Row rows[]{
        {nullptr, 5, 0},
        {"", 0, 0},
        {"\0abc", 4, 0},
        {"abc", 3, SF_TEXT},
        {"{\\rtf", 4, SF_TEXT},
        {"{\\rtf", 5, SF_RTF},
        {"{\\rtf1 x}", 9, SF_RTF},
        {"{\\RTF1", 6, SF_TEXT},
        {"plain text", 10, SF_TEXT},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RtfStream::DetectFormat(row.length, row.bytes), row.format) << (row.bytes ? row.bytes : "(null)");
}

TEST(RichTextLogic, ASavedNameWithoutExtensionTakesTheFilters)
{
    struct Row {
        const char* name;
        int filter;
        const char* result;
    };
    // A dot counts as an extension only after the last backslash, so "my.docs" does not stop the
    // name from taking one. Filter 3 adds nothing, and a bare or quoted name is left as it is.
    const Row rows[]{
        {"C:\\docs\\letter", 1, "C:\\docs\\letter.rtf"},
        {"C:\\docs\\letter", 2, "C:\\docs\\letter.txt"},
        {"C:\\docs\\letter", 3, "C:\\docs\\letter"},
        {"C:\\docs\\letter.doc", 1, "C:\\docs\\letter.doc"},
        {"C:\\my.docs\\letter", 2, "C:\\my.docs\\letter.txt"},
        {"C:letter", 1, "C:letter.rtf"},
        {"letter", 1, "letter"},
        {"\"C:\\docs\\letter\"", 1, "\"C:\\docs\\letter\""},
    };
    for (const Row& row : rows) {
        std::string name = row.name;
        AddRtfExtension(name, row.filter);
        EXPECT_EQ(name, row.result) << row.name << " " << row.filter;
    }
}

TEST(RichTextLogic, MeasuresConvertBetweenTwipsAndTheUnits)
{
    struct Row {
        std::int32_t twips;
        int unit;
        std::int32_t units;
    };
    // An inch of 1440 twips is 2540 in unit 1 and 1000 in unit 2. RtfNotGiven is a marker and not
    // a length, so it must pass through both ways without being scaled.
    for (const Row row : {Row{1440, 1, 2540}, Row{1440, 2, 1000}, Row{1440, 3, 1440}, Row{720, 1, 1270},
                          Row{RtfNotGiven, 1, RtfNotGiven}, Row{RtfNotGiven, 2, RtfNotGiven}}) {
        EXPECT_EQ(TwipsToUnits(row.twips, row.unit), row.units) << row.twips << " " << row.unit;
        EXPECT_EQ(UnitsToTwips(row.units, row.unit), row.twips) << row.units << " " << row.unit;
    }
    // The type follows from the width of the range: none is empty, one character is text, and two
    // or more add the multi-character flag.
    EXPECT_EQ(SelectionTypeOf(3, 3), SEL_EMPTY);
    EXPECT_EQ(SelectionTypeOf(3, 4), SEL_TEXT);
    EXPECT_EQ(SelectionTypeOf(3, 5), SEL_TEXT | SEL_MULTICHAR);
}

// Raw bytes after \binN may hold any value; escaped braces are text; what follows the outermost group is not read.
TEST(RichTextLogic, TheGroupsOfAnRtfDocumentPairUpOutsideEscapesAndBinaryData)
{
    using namespace std::string_view_literals;
    struct Row {
        std::string_view bytes;
        bool balanced;
    };
    // One space after the number ends the control word and is not data: both "\bin3 }{\" and
    // "\bin3}{\" skip the same three bytes. A count beyond the end leaves the group open, and a
    // negative one skips nothing.
    const Row rows[] = {
        {"{\\rtf1 a}"sv, true},
        {"{\\rtf1 a\\{b\\}\\\\}"sv, true},
        {"{\\rtf1 \\'7b\\'7d\\u-3913?}"sv, true},
        {"{\\rtf1 {\\*\\data\\bin3 }{\\}b}"sv, true},
        {"{\\rtf1 {\\*\\data\\bin3}{\\}b}"sv, true},
        {"{\\rtf1 {\\pict\\bin4 \0}\\{}\\par}"sv, true},
        {"{\\rtf1 \\bin0 }"sv, true},
        {"{\\rtf1 \\binary{}}"sv, true},
        {"{\\rtf1 a}}{"sv, true},
        {"{\\rtf1 {\\b half"sv, false},
        {"{\\rtf1 \\b{}"sv, false},
        {"}{\\rtf1 a}"sv, false},
        {"{\\rtf1 {\\pict\\bin10 }}"sv, false},
        {"{\\rtf1 \\bin-3 }}}"sv, true},
        {""sv, false},
    };
    for (const Row& row : rows) {
        // Feeding one byte, three bytes and the whole must agree, so the check has to carry an
        // unfinished escape, number or binary run over from one call to the next. For the empty
        // row the piece is 0, but the inner loop never runs.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, row.bytes.size()}) {
            RtfGroupCheck check;
            for (std::size_t at = 0; at < row.bytes.size(); at += piece) {
                const std::string_view part = row.bytes.substr(at, piece);
                check.Feed(reinterpret_cast<const unsigned char*>(part.data()), part.size());
            }
            EXPECT_EQ(check.Balanced(), row.balanced) << row.bytes << " in pieces of " << piece;
        }
    }
}

} // namespace
