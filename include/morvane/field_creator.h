// Turns compiled records into controls, menus and bars.
#pragma once

#include <morvane/api.h>
#include <morvane/description.h>

#include <windows.h>

class ChildList;
class FieldCreator;
class WindowMenuBar;
class WindowToolbar;
class control;
class field;
class reportscreen;
class screen;

enum class BarMode { Frame, Window, MdiChild };

// Where new objects go, and what they inherit.
struct CreationContext {
    reportscreen* window = nullptr;
    ChildList* parentList = nullptr;
    HWND parentHwnd = nullptr;
    POINT origin{};          // pixels added to every position
    std::uint32_t mode = 0;  // Mode bits for each field
    int numberingOffset = 0; // added to each record's field number
    const char* message = "";
    const char* help = "";
};

// The parts that records of different types hold in different places; null where the record has none.
struct RecordParts {
    const FieldBlock* fieldBlock = nullptr;
    const FontBlock* font = nullptr;
    const char* cursor = nullptr;
    const ColourBlock* colours = nullptr;
    const PositionBlock* position = nullptr;
    ReadingOrder layout = ReadingOrder::Inherited;
};

// Lives on the stack of whatever opens a window, creates a control or builds a bar, and holds no resources.
class MOR_CLASS FieldCreator : public CreationContext {
public:
    // Makes the record, which may be null, the current one.
    template <class Record>
    void UseRecord(ObjectType objectType, const Record* record)
    {
        type = objectType;
        recordFeq = record ? record->feq : 0;
        UseParts(record);
    }
    template <class Record>
    void UseParts(const Record* record);

    // Null for a type that nobody makes. The control is not yet in its list. CREATE passes no record, and gives
    // the field number as numberingOffset.
    control* MakeControl(ObjectType controlType, const Dcontrolfield* record);
    // Makes the controls of a chain and adds them to the list.
    void CreateChildren(ChildList* list, const Dcontrolfield* first);
    // The same, with other MSG and HLP texts to inherit.
    void CreateChildrenWithAtoms(ChildList* list, const Dcontrolfield* first, const char* inheritedMessage,
                                 const char* inheritedHelp);
    void CloneChildren(ChildList* list, const ChildList* source);
    // A clone that belongs to the list but is not yet in it, and has no window until control::createcopy. With field
    // number 0 it keeps the source's, and a container clones its children too.
    field* InitFromControl(const field* source, ChildList* list, int feq);

    // The record may be null; its own field number wins over `feq`.
    WindowMenuBar* makemenubar(const Dmenubar* record, screen* owner, BarMode barMode, int feq);
    WindowToolbar* maketoolbar(const Dtoolbar* record, screen* owner, BarMode barMode, int feq);
    // Give an MDI child its own copy of the frame's bar; null for any other window.
    WindowMenuBar* MergeFrameMenubar(screen* child);
    WindowToolbar* MergeFrameToolbar(screen* child);
    // The new entry belongs to the list but is not yet in it.
    field* MakeMenu(const Dmenu* record, ChildList* list);
    field* MakeMenuItem(const Dmenuitem* record, ChildList* list);
    void CreateMenuChildren(ChildList* list, const Dcontrolfield* first);
    void CreateMenuChildrenWithAtoms(ChildList* list, const Dcontrolfield* first, const char* inheritedMessage,
                                     const char* inheritedHelp);

    RecordParts parts;
    int recordFeq = 0;
    ObjectType type = ObjectType::None;
    bool cloneChildren = false;

private:
    void BeginBar(screen* owner, BarMode barMode);
};

template <class Record>
void FieldCreator::UseParts(const Record* record)
{
    parts = {};
    if (!record)
        return;
    if constexpr (requires { record->fieldBlock; })
        parts.fieldBlock = &record->fieldBlock;
    if constexpr (requires { record->font; })
        parts.font = record->font.get();
    if constexpr (requires { record->cursor; })
        parts.cursor = record->cursor.get();
    if constexpr (requires { record->colours; })
        parts.colours = record->colours.get();
    if constexpr (requires { record->position; })
        parts.position = &record->position;
    if constexpr (requires { record->layout; })
        parts.layout = record->layout;
}

// Makes a control from a record, which may be null.
using ControlFactory = control* (*)(const Dcontrolfield* record, FieldCreator& creator);

// The factory of a class with the constructor (const Record*, FieldCreator&).
template <class Control, class Record>
control* MakeFromRecord(const Dcontrolfield* record, FieldCreator& creator)
{
    const auto* typed = static_cast<const Record*>(record);
    creator.UseParts(typed);
    return new Control(typed, creator);
}

// Each control type registers from its own source file:
//     const ControlRegistration registration{ObjectType::Button, MakeFromRecord<ButtonControl, Dbutton>};
// A LIST record with a drop count goes to the factory of DropList, a TEXT record to that of RichText or SingleLine
// when its options say so; the creator's type stays the record's.
class MOR_CLASS ControlRegistration {
public:
    enum class Scope { Everywhere, ReportsOnly }; // in a report, ReportsOnly wins
    ControlRegistration(ObjectType type, ControlFactory factory, Scope scope = Scope::Everywhere);
};

// Installs the factory of OLE controls, which a companion module supplies.
MOR_API void Mor$SetOleHook(ControlFactory factory);

// Installed by the menus. The creator is ready for the constructor when each of these is called.
class MenuFactory {
public:
    // The bar that MDI children merge with, or null.
    virtual WindowMenuBar* FrameBar() = 0;
    virtual WindowMenuBar* NewBar(WindowMenuBar* base, const Dmenubar* record, FieldCreator& creator) = 0;
    virtual field* NewMenu(const Dmenu* record, FieldCreator& creator) = 0;
    virtual field* NewItem(const Dmenuitem* record, FieldCreator& creator) = 0;
    // Makes the entries of a chain in the list of a menu or bar, merging them with those that it holds.
    virtual void MergeRecords(ChildList& list, const Dcontrolfield* first, FieldCreator& creator) = 0;

protected:
    ~MenuFactory() = default;
};

// Installed by the TOOLBAR, likewise.
class ToolbarFactory {
public:
    virtual WindowToolbar* FrameBar() = 0;
    virtual WindowToolbar* NewBar(WindowToolbar* base, const Dtoolbar* record, FieldCreator& creator) = 0;

protected:
    ~ToolbarFactory() = default;
};

inline MenuFactory* menuFactory = nullptr;
inline ToolbarFactory* toolbarFactory = nullptr;
