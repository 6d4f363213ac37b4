#include "controls/richtext/rtf_control.h"

#include "controls/richtext/rich_edit_library.h"
#include "controls/richtext/rich_format.h"
#include "controls/richtext/rtf_ole_callback.h"

#include "core/stack/stack_text.h"
#include "window/fields/std_listeners.h"
#include "window/screens/system_look.h"

#include <morvane/dynstr.h>
#include <morvane/field_creator.h>
#include <morvane/fonts.h>
#include <morvane/input.h>
#include <morvane/reportscreen.h>
#include <morvane/use_binding.h>
#include <morvane/value_stack.h>
#include <morvane/window_class.h>
#include <morvane/winmsg.h>

#include <richole.h>

namespace {

ctlclassinfo rtfClass;
const ControlRegistration registration{ObjectType::RichText, MakeFromRecord<RtfControl, Dtext>};

constexpr DWORD BaseStyle = WS_CLIPCHILDREN | ES_SUNKEN | ES_MULTILINE;
constexpr DWORD NoDragDrop = 0x8; // ES_NOOLEDRAGDROP
constexpr DWORD WindowedStyle = ES_SAVESEL | ES_WANTRETURN | ES_NOHIDESEL;
constexpr DWORD EventMask = ENM_CHANGE | ENM_SCROLL | ENM_SELCHANGE | ENM_LINK;

} // namespace

RtfControl& ControlOfHost(RtfHost* host)
{
    return *static_cast<RtfControl*>(static_cast<RtfHostBase*>(host));
}

RtfControl::RtfControl(const Dtext* record, FieldCreator& creator) : EditBaseControl(record, creator)
{
    EnsureRichEditLibrary();
    rtfClass.init("MorRTF", ControlProcedure<rtfClass>, RichEditClassName(), 0);
    windowClass = &rtfClass;
    InitState();
    EditFlags &= ~EditOption::TextSingle;

    DWORD style = BaseStyle;
    if (HasEditFlag(EditOption::Upr))
        style |= NoDragDrop;
    switch (flags & Attr::Justification) {
    case Attr::Right: style |= ES_RIGHT; break;
    case Attr::Center: style |= ES_CENTER; break;
    default: break;
    }
    DWORD exStyle = 0;
    if (IsThemed()) {
        exStyle |= WS_EX_STATICEDGE;
        edgeExStyle = WS_EX_STATICEDGE;
    } else {
        edgeExStyle = WS_EX_CLIENTEDGE;
    }
    if (HasFlag(Attr::Trn))
        exStyle |= WS_EX_TRANSPARENT;
    if (!IsWindowless()) {
        style |= WindowedStyle;
        if (HasEditFlag(EditOption::ReadOnly))
            style |= ES_READONLY;
    }
    style |= WS_VISIBLE | WS_TABSTOP;
    create(record, creator, style, nullptr, exStyle);

    ownEditor = IsWindowless() ? new RtfWindowlessEditor : new RichEditor;
    editor = ownEditor;
    editor->Attach(this, hwnd, nullptr);
    if (IsWindowless())
        SetTargetDevice(0, nullptr);
    else
        SetIBeamCursor();
    SetupWindow(colours.GetRGB(ColourTriple::Background));
    useIsFileName = (EditFlagsExtra & EditExtra::RichTextFile) != 0;
    MakeSource();
    SendMessageA(hwnd, EM_SETOPTIONS, ECOOP_OR, ECO_AUTOWORDSELECTION | (IsWindowless() ? 0 : ECO_SELECTIONBAR));
    SendMessageA(hwnd, EM_SETTYPOGRAPHYOPTIONS, TO_ADVANCEDTYPOGRAPHY, TO_ADVANCEDTYPOGRAPHY);
    if (HasFlag(Attr::HScroll))
        editor->ScrollBar(false)->Show();
    if (HasFlag(Attr::VScroll))
        editor->ScrollBar(true)->Show();
    borderKind = Border::NotApplied;
    ApplyBorder(false);
    redraw();
    LoadFromUse(true);
}

