// How an ENTRY is made, copied and sized.
#include "controls/entry/entry_control.h"

#include "controls/input_pictures/picture_key_editor.h"
#include "foundation/system/system_settings.h"
#include "window/attachments/menu_support.h"

#include <morvane/dynstr.h>
#include <morvane/field_creator.h>
#include <morvane/fonts.h>
#include <morvane/screen.h>
#include <morvane/ufo_strings.h>
#include <morvane/use_binding.h>
#include <morvane/window_class.h>
#include <morvane/windows_version.h>

namespace {

constexpr unsigned OwnVariableSize = 256;
constexpr int FreeTextLimit = 1023;

ctlclassinfo entryClass;
const ControlRegistration registration{ObjectType::Entry, MakeFromRecord<EntryControl, Dentry>};

} // namespace

EntryControl::EntryControl(const Dgenctrl* record, FieldCreator& creator, const EntryDeclaration& declaration)
    : BorderedControl(record, creator), options(declaration.options),
      picture(InputPicture::Create(declaration.picture)), value(picture->MakeValueHolder())
{
    entryClass.init("MorEdit", ControlProcedure<entryClass>, "Edit", CS_DBLCLKS);
    windowClass = &entryClass;
    theme.themeClass = ThemeClass::Edit;
    if (!HasFlag(Attr::Justification))
        SetFlag(Attr::Left, true);
    indent = declaration.indent == NotGiven ? 0 : ScaleX(window, declaration.indent);
    SetMode(Mode::KeyboardInput, true);
    unicode = Wsl$GetWindowsVersion() >= WindowsVersion::WindowsNT4;
    state.maskAllowed = (declaration.extraOptions & EditExtra::Mask) ||
                        (window->IsScreen() && static_cast<screen*>(window)->HasExtendedFlag(WindowAttr::Mask));
}

EntryControl::EntryControl(const Dentry* record, FieldCreator& creator)
    : EntryControl(record, creator, EntryDeclaration::Of(record))
{
    CreateEntryWindow(record, creator);
}

EntryControl::EntryControl(const EntryControl& source, FieldCreator& creator)
    : BorderedControl(source, creator), options(source.options), screenText(source.screenText),
      selection(source.selection), picture(InputPicture::Create(source.picture->GetPictureText())),
      value(picture->MakeValueHolder())
{
    state.maskAllowed = source.state.maskAllowed;
    value->Assign(*source.value);
    const Ufo* own = source.ownVariable.get();
    if (own && use && use->Value()->Address() == own->Address())
        BindOwnVariable(UfoPtr{own->Clone(CloneCopy)});
}

EntryControl::~EntryControl() = default;

control* EntryControl::Clone(FieldCreator& creator) const
{
    return new EntryControl(*this, creator);
}

void EntryControl::CreateEntryWindow(const Dgenctrl* record, FieldCreator& creator, DWORD style)
{
    const ReadingOrder order = InheritedLayout(creator.parts.layout);
    if (HasOption(EditOption::ReadOnly))
        style |= ES_READONLY;
    if (HasOption(EditOption::Password))
        style |= ES_PASSWORD;
    create(record, creator, style, picture->GetPictureText(), 0);
    if (!use && type != ObjectType::Combo && type != ObjectType::Spin)
        BindOwnVariable(NewUfo<CstringUfo>(nullptr, OwnVariableSize, true));
    SetLayout(order);
    SetIBeamCursor();
    settext(picture->GetPictureText());
    ResetBorder(*this, false);
}

void EntryControl::createcopy(const control& source, FieldCreator& creator)
{
    BorderedControl::createcopy(source, creator);
    SetLayout(source.layout);
    SetIBeamCursor();
    settext(picture->GetPictureText());
    ResetBorder(*this, false);
}

void EntryControl::BindOwnVariable(UfoPtr variable)
{
    ownVariable = std::move(variable);
    use = UseDesc::CreateForValue(ownVariable.get(), false);
}

void EntryControl::settext(const char* text)
{
    if (creating)
        return;
    SetPicture(text);
    if (use) {
        usechanged();
        use->UpdateCopy();
    }
    resize();
}

void EntryControl::gettext(DynStr& out) const
{
    out.cat(picture->GetPictureText());
}

void EntryControl::SetPicture(const char* text)
{
    picture = InputPicture::Create(text);
    const UfoPtr old = std::exchange(value, picture->MakeValueHolder());
    value->Assign(*old);
    state.valueFits = picture->LoadValue(*value);
    anchor.reset();
    dragPoint.reset();
    selection = {};

    state.masked = state.maskAllowed && !picture->HasNoCells() && !systemSettings.hide;
    state.templateShown = false;
    if (state.masked || picture->IsKeyIn())
        picture->CreateKeyEditor();
    SetOverwrite(UsesKeyEditor() ? !HasOption(EditOption::Ins) : HasOption(EditOption::Ovr));
    picture->SetEditFill(state.focused);
    SendMessageA(hwnd, EM_LIMITTEXT, picture->HasNoCells() ? FreeTextLimit : picture->GetDisplayWidth(), 0);
}

void EntryControl::SetOverwrite(bool on)
{
    state.overwrite = on || picture->IsKeyIn();
    if (UsesKeyEditor())
        picture->GetKeyEditor()->SetLeftToRight(state.overwrite);
}

void EntryControl::resize()
{
    if (HasFlag(Attr::Full) || HasMode(Mode::AutoWidth | Mode::AutoHeight))
        BorderedControl::resize();
    else
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void EntryControl::SetDefaultWidth(RECT& rect, const char* text)
{
    SetDefaultWidthForPicture(rect, text);
    if (borderKind == Border::NotApplied)
        borderKind = WantedBorderKind();
    rect.right += 2 * BorderWidth() + window->averageCharWidth;
}

void EntryControl::SetDefaultHeight(RECT& rect, const char*)
{
    rect.bottom = rect.top + charHeight + window->charHeight / 2;
}

bool EntryControl::SetLayoutStyles()
{
    return ApplyEditLayoutStyles(*this);
}

void EntryControl::FontChanged()
{
    SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->GetFont()), FALSE);
}

void EntryControl::ApplyBorder(bool repaint)
{
    if (!creating)
        BorderedControl::ApplyBorder(repaint);
}

BorderStyle EntryControl::WantedBorderKind() const
{
    if (drawtransparent() && !state.hasButton)
        return Border::None;
    if (!IsThemed() && HasMode(Mode::EditsInList))
        return Border::Line;
    return BorderedControl::WantedBorderKind();
}
