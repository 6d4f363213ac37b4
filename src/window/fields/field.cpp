#include <morvane/field.h>

#include "foundation/system/system_settings.h"
#include "window/events/event_posting.h"
#include "window/fields/std_listeners.h"

#include <morvane/child_list.h>
#include <morvane/errors.h>
#include <morvane/field_creator.h>
#include <morvane/image.h>
#include <morvane/resources.h>
#include <morvane/screen.h>
#include <morvane/use_binding.h>

namespace {

constexpr char ModuleName[] = "WSLFIELD";

// The values of PROP:UseAddress that are no address.
constexpr std::int32_t Unbind = 0;
constexpr std::int32_t BindAgain = -1;

bool IsGray(const reportscreen& window)
{
    return window.IsScreen() && static_cast<const screen&>(window).HasExtendedFlag(WindowAttr::Gray);
}

} // namespace

void NamedCursor::Load(const char* cursorName)
{
    name_ = cursorName ? cursorName : "";
    HINSTANCE module = FileModule;
    const HCURSOR loaded = LoadNamedCursor(name_.c_str(), &module, 0);
    holder_ = std::make_shared<CursorHolder>(loaded ? loaded : LoadCursor(nullptr, IDC_ARROW));
}

HCURSOR NamedCursor::handle() const
{
    return holder_ ? holder_->cursor : nullptr;
}

field::field(const Dcontrolfield* record, FieldCreator& creator)
    : property(record, creator), parentList(creator.parentList), mode(creator.mode)
{
    if (!window) {
        RunTimeError(Error::InternalError01, ModuleName);
        return;
    }
    RegisterField(window, this);
    if (!InReport() && (IsGray(*window) || HasMode(Mode::InToolBar)) && systemSettings.look3D)
        SetMode(Mode::Look3D, true);
    if (numbered && !HasMode(Mode::InToolBar | Mode::MenuElement))
        WidenFieldRange(window, feq);
}

field::field(const field& source, FieldCreator& creator)
    : property(source, creator), parentList(creator.parentList),
      mode((source.mode & ~Mode::FromCreator) | creator.mode), hotKey(source.hotKey), message(source.message),
      help(source.help), inheritsMessage(source.inheritsMessage), inheritsHelp(source.inheritsHelp),
      cursor(source.cursor), use(source.use ? source.use->Clone() : nullptr)
{
    if (!window) {
        RunTimeError(Error::InternalError02, ModuleName);
        return;
    }
    RegisterField(window, this);
    if (parentList)
        parentList->ChildChanged(this);
    SetStdAction(source.stdAction_);
}

field::~field()
{
    DropListenersOf(this);
    if (window && window->IsScreen())
        LeaveScreen();
}

void field::LeaveScreen()
{
    auto* owner = static_cast<screen*>(window);
    owner->ForgetField(this);
    // The children of a destroyed container go without being asked, and their events must not outlive them either.
    if (destroyRequested || !owner->closing)
        DropFieldEvents(owner, this);
}

void field::initfromdescriptor(const FieldBlock* block, FieldCreator& creator)
{
    inheritsMessage = !block || !block->message;
    inheritsHelp = !block || !block->help;
    message = inheritsMessage ? creator.message : block->message.c_str();
    help = inheritsHelp ? creator.help : block->help.c_str();
    if (block) {
        hotKey = block->hotKey;
        if (creator.parentList)
            creator.parentList->ChildChanged(this);
    }
}

bool field::SetProperty(int prop, const char* value)
{
    const int number = PropertyNumber(value);
    switch (prop) {
    case Prop::Msg:
        message = value ? value : "";
        inheritsMessage = false;
        return true;
    case Prop::Hlp:
        help = value ? value : "";
        inheritsHelp = false;
        return true;
    case Prop::Key:
        hotKey = number;
        if (parentList)
            parentList->ChildChanged(this);
        return true;
    case Prop::Cursor: cursor.Load(value); return true;
    case Prop::Std: SetStdAction(number); return true;
    case Prop::Disable: dim(number != 0, true); return true;
    case Prop::UseAddress: return SetUseAddress(number);
    default: return property::SetProperty(prop, value);
    }
}

