#include <morvane/field_creator.h>

#include "window/attachments/menu_support.h"
#include "window/attachments/window_toolbar.h"
#include "window/screens/window_module.h"

#include <morvane/child_list.h>
#include <morvane/control.h>
#include <morvane/screen.h>

#include <array>
#include <atomic>
#include <utility>

namespace {

// By type code. Filled while the library's static objects are constructed, except for the OLE factory.
using FactoryTable = std::array<std::atomic<ControlFactory>, 256>;
constinit FactoryTable factories{};
constinit FactoryTable reportFactories{};

// Gives a member of the creator another value for the duration of a nested construction.
template <class T>
class Temporarily {
public:
    Temporarily(T& member, std::type_identity_t<T> value) : member_(member), saved_(std::exchange(member, value)) {}
    Temporarily(const Temporarily&) = delete;
    ~Temporarily() { member_ = saved_; }

private:
    T& member_;
    T saved_;
};

// The attributes of LIST and TEXT may ask for another class of control.
ObjectType ClassOf(ObjectType type, const Dcontrolfield* record)
{
    if (record && type == ObjectType::List && static_cast<const Dlist*>(record)->dropCount != 0)
        return ObjectType::DropList;
    if (record && type == ObjectType::Text) {
        const auto* text = static_cast<const Dtext*>(record);
        if (text->extraOptions & EditExtra::RichText)
            return ObjectType::RichText;
        if (text->options & EditOption::TextSingle)
            return ObjectType::SingleLine;
    }
    return type;
}

ControlFactory FactoryFor(ObjectType type, const reportscreen* window)
{
    const auto code = static_cast<std::size_t>(type);
    const ControlFactory special = window && window->IsReport() ? reportFactories[code].load() : nullptr;
    return special ? special : factories[code].load();
}

// Makes a bar once the creator holds its record. An MDI child's starts as a copy of the frame's, under the same number.
// The bar's number is `feq` or its record's: CREATE gives the same number as the offset that numbers a control made
// without a record, which counted again would number the bar twice over, and the frame's entries that an MDI window's
// bar copies would lose theirs.
template <class Factory, class Record>
auto* NewBar(Factory& factory, const Record* record, BarMode barMode, int feq, FieldCreator& creator)
{
    const Temporarily ownNumbers{creator.numberingOffset, 0};
    const bool merges = barMode == BarMode::MdiChild && !(record && (record->flags & Attr::NoMerge));
    auto* base = merges ? factory.FrameBar() : nullptr;
    if (creator.recordFeq == 0)
        creator.recordFeq = feq == 0 && base ? base->Object().feq : feq;
    return factory.NewBar(base, record, creator);
}

} // namespace

ControlRegistration::ControlRegistration(ObjectType type, ControlFactory factory, Scope scope)
{
    (scope == Scope::ReportsOnly ? reportFactories : factories)[static_cast<std::size_t>(type)] = factory;
}

MOR_API void Mor$SetOleHook(ControlFactory factory)
{
    factories[static_cast<std::size_t>(ObjectType::Ole)] = factory;
}

control* FieldCreator::MakeControl(ObjectType controlType, const Dcontrolfield* record)
{
    UseRecord(controlType, record);
    const ControlFactory factory = FactoryFor(ClassOf(controlType, record), window);
    return factory ? factory(record, *this) : nullptr;
}

void FieldCreator::CreateChildren(ChildList* list, const Dcontrolfield* first)
{
    if (!list)
        return;
    const Temporarily inList{parentList, list};
    list->CreateChildren(first, *this);
}

void FieldCreator::CreateChildrenWithAtoms(ChildList* list, const Dcontrolfield* first, const char* inheritedMessage,
                                           const char* inheritedHelp)
{
    const Temporarily withMessage{message, inheritedMessage ? inheritedMessage : ""};
    const Temporarily withHelp{help, inheritedHelp ? inheritedHelp : ""};
    CreateChildren(list, first);
}

