// The base of everything that a program names with a field equate: controls, menus and menu items.
#pragma once

#include <morvane/property.h>

#include <windows.h>

#include <memory>
#include <string>

class ChildList;
class CursorHolder;
class UseDesc;

// Bits of field::mode. The lowest three come from the FieldCreator.
namespace Mode {
enum : std::uint32_t {
    InToolBar = 0x0001,
    MenuElement = 0x0002,
    FromFrame = 0x0004, // belongs to the application frame's bars
    FromCreator = 0x0007,
    Look3D = 0x0008,
    AutoWidth = 0x0010,
    AutoHeight = 0x0020,
    Windowless = 0x0200, // paints into its parent; its own window is never shown
    EditsInList = 0x0400,
    KeyboardInput = 0x0800, // its tab stop follows PROP:Skip
    ReportsHotChange = 0x8000,
};
} // namespace Mode

// The values of the STD attribute.
namespace StdAction {
enum : int {
    WindowList = 1,
    TileWindow,
    CascadeWindow,
    ArrangeIcons,
    HelpIndex,
    HelpOnHelp,
    HelpSearch,
    Help,
    Cut = 10,
    Copy,
    Paste,
    Clear,
    Undo,
    Close,
    PrintSetup,
    TileHorizontal,
    TileVertical,
};
} // namespace StdAction

// Something that is enabled only while its standard action (STD) makes sense.
class StdActionListener {
public:
    virtual int STDID() const = 0;
    virtual void Dim(bool on) = 0;

protected:
    ~StdActionListener() = default;
};

// A CURSOR attribute: the name, and the cursor loaded for it. Copies share the cursor.
class MOR_CLASS NamedCursor {
public:
    // A name that does not load, or an empty one, gives the arrow.
    void Load(const char* cursorName);
    // Null until something was loaded.
    HCURSOR handle() const;
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::shared_ptr<CursorHolder> holder_;
};

// To destroy a field, take it out of its list (ChildList::RemoveChild) and delete it.
class MOR_CLASS field : public property, public StdActionListener {
public:
    // Both enter the field in the creator's window, but not yet in its list. The record may be null.
    field(const Dcontrolfield* record, FieldCreator& creator);
    field(const field& source, FieldCreator& creator);
    ~field() override;

    bool SetProperty(int prop, const char* value) override;
    bool SetVarProperty(int prop, Ufo* value) override;
    bool GetProperty(int prop) const override;
    bool IsField() const override;

    // Asked after every event: calls usechanged if the program has changed the USE variable, then checkqueuechanged.
    virtual void checkusechanged();
    // Shows the USE variable's value.
    virtual void usechanged();
    virtual void checkqueuechanged();
    // A new object of the same class, made with its (source, creator) constructor.
    virtual field* Clone(FieldCreator& creator) const = 0;
    virtual void select(unsigned start, unsigned end);
    virtual int choice() const;
    // Whether the field is required and still empty; the number of the first such field, this or one inside it.
    virtual bool incomplete();
    virtual int findincomplete();
    // `own` tells that the field itself was asked; dimchild and hidechild pass on a container's change.
    virtual void dim(bool on, bool own);
    virtual void dimchild(bool on);
    virtual void hidechild(bool on);
    virtual void resize();
    virtual void redraw();
    // Writes what the field shows into its USE variable.
    virtual void update();
    virtual bool IsControl() const;
    // The HLP text of the innermost active field that has one, or null.
    virtual const char* getdeepesthelp();
    // Neither disabled nor hidden, in a container that is active.
    virtual bool active() const;
    // Whether the window answers the field's KEY now.
    virtual bool TakesKeys() const;
    // Lets the containers bring the field into view before it is selected; false refuses the selection.
    virtual bool preselect(unsigned start, unsigned end);
    virtual bool preselectchild(field* child);
    int STDID() const override;
    void Dim(bool on) override;

    // The container (GROUP, OPTION, SHEET, TAB) that holds the field, or null.
    field* Parent() const;
    bool enabled() const;
    bool visible() const;
    // Whether a container has any of the bits, or the field itself has them all.
    bool inheritedflag(std::uint32_t mask) const;
    bool parentactive() const;
    bool showtips() const;
    // Takes KEY, MSG and HLP from the block (which may be null); what it lacks is inherited from the creator.
    void initfromdescriptor(const FieldBlock* block, FieldCreator& creator);
    // ERASE: empties the USE variable and shows it.
    void erase();
    // Sets the standard action and keeps the list of listeners in step.
    void SetStdAction(int action);

    bool HasMode(std::uint32_t mask) const { return (mode & mask) != 0; }
    void SetMode(std::uint32_t mask, bool on) { mode = on ? mode | mask : mode & ~mask; }

    ChildList* parentList = nullptr;
    std::uint32_t mode = 0; // Mode
    std::uint32_t hotKey = 0;
    std::string message;
    std::string help;
    bool inheritsMessage = false;
    bool inheritsHelp = false;
    NamedCursor cursor;
    std::unique_ptr<UseDesc> use;
    bool destroyRequested = false; // set by DESTROY, so that the events that name the field go with it

private:
    bool SetUseAddress(std::int32_t address);
    void LeaveScreen();

    int stdAction_ = 0;
};
