// The STRING that shows a variable.
#include "controls/strings/string_control.h"
#include "foundation/system/system_settings.h"

#include <morvane/dynstr.h>
#include <morvane/field_creator.h>
#include <morvane/use_binding.h>

#include <algorithm>
#include <string_view>

namespace {

const ControlRegistration registration{ObjectType::VariableString, MakeFromRecord<StrStringControl, Dvarstring>};

// The decimal mark that a character of a numeric picture stands for, or 0.
char MarkFor(std::string_view rest)
{
    switch (rest.empty() ? '\0' : rest.front()) {
    case '.': return '.';
    case '`': return ',';
    case '_': return ' ';
    default: return 0;
    }
}

char DecimalMarkOf(std::string_view picture)
{
    constexpr std::string_view digits = "0123456789";
    if (picture.starts_with('@'))
        picture.remove_prefix(1);
    if (!picture.starts_with('N') && !picture.starts_with('n'))
        return 0;

    // A currency text stands between tildes, and may hold digits.
    bool inCurrency = false;
    const auto width = std::ranges::find_if(picture, [&](char character) {
        inCurrency ^= character == '~';
        return !inCurrency && digits.find(character) != std::string_view::npos;
    });
    picture.remove_prefix(std::min(picture.find_first_not_of(digits, width - picture.begin()), picture.size()));

    // Of two marks, the first groups the thousands.
    const char first = MarkFor(picture);
    const char second = first ? MarkFor(picture.substr(1)) : 0;
    return second ? second : first;
}

} // namespace

StrStringControl::StrStringControl(const Dvarstring* record, FieldCreator& creator, WithoutWindow)
    : StringControl{record, creator}, kind{record ? record->kind : std::uint8_t{}}
{
}

StrStringControl::StrStringControl(const Dvarstring* record, FieldCreator& creator)
    : StrStringControl{record, creator, WithoutWindow{}}
{
    CreateLabel(record, creator, record ? record->text.get() : nullptr);
}

StrStringControl::StrStringControl(const StrStringControl& source, FieldCreator& creator)
    : StringControl{source, creator}, kind{source.kind}, picture_{source.picture_}
{
}

control* StrStringControl::Clone(FieldCreator& creator) const
{
    return new StrStringControl{*this, creator};
}

bool StrStringControl::SetProperty(int prop, const char* value)
{
    if (prop != Prop::Text)
        return StringControl::SetProperty(prop, value);
    settext(value);
    if (use)
        usechanged();
    return true;
}

bool StrStringControl::GetProperty(int prop) const
{
    if (prop != Prop::ScreenText)
        return StringControl::GetProperty(prop);
    DynStr shown;
    control::gettext(shown);
    return AnswerText(shown.c_str());
}

void StrStringControl::settext(const char* text)
{
    if (kind == PlainText)
        return LabelControl::settext(text);
    picture_ = text ? text : "";
    if (use)
        return;
    DynStr sample;
    if (Picture())
        Wsl$GetPictureString(Picture(), sample);
    LabelControl::settext(sample);
}

void StrStringControl::gettext(DynStr& out) const
{
    if (kind == PlainText)
        control::gettext(out);
    else
        out.cat(picture_.c_str());
}

void StrStringControl::usechanged()
{
    if (!use)
        return;
    DynStr shown;
    UseDesc::GetFormatted(use->Value(), shown, Picture());
    LabelControl::settext(shown);
}

void StrStringControl::SetDefaultWidth(RECT& rect, const char* text)
{
    const char* picture = text && *text ? text : nullptr;
    const unsigned justification = flags & Attr::Justification;
    const bool growsWithValue = justification == 0 || justification == Attr::Left;
    if (kind == PlainText) {
        StringControl::SetDefaultWidth(rect, text);
    } else if (growsWithValue && inReport) {
        rect.right = rect.left;
    } else if (growsWithValue && use && !systemSettings.hide) {
        DynStr shown;
        UseDesc::GetFormatted(use->Value(), shown, picture);
        StringControl::SetDefaultWidth(rect, shown);
    } else {
        SetDefaultWidthForPicture(rect, picture);
    }
}

char StrStringControl::DecimalChar() const
{
    return DecimalMarkOf(picture_);
}
