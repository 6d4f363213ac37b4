/*
 * Keeps one font instance for its object and makes further ones on request. Init and Create build
 * an instance and hand it to Adopt, where the held pointer is replaced and the previous instance
 * released. The Make functions, CopyFrom and SetFromLogFont build theirs through CreateFont and
 * leave the held font alone, so the result is the caller's to adopt or release. SetFont and
 * SetProperty change the held font in place and call FontChanged only when something changed.
 */
#include <morvane/font_holder.h>

#include "foundation/support/owned.h"
#include "window/screens/window_module.h"

#include <morvane/fonts.h>
#include <morvane/property.h>
#include <morvane/ufo.h>
#include <morvane/value_stack.h>

#include <utility>

// The interface table, the delegate and the font.
static_assert(sizeof(FontHolder) == 12);

namespace {

constexpr ColourValue Black = 0;
constexpr int DefaultReportSize = 10;

FontRequest RequestOf(const FontBlock& block)
{
    return {block.face.get(), block.size, block.colour, block.style, block.charSet};
}

// Gives the font what is asked for, and for the rest what the parent has. True when that changed it.
bool ChangeFont(FontInstance& font, FontInstance* parent, const FontRequest& request)
{
    FontDescription description;
    FontFields fields = FontField::Angle;
    // The parent's description has to be read first, because the steps below overwrite parts of
    // it. With a parent of height 10 and a request of size 12 and style 0, the result has height
    // 12 and the parent's style.
    if (parent)
        fields |= parent->GetDescription(&description);
    description.angle = request.angle;
    if (request.face && *request.face) {
        description.SetFace(request.face);
        fields |= FontField::Face;
    }
    if (request.size != 0) {
        description.height = request.size;
        fields |= FontField::Height;
    }
    if (request.style != 0 && request.style != -1) {
        description.style = request.style;
        fields |= FontField::Style;
    }
    // The neutral value is DEFAULT_CHARSET and not 0, since 0 is ANSI_CHARSET and so a real
    // choice.
    if (request.charSet != DEFAULT_CHARSET) {
        description.charSet = request.charSet;
        fields |= FontField::CharSet;
    }

    ColourValue colour = request.colour;
    // NoColour falls back twice: to the parent's colour, and if that is missing too, to the
    // system's window text colour.
    if (colour == NoColour && parent)
        colour = parent->GetColour();
    const bool recoloured = font.SetColour(colour == NoColour ? SystemColour(COLOR_WINDOWTEXT) : colour);
    // SetDescription stands left of the || so that it runs even when the colour has already
    // changed.
    return font.SetDescription(&description, fields) || recoloured;
}

// Has the Windows font made, so that the instance knows its metrics.
FontInstance* Realised(FontInstance* font)
{
    font->GetFont();
    return font;
}

} // namespace

FontHolder::~FontHolder()
{
    Release();
}

FontInstance* FontHolder::CreateFont()
{
    return CreateFontInstance(delegate ? delegate : this);
}

FontInstance* FontHolder::GetFont(int)
{
    return font;
}

// Lends a DC through FontInterface: LentDC takes it here and gives it back through ReleaseDC below.
HDC FontHolder::GetDC()
{
    return delegate ? delegate->GetDC() : ::GetDC(nullptr);
}

void FontHolder::ReleaseDC(HDC dc)
{
    if (delegate)
        delegate->ReleaseDC(dc);
    else
        Discard(dc, ReleaseToWindow{});
}

void FontHolder::FontChanged() {}

void FontHolder::Init(FontInstance* parent, const FontBlock* block, bool forReport)
{
    if (block) {
        // Paper does not follow the colour scheme of the screen.
        FontRequest request = RequestOf(*block);
        // With a parent, NoColour is left in the request, so that ChangeFont can take the parent's
        // colour.
        if (request.colour == NoColour && !parent && forReport &&
            !(InternalFlags() & InternalFlag::ScreenTextInReports))
            request.colour = Black;
        Adopt(MakeConfigured(parent, request));
    } else if (parent) {
        Adopt(CopyFrom(parent));
    } else {
        Create(forReport ? FontRequest{.size = DefaultReportSize, .colour = Black} : FontRequest{});
    }
}