RtfControl::RtfControl(const RtfControl& source, FieldCreator& creator) : EditBaseControl(source, creator)
{
    EnsureRichEditLibrary();
    windowClass = &rtfClass;
    InitState();
    callback = source.callback;
    findText = source.findText;
    replaceText = source.replaceText;
    ownEditor = source.ownEditor ? static_cast<RichEditor*>(source.ownEditor->Clone()) : nullptr;
    editor = source.ownsEditor() || !source.editor ? ownEditor : source.editor->Clone();
    useIsFileName = (EditFlagsExtra & EditExtra::RichTextFile) != 0;
    MakeSource();
}

void RtfControl::InitState()
{
    changeCount = 0;
    callback = nullptr;
    oleCallback = nullptr;
    richEditOle = nullptr;
    source = nullptr;
    editor = nullptr;
    ownEditor = nullptr;
    targetDC = nullptr;
    loading = false;
    linkMin = linkMax = -1;
}

RtfControl::~RtfControl()
{
    if (source) {
        source->SaveIfModified();
        delete source;
        source = nullptr;
    }
    ReleaseOle();
    displayDC.reset();
    printerDC.reset();
    replacedPrinterDC.reset();
    if (editor && editor != ownEditor)
        editor->Destroy();
    if (ownEditor)
        ownEditor->Destroy();
    editor = ownEditor = nullptr;
}

control* RtfControl::Clone(FieldCreator& creator) const
{
    return new RtfControl(*this, creator);
}

// The copy's stream was made before it had a window, so it is made again over the new one before the document loads.
void RtfControl::createcopy(const control& other, FieldCreator& creator)
{
    EditBaseControl::createcopy(other, creator);
    const auto& original = static_cast<const RtfControl&>(other);
    editor->Attach(this, hwnd, original.editor);
    if (ownEditor && editor != ownEditor)
        ownEditor->Attach(this, hwnd, original.ownEditor);
    if (IsWindowless())
        SetTargetDevice(0, nullptr);
    SendMessageA(hwnd, EM_SETEVENTMASK, 0, EventMask);
    SetupOle();
    SetBackground(original.colours.GetRGB(ColourTriple::Background));
    SendMessageA(hwnd, EM_SETTYPOGRAPHYOPTIONS, TO_ADVANCEDTYPOGRAPHY, TO_ADVANCEDTYPOGRAPHY);
    if (HasFlag(Attr::HScroll))
        editor->ScrollBar(false)->Show();
    if (HasFlag(Attr::VScroll))
        editor->ScrollBar(true)->Show();
    borderKind = Border::NotApplied;
    ApplyBorder(false);
    redraw();
    delete source;
    source = nullptr;
    MakeSource();
    LoadFromUse(false);
}

// Without a colour of its own the window takes the system's window colour.
void RtfControl::SetBackground(COLORREF background)
{
    if (background == CLR_INVALID)
        SendMessageA(hwnd, EM_SETBKGNDCOLOR, 1, -1);
    else
        SendMessageA(hwnd, EM_SETBKGNDCOLOR, 0, background);
}

void RtfControl::SetupWindow(COLORREF background)
{
    SetBackground(background);
    SendMessageA(hwnd, EM_SETEVENTMASK, 0, EventMask);
    SetupOle();
}

void RtfControl::SetupOle()
{
    if (!HasWindow())
        return;
    IRichEditOle* ole = nullptr;
    if (!SendMessageA(hwnd, EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole)))
        ole = nullptr;
    richEditOle = ole;
    auto* created = new (std::nothrow) RtfOleCallback(*this, hwnd);
    if (!created)
        return;
    created->AddRef();
    oleCallback = created;
    SendMessageA(hwnd, EM_SETOLECALLBACK, 0, reinterpret_cast<LPARAM>(static_cast<IRichEditOleCallback*>(created)));
}

