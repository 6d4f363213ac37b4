// The life of an input picture, and the texts that it shows.
#include "controls/input_pictures/input_picture.h"

#include "controls/input_pictures/picture_key_editor.h"
#include "core/stack/stack_text.h"

#include <morvane/dynstr.h>

#include <ranges>

using enum CellKind;

std::unique_ptr<InputPicture> InputPicture::Create(const char* picture)
{
    auto made = std::make_unique<InputPicture>();
    if (!made->Init(picture))
        made->Init("S20");
    return made;
}

InputPicture::InputPicture() = default;
InputPicture::~InputPicture() = default;

bool InputPicture::Init(const char* picture)
{
    PrepareShared();
    return Parse(picture);
}

bool InputPicture::Parse(const char* picture)
{
    std::string text = picture ? picture : "";
    Reset();
    auto parsed = ParseInputPicture(text);
    if (!parsed)
        return false;
    layout_ = std::move(*parsed);
    PictureText = std::move(text);
    return true;
}

void InputPicture::Reset()
{
    KeyEditor.reset();
    layout_ = {};
    PictureText.clear();
    negative_ = editFill_ = blankDateTime_ = false;
}

void InputPicture::CreateKeyEditor()
{
    if (!KeyEditor && !HasNoCells())
        KeyEditor = std::make_unique<PictureKeyEditor>(*this);
}

void InputPicture::RenderEdit(DynStr& out, bool remark)
{
    if (remark) {
        ShowSeparators();
        MarkLeadingBlanks(true);
    }
    out.cat(Render(RenderMode::Editing));
}

void InputPicture::Format(DynStr& out, const Ufo& value, bool blankZero)
{
    if (HasNoCells()) {
        value.Push();
        out.cat(PoppedValue{}.clipped());
        return;
    }
    if (blankZero && layout_.blankWhenZero && value.Null())
        return;
    if (layout_.Storage() == StorageKind::Long && value.Long() == 0)
        BlankDateTime();
    MarkLeadingBlanks(false);
    MarkOptionalTails();
    out.cat(Render(RenderMode::Display));
}

void InputPicture::RenderOverflow(DynStr& out) const
{
    out.cat(Render(RenderMode::Overflow));
}

std::string InputPicture::Render(RenderMode mode) const
{
    std::string text;
    for (const PictureCell& cell : layout_.PictureCells) {
        if (cell.cut && mode != RenderMode::Editing)
            break;
        if (const char shown = cell.hidden ? '\0' : Rendered(cell, mode))
            text += shown;
    }
    return text;
}

// 0 for a cell that shows nothing.
char InputPicture::Rendered(const PictureCell& cell, RenderMode mode) const
{
    if (cell.implied)
        return 0;
    if (cell.kind == Sign && !negative_)
        return mode == RenderMode::Editing ? ' ' : '\0';
    if (mode == RenderMode::Overflow) {
        if (cell.kind == Grouping)
            return layout_.GroupingMark;
        return cell.IsDigit() || cell.blanked ? '#' : cell.kind == NameChar ? 'X' : cell.CellChar;
    }
    if (!cell.blanked)
        return cell.CellChar;
    return blankDateTime_ && FillChar() ? ' ' : FillChar();
}

std::string InputPicture::PlainNumber() const
{
    std::string text = negative_ ? "-" : "";
    for (const PictureCell& cell : layout_.PictureCells) {
        if (cell.IsShownDigit())
            text += static_cast<char>('0' + cell.DigitValue());
        else if (cell.kind == DecimalPoint)
            text += '.';
        else if (cell.kind == ExponentMark || cell.kind == ExponentSign)
            text += cell.CellChar;
    }
    return text;
}

void InputPicture::MarkLeadingBlanks(bool editing)
{
    bool significant = false;
    for (PictureCell& cell : layout_.PictureCells) {
        cell.cut = false;
        if (cell.IsShownDigit())
            significant = significant || (editing && cell.groupStart) || !cell.mayBlank || cell.HoldsNonZero();
        if (cell.IsShownDigit() || cell.kind == Grouping)
            cell.blanked = !significant;
    }
}

void InputPicture::MarkOptionalTails()
{
    if (!IsKeyIn())
        return;
    bool empty = true;
    for (PictureCell& cell : layout_.PictureCells | std::views::drop(1) | std::views::reverse) {
        if (cell.kind == OptionalTail)
            cell.cut = empty;
        else if (cell.IsDigit() ? cell.HoldsNonZero() : cell.TakesText() && cell.CellChar != ' ')
            empty = false;
    }
}

void InputPicture::ShowSeparators()
{
    blankDateTime_ = false;
    for (PictureCell& cell : layout_.PictureCells) {
        if (cell.kind == Separator || cell.kind == Literal)
            cell.blanked = false;
    }
}