void FieldCreator::CloneChildren(ChildList* list, const ChildList* source)
{
    if (!list || !source)
        return;
    const Temporarily inList{parentList, list};
    list->CloneChildren(*source, *this);
}

field* FieldCreator::InitFromControl(const field* source, ChildList* list, int feq)
{
    if (!source)
        return nullptr;
    parts = {};
    recordFeq = feq;
    type = source->type;
    cloneChildren = feq == 0;
    const Temporarily inList{parentList, list};
    return source->Clone(*this);
}

void FieldCreator::BeginBar(screen* owner, BarMode barMode)
{
    window = owner;
    message = owner->message.c_str();
    help = owner->help.c_str();
    parentHwnd = owner->IsMDIChild() ? systemSettings.frameWindow : owner->hwnd;
    mode = barMode == BarMode::Frame ? std::uint32_t{Mode::FromFrame} : 0;
}

WindowMenuBar* FieldCreator::makemenubar(const Dmenubar* record, screen* owner, BarMode barMode, int feq)
{
    if (!owner || !menuFactory)
        return nullptr;
    const Temporarily keepHwnd{parentHwnd, parentHwnd};
    const Temporarily keepMode{mode, mode};
    BeginBar(owner, barMode);
    UseRecord(ObjectType::MenuBar, record);
    return NewBar(*menuFactory, record, barMode, feq, *this);
}

WindowToolbar* FieldCreator::maketoolbar(const Dtoolbar* record, screen* owner, BarMode barMode, int feq)
{
    if (!owner || !toolbarFactory)
        return nullptr;
    BeginBar(owner, barMode);
    UseRecord(ObjectType::ToolBar, record);
    return NewBar(*toolbarFactory, record, barMode, feq, *this);
}

WindowMenuBar* FieldCreator::MergeFrameMenubar(screen* child)
{
    if (!child->IsMDIChild() || !menuFactory)
        return nullptr;
    const Temporarily ownNumbers{numberingOffset, 0};
    if (WindowMenuBar* shared = menuFactory->FrameBar())
        shared->Object().copyfeq(child, false);
    return makemenubar(nullptr, child, BarMode::MdiChild, 0);
}

WindowToolbar* FieldCreator::MergeFrameToolbar(screen* child)
{
    if (!child->IsMDIChild() || !toolbarFactory)
        return nullptr;
    const Temporarily ownNumbers{numberingOffset, 0};
    if (WindowToolbar* shared = toolbarFactory->FrameBar())
        shared->Object().copyfeq(child, false);
    WindowToolbar* bar = maketoolbar(nullptr, child, BarMode::MdiChild, 0);
    RegisterField(child, &bar->Object());
    return bar;
}

field* FieldCreator::MakeMenu(const Dmenu* record, ChildList* list)
{
    UseRecord(ObjectType::Menu, record);
    const Temporarily inList{parentList, list};
    const Temporarily asMenu{mode, mode | Mode::MenuElement};
    return menuFactory ? menuFactory->NewMenu(record, *this) : nullptr;
}

field* FieldCreator::MakeMenuItem(const Dmenuitem* record, ChildList* list)
{
    UseRecord(ObjectType::Item, record);
    const Temporarily inList{parentList, list};
    const Temporarily asMenu{mode, mode | Mode::MenuElement};
    return menuFactory ? menuFactory->NewItem(record, *this) : nullptr;
}

void FieldCreator::CreateMenuChildren(ChildList* list, const Dcontrolfield* first)
{
    if (!list || !menuFactory)
        return;
    const Temporarily inList{parentList, list};
    mode |= Mode::MenuElement;
    menuFactory->MergeRecords(*list, first, *this);
}

void FieldCreator::CreateMenuChildrenWithAtoms(ChildList* list, const Dcontrolfield* first,
                                               const char* inheritedMessage, const char* inheritedHelp)
{
    const Temporarily withMessage{message, inheritedMessage ? inheritedMessage : ""};
    const Temporarily withHelp{help, inheritedHelp ? inheritedHelp : ""};
    CreateMenuChildren(list, first);
}