// Objects that are still open or active are closed without saving before the window goes.
void RtfControl::ReleaseOle()
{
    if (richEditOle) {
        const LONG count = richEditOle->GetObjectCount();
        for (LONG index = 0; index < count; ++index) {
            REOBJECT object{};
            object.cbStruct = sizeof object;
            if (FAILED(richEditOle->GetObject(index, &object, REO_GETOBJ_POLEOBJ)) || !object.poleobj)
                continue;
            if (object.dwFlags & REO_INPLACEACTIVE)
                object.poleobj->DoVerb(OLEIVERB_HIDE, nullptr, nullptr, 0, hwnd, nullptr);
            if (object.dwFlags & REO_OPEN)
                object.poleobj->Close(OLECLOSE_NOSAVE);
            object.poleobj->Release();
        }
        richEditOle->Release();
        richEditOle = nullptr;
    }
    if (oleCallback) {
        oleCallback->Release();
        oleCallback = nullptr;
    }
}

void RtfControl::MakeSource()
{
    if (useIsFileName)
        source = new RtfFileStream(*this, hwnd, use.get());
    else
        source = new RtfVarStream(*this, hwnd, use.get());
}

// The settings that the window is given on the way count as changes; a new control without a variable to load
// from still starts unmodified.
void RtfControl::LoadFromUse(bool acknowledge)
{
    const Loading during{*this};
    if (!use || !source) {
        if (editor)
            editor->SetModified(false);
        return;
    }
    source->Load();
    if (acknowledge)
        use->CheckChanged(false);
}

// ---- Operations of the control ----

void RtfControl::gettext(DynStr& out) const
{
    if (!editor)
        return;
    editor->PushText(0);
    out.cat(PopText());
}

void RtfControl::hide(bool on, bool own)
{
    if (!HasWindow())
        return;
    EditBaseControl::hide(on, own);
    if (visible())
        redraw();
    NotifyChanged(RtfChange::Hidden);
}

void RtfControl::dim(bool on, bool own)
{
    if (!HasWindow())
        return;
    EditBaseControl::dim(on, own);
    if (visible() && !IsWindowless())
        select(0, 0);
    NotifyChanged(RtfChange::Dimmed);
}

// The language's positions count from 1, so a range from 5 to 9 starts before the fifth character.
void RtfControl::select(unsigned start, unsigned end)
{
    if (!editor)
        return;
    if (start != end) {
        if (start != 0)
            --start;
        if (end == 0)
            end = start;
    }
    editor->Selection()->Set(static_cast<std::int32_t>(start), static_cast<std::int32_t>(end));
}

void RtfControl::update()
{
    if (editor)
        editor->SaveDocument();
}

void RtfControl::usechanged()
{
    if (rebinding_)
        return;
    {
        const Loading during{*this};
        if (editor)
            editor->Selection()->Collapse();
    }
    if (source) {
        // The program has put the name of the next document into the variable; saving the one shown may name
        // another file there, which must not take the place of the program's choice.
        if (useIsFileName) {
            const std::string wanted = source->NameInUse();
            if (source->IsModified())
                source->Save();
            source->SetFileNameFromUse(wanted.c_str());
        }
        const Loading during{*this};
        source->Load();
    }
    RedrawIfTransparent();
    if (!source && editor) {
        editor->EmptyUndoBuffer();
        editor->SetModified(false);
        NotifyChanged(RtfChange::Document);
        QueryCallback(RtfQuery::Loaded);
    }
    NotifyListeners(nullptr);
}

bool RtfControl::SetVarProperty(int prop, Ufo* value)
{
    if (prop != Prop::Use && prop != Prop::UseAlias)
        return EditBaseControl::SetVarProperty(prop, value);
    if (source) {
        source->SaveIfModified();
        delete source;
        source = nullptr;
    }
    {
        const Loading during{*this};
        if (editor)
            editor->Selection()->Collapse();
    }
    bool answer = false;
    {
        const bool was = std::exchange(rebinding_, true);
        answer = field::SetVarProperty(prop, value);
        rebinding_ = was;
    }
    MakeSource();
    {
        const Loading during{*this};
        if (use) {
            source->Load();
            use->CheckChanged(false);
        } else {
            source->Clear();
        }
    }
    RedrawIfTransparent();
    NotifyListeners(nullptr);
    NotifyChanged(RtfChange::UseRebound);
    return answer;
}