void FontHolder::Create(const FontRequest& request)
{
    Adopt(MakeConfigured(nullptr, request));
}

// Takes over the caller's reference without adding one, so the instance must not be the one
// already held, which would be released here. Null just empties the holder, and a second Release
// then finds nothing to do.
void FontHolder::Adopt(FontInstance* instance)
{
    if (FontInstance* old = std::exchange(font, instance))
        old->Release();
}

void FontHolder::Release()
{
    Adopt(nullptr);
}

FontInstance* FontHolder::MakeConfigured(FontInstance* parent, const FontRequest& request)
{
    FontInstance* made = CreateFont();
    ChangeFont(*made, parent, request);
    return Realised(made);
}

// A block is laid over the parent's font; without a block the parent's font is copied. With
// neither, the bare result of CreateFont is returned.
FontInstance* FontHolder::MakeFromBlock(FontInterface* parent, const FontBlock* block)
{
    FontInstance* base = parent ? parent->GetFont(0) : nullptr;
    if (block)
        return MakeConfigured(base, RequestOf(*block));
    return base ? CopyFrom(base) : CreateFont();
}

// The holder acts as its own parent: what the block leaves open comes from the font held now.
FontInstance* FontHolder::MakeDerived(const FontBlock* block)
{
    return MakeFromBlock(this, block);
}

FontInstance* FontHolder::CopyFrom(FontInstance* source)
{
    FontInstance* made = CreateFont();
    if (source) {
        // The colour is copied separately, because a Windows font carries none.
        made->SetColour(source->GetColour());
        made->SetFromFont(source->GetFont());
    }
    return Realised(made);
}

FontInstance* FontHolder::SetFromLogFont(const LOGFONTA& logFont, std::int32_t colour)
{
    FontInstance* made = CreateFont();
    made->SetColour(colour);
    made->SetFromLogFontA(&logFont);
    return Realised(made);
}

// False means either that no font is held or that the request changed nothing. The font is
// realised before FontChanged, so that an override already finds the new metrics.
bool FontHolder::SetFont(FontInstance* parent, const FontRequest& request)
{
    if (!font || !ChangeFont(*font, parent, request))
        return false;
    Realised(font);
    FontChanged();
    return true;
}

void FontHolder::GetFont(Ufo* face, Ufo* size, Ufo* colour, Ufo* charSet, Ufo* style)
{
    if (!font)
        return;
    if (face) {
        Mor$PushCString(font->GetFace());
        face->Pop();
    }
    if (size)
        size->Assign(font->GetSize());
    if (colour)
        colour->Assign(font->GetColour());
    if (charSet)
        charSet->Assign(font->GetCharSet());
    if (style)
        style->Assign(font->GetStyle());
}

bool FontHolder::IsFontProperty(int prop)
{
    return (prop >= Prop::FontName && prop <= Prop::FontStyle) || prop == Prop::FontCharSet || prop == Prop::CPI;
}

// True means that the property was handled, even if the font stayed as it was; only FontChanged
// depends on a real change. A null value is passed on for the face name but refused for the
// numeric properties.
bool FontHolder::SetProperty(int prop, const char* value)
{
    if (!font || !IsFontProperty(prop) || (!value && prop != Prop::FontName))
        return false;
    const bool changed = prop == Prop::FontName ? font->SetTextProperty(prop, value)
                                                : font->SetNumberProperty(prop, PropertyNumber(value));
    if (changed)
        FontChanged();
    return true;
}

bool FontHolder::GetProperty(int prop) const
{
    if (!font || !IsFontProperty(prop))
        return false;
    if (prop == Prop::FontName)
        return AnswerText(font->GetFace());
    std::int32_t number = 0;
    // Nothing is pushed when the font has no such number, so false tells the caller that the value
    // stack is untouched.
    return font->GetNumberProperty(prop, &number) && AnswerLong(number);
}
