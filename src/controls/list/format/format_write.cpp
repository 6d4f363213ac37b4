// Writing the records back as the canonical FORMAT text, which reads back as the same records.
#include "controls/list/format/format_records.h"

#include <cstdio>

namespace {

constexpr std::string_view AlignmentLetters = "LRCD";

void AppendNumber(std::string& out, int value)
{
    out += std::to_string(value);
}

void AppendParenthesised(std::string& out, int value)
{
    out += '(';
    AppendNumber(out, value);
    out += ')';
}

struct TreeLetter {
    char letter;
    std::uint32_t bit;
};
constexpr TreeLetter TreeLetters[] = {
    {'L', FormatFlag::TreeNoLines}, {'1', FormatFlag::TreeOffset},   {'R', FormatFlag::TreeNoRootLines},
    {'B', FormatFlag::TreeNoBoxes}, {'I', FormatFlag::TreeNoIndent},
};

} // namespace

void FormatColour(std::string& out, int colour)
{
    if (colour == -1)
        return;
    char digits[12];
    std::snprintf(digits, sizeof digits, "0%XH", static_cast<unsigned>(colour));
    out += digits;
}

void AppendQuoted(std::string& out, std::string_view text)
{
    out += '\'';
    for (const char c : text) {
        out += c;
        if (c == '\'')
            out += c;
    }
    out += '\'';
}

void FormatItem::WriteCommonOptions(const reportscreen* window, std::string& out, int givenDataIndent) const
{
    if (Has(FormatFlag::Underline))
        out += '_';
    if (Has(FormatFlag::Fixed))
        out += 'F';
    if (Has(FormatFlag::Colours))
        out += '*';
    if (Has(FormatFlag::TransparentIcon))
        out += 'J';
    else if (Has(FormatFlag::Icon))
        out += 'I';
    if (Has(FormatFlag::Style))
        out += 'Y';
    if (Has(FormatFlag::TipField))
        out += 'P';
    if (Has(FormatFlag::Tree)) {
        out += 'T';
        if (Has(FormatFlag::TreeOptions)) {
            out += '(';
            for (const TreeLetter& letter : TreeLetters) {
                if (Has(letter.bit))
                    out += letter.letter;
            }
            out += ')';
        }
    }
    if (header) {
        out += '~';
        out += header.View();
        out += '~';
        const bool indentDiffers = headerIndent != givenDataIndent;
        if (HeaderAlignment() != DataAlignment() || indentDiffers)
            out += AlignmentLetters[static_cast<int>(HeaderAlignment())];
        if (indentDiffers)
            AppendParenthesised(out, FormatUnscaleX(window, headerIndent));
    }
    if (Has(FormatFlag::Scroll)) {
        out += 'S';
        AppendParenthesised(out, FormatUnscaleX(window, scrollWidth));
    }
    if (headerTextColour != -1) {
        out += "HT(";
        FormatColour(out, headerTextColour);
        out += ')';
    }
    if (headerBackColour != -1) {
        out += "HB(";
        FormatColour(out, headerBackColour);
        out += ')';
    }
}

void ColumnFormat::Write(const reportscreen* window, std::string& out, int widthPixels) const
{
    // A column of no width had no border added to it.
    if ((itemBits & ItemBit::BorderAdded) && widthPixels > 0)
        widthPixels -= FormatBorder();
    AppendNumber(out, FormatUnscaleX(window, widthPixels));
    out += AlignmentLetters[static_cast<int>(DataAlignment())];
    if (dataIndent != 0)
        AppendParenthesised(out, FormatUnscaleX(window, dataIndent));
    if (Has(FormatFlag::RightBorder))
        out += '|';
    if (Has(FormatFlag::Resizable))
        out += 'M';
    WriteCommonOptions(window, out, dataIndent);
    // The stored text begins with its "@": one more closes it.
    if (picture) {
        if (picture.View().front() != '@')
            out += '@';
        out += picture.View();
        out += '@';
    }
    if (defaultStyle != 0) {
        out += "Z";
        AppendParenthesised(out, defaultStyle);
    }
    if (Has(FormatFlag::Tip)) {
        out += 'Q';
        AppendQuoted(out, tip);
    }
    if (colours) {
        out += "E(";
        for (int index = 0; index < 4; ++index) {
            FormatColour(out, (*colours)[index]);
            out += index < 3 ? ',' : ')';
        }
    }
    if (selectionBorderColour != -1) {
        out += "B(";
        FormatColour(out, selectionBorderColour);
        out += ')';
    }
    if (Has(FormatFlag::NewLine))
        out += '/';
    if (Has(FormatFlag::Locator))
        out += '?';
}

void GroupFormat::WriteTrailer(const reportscreen* window, std::string& out) const
{
    if (HasGroupFlag(GroupBit::ExplicitWidth)) {
        int pixels = width;
        if (pixels != 0 && (itemBits & ItemBit::BorderAdded))
            pixels -= FormatBorder();
        AppendParenthesised(out, FormatUnscaleX(window, pixels));
    }
    if (HasGroupFlag(GroupBit::RightBorder))
        out += '|';
    if (HasGroupFlag(GroupBit::Resizable))
        out += 'M';
    WriteCommonOptions(window, out, 0);
}