void RtfControl::RedrawIfTransparent()
{
    if (drawtransparent())
        redraw();
}

bool RtfControl::drawtransparent() const
{
    return editor && editor->IsTransparent();
}

void RtfControl::FontChanged()
{
    EditBaseControl::FontChanged();
    if (!ownEditor || !ownEditor->DefaultFormat())
        return;
    if (FontInstance* font = Font())
        ownEditor->DefaultFormat()->SetFromFont(font->GetFont(), font->GetColour());
}

bool RtfControl::enableSTD(int action)
{
    if (!editor)
        return false;
    switch (action) {
    case StdAction::Undo: return editor->CanUndo();
    case StdAction::Cut:
    case StdAction::Clear: return !editor->IsReadOnly() && enableSTD(StdAction::Copy);
    case StdAction::Copy: return editor->Selection()->GetType() != SEL_EMPTY;
    case StdAction::Paste: return editor->CanPaste(0);
    default: return false;
    }
}

bool RtfControl::SetLayoutStyles()
{
    if (!hwnd || !RightToLeftAvailable())
        return false;
    constexpr DWORD LayoutStyles = WS_EX_LAYOUTRTL | WS_EX_RIGHT | WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR;
    const DWORD current = GetWindowLongA(hwnd, GWL_EXSTYLE);
    DWORD wanted = current & ~LayoutStyles;
    const unsigned alignment = flags & Attr::Justification;
    const bool rightToLeft = static_cast<int>(layout) >= 2;
    if (!rightToLeft) {
        if (alignment == Attr::Right)
            wanted |= WS_EX_RIGHT;
    } else {
        wanted |= WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR;
        if (alignment == Attr::Left || alignment == 0)
            wanted |= WS_EX_RIGHT;
    }
    if (editor && !editor->IsRichTextMode()) {
        BIDIOPTIONS options{};
        options.cbSize = sizeof options;
        options.wMask = BOM_CONTEXTREADING | BOM_CONTEXTALIGNMENT;
        options.wEffects = rightToLeft ? BOE_CONTEXTREADING | BOE_CONTEXTALIGNMENT : 0;
        SendMessageA(hwnd, EM_SETBIDIOPTIONS, 0, reinterpret_cast<LPARAM>(&options));
    }
    if (wanted == current)
        return false;
    SetWindowLongA(hwnd, GWL_EXSTYLE, wanted);
    return true;
}

bool RtfControl::Pan(const InputData& input)
{
    if (!ownsEditor() || !ownEditor)
        return false;
    const POINT point = input.point ? input.point->screenPoint : POINT{};
    ownEditor->Pan(point, input.horizontalAmount, input.verticalAmount, input.flags);
    return true;
}

ScrollInterface* RtfControl::Scrollable()
{
    return enabled() && ownsEditor() && ownEditor ? ownEditor->Scrolling() : nullptr;
}

MoveTarget* RtfControl::Moveable()
{
    return enabled() && ownsEditor() && ownEditor ? ownEditor->Moving() : nullptr;
}

void RtfControl::ScrollBarsChanged()
{
    borderKind = Border::NotApplied;
    ApplyBorder(false);
    redraw();
}

// A rich-edit window answers no EM_GETMARGINS; its formatting rectangle tells them.
DWORD RtfControl::WindowMargins() const
{
    RECT format{};
    RECT client{};
    SendMessageA(hwnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    GetClientRect(hwnd, &client);
    const int left = std::max<int>(format.left - client.left, 0);
    const int right = std::max<int>(client.right - format.right, 0);
    return MAKELONG(left, right);
}