bool field::SetUseAddress(std::int32_t address)
{
    if (address == Unbind)
        use.reset();
    else if (address != BindAgain)
        return SetVarProperty(Prop::Use, reinterpret_cast<Ufo*>(address));
    else if (use)
        use->Rebind();
    return true;
}

bool field::SetVarProperty(int prop, Ufo* value)
{
    if (prop != Prop::Use && prop != Prop::UseAlias)
        return property::SetVarProperty(prop, value);
    // The value may be the old binding's own, which therefore goes last.
    use = value ? UseDesc::CreateForValue(value, InReport()) : nullptr;
    if (use)
        usechanged();
    return true;
}

bool field::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::Parent: {
        const property* parent = parentList ? parentList->ParentObject() : nullptr;
        return AnswerLong(parent ? parent->feq : 0);
    }
    case Prop::ChildIndex: return AnswerLong(parentList ? parentList->IndexOf(this) + 1 : 0);
    case Prop::Cursor: return AnswerText(cursor.name());
    case Prop::Msg: return AnswerText(message);
    case Prop::Hlp: return AnswerText(help);
    case Prop::Key: return AnswerLong(hotKey);
    case Prop::UseAddress: return AnswerAddress(use ? use->Value() : nullptr);
    case Prop::Use:
    case Prop::UseAlias:
        if (use)
            use->Push();
        return use != nullptr;
    case Prop::Std: return AnswerLong(stdAction_);
    case Prop::Disable: return AnswerBool(HasFlag(Attr::Disable));
    case Prop::Visible: return AnswerBool(visible());
    case Prop::Enabled: return AnswerBool(enabled());
    default: return property::GetProperty(prop);
    }
}

bool field::IsField() const
{
    return true;
}

bool field::IsControl() const
{
    return false;
}

void field::checkusechanged()
{
    if (use && use->CheckChanged())
        usechanged();
    checkqueuechanged();
}

void field::erase()
{
    if (!use)
        return;
    use->binding().AssignString("");
    use->UpdateCopy();
    usechanged();
}

void field::usechanged() {}

void field::checkqueuechanged() {}

void field::update() {}

void field::select(unsigned, unsigned) {}

void field::resize() {}

void field::redraw() {}

int field::choice() const
{
    return 0;
}

bool field::incomplete()
{
    return false;
}

int field::findincomplete()
{
    return incomplete() ? feq : 0;
}

const char* field::getdeepesthelp()
{
    return nullptr;
}

bool field::preselect(unsigned, unsigned)
{
    return preselectchild(nullptr);
}

bool field::preselectchild(field*)
{
    field* parent = Parent();
    return !parent || parent->preselectchild(this);
}

void field::dim(bool on, bool own)
{
    if (own)
        SetFlag(Attr::Disable, on);
    if (parentList)
        parentList->ChildChanged(this);
}

void field::dimchild(bool on)
{
    dim(on, false);
}

void field::hidechild(bool on)
{
    hide(on, false);
}

int field::STDID() const
{
    return stdAction_;
}

void field::Dim(bool on)
{
    dim(on, true);
}

void field::SetStdAction(int action)
{
    DropListenersOf(this);
    stdAction_ = action;
    AddListener(this);
}

field* field::Parent() const
{
    return parentList ? parentList->Owner() : nullptr;
}

bool field::inheritedflag(std::uint32_t mask) const
{
    for (const field* ancestor = Parent(); ancestor; ancestor = ancestor->Parent()) {
        if (ancestor->HasFlag(mask))
            return true;
    }
    return (flags & mask) == mask;
}

bool field::enabled() const
{
    return !inheritedflag(Attr::Disable);
}

bool field::visible() const
{
    return !inheritedflag(Attr::Hide);
}

bool field::TakesKeys() const
{
    return enabled() && visible();
}

bool field::active() const
{
    return !HasFlag(Attr::Disable | Attr::Hide) && parentactive();
}

bool field::parentactive() const
{
    const field* parent = Parent();
    return !parent || parent->active();
}

bool field::showtips() const
{
    for (const field* level = this; level; level = level->Parent()) {
        if (level->noTips)
            return false;
    }
    return !window->noTips && !systemSettings.noTips;
}
