// The lists in which windows, containers, menus, the TOOLBAR and report sections hold their fields, and through which
// a field reaches whatever holds it.
#pragma once

#include <morvane/api.h>
#include <morvane/description.h>

#include <windows.h>

#include <cstddef>
#include <vector>

class BrushDescriptor;
class ClipInfo;
class FieldCreator;
class FontInterface;
class InputTarget;
class control;
class field;
class property;
class screen;
struct InputData;
struct PointerInput;

// Asks what lies beneath a transparent control to paint itself into that control's device context.
struct PaintBeneathInfo {
    HDC dc;
    RECT area; // in the transparent control's client coordinates
    control* transparent;
    bool done; // the walk has reached the transparent control: the remaining siblings lie above it
    bool noClip;
};

// A list never destroys its children by itself: its holder calls DestroyChildren while it is still whole.
class MOR_CLASS ChildList {
public:
    // Which children a change of visibility is passed on to.
    enum class Among { All, OleControls, OtherControls };

    ChildList() = default;
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;
    virtual ~ChildList() = default;

    // Appends; an ordered list heeds `after`.
    virtual void AddChild(field* child, field* after);
    // Takes the child out without destroying it.
    virtual void RemoveChild(field* child);
    // The object that PROP:Parent names.
    virtual property* ParentObject() = 0;
    // The GROUP, OPTION, SHEET or TAB whose children these are; null for any other holder.
    virtual field* Owner();
    // A child's hot key has changed, or whether it is disabled or hidden.
    virtual void ChildChanged(field* child);
    // The colour (a slot of ColourTriple) of a child that has none of its own. Where no holder has one either the
    // answer is the fallback or, without that and with useDefault, the window's default.
    virtual BrushDescriptor* InheritedColour(int kind, bool useDefault, BrushDescriptor* fallback);
    // The list of the window, TOOLBAR or report section in which this one is nested: by default itself.
    virtual ChildList* TopList();
    // The font that children inherit, and their device context for measuring.
    virtual FontInterface* DrawContext();

    // The background of the children; a list without one answers a null window.
    virtual HWND ClientHwnd();
    virtual void GetClientRect(RECT* area);
    virtual void EraseBackground(HDC dc, const RECT* area, bool noClip);
    virtual void PaintClient(HDC dc, const RECT* area, bool noClip);

    // Asked of the top list of a TOOLBAR or report section: its controls reach as far as this point.
    virtual void GrowExtent(int x, int y);
    // Asked of the top list of a report section, for each SKIP control: whether the vertical range that it takes was
    // printed on, or may be closed up.
    virtual void AddSpan(int top, int bottom, bool kept);

    // For the list's own thread, which alone changes it.
    const std::vector<field*>& children() const { return children_; }
    // For any other thread: the children as they stand now.
    std::vector<field*> Copy() const;
    std::size_t count() const { return children_.size(); }
    // Counts from 0; -1 when the field is not in the list.
    int IndexOf(const field* child) const;
    // Puts the child at the index, or at the end if there is none such.
    void InsertAt(field* child, std::size_t index);
    // Moves a child behind another, or to the front.
    void MoveAfter(field* child, const field* after);
    bool IsAncestorOf(const field* descendant) const;

    // Makes a control from each record of the chain; the creator's parent list must be this one.
    void CreateChildren(const Dcontrolfield* first, FieldCreator& creator);
    void CloneChildren(const ChildList& source, FieldCreator& creator);
    // Deletes the children, last first.
    void DestroyChildren();

    // Pass a container's change on to the children that are not disabled, or hidden, by themselves.
    void ForEachEnabled(bool disable);
    void ForEachEnabledAlt(bool hide, Among which = Among::All);
    // Passes PROP:Msg and PROP:Hlp on to the children that inherit them.
    void PropagateProperty(int prop, const char* value);
    // PROP:Child.
    bool GetChildProperty(int prop, unsigned index) const;
    void copyfeq(screen* other, bool add);
    int FindIncomplete();
    const char* GetDeepestHelp();

    // The topmost control under a point of the screen; `required` is made of Qualify bits.
    control* ControlAtPoint(POINT point, unsigned required);
    control* ControlAtCursor(unsigned required);
    control* GraphicAtPoint(POINT point);
    control* GraphicAtCursor();

    void WindowResized();
    void DrawGraphics(HDC dc, const RECT* area);
    void ClipChildren(ClipInfo& clip);
    void PaintBeneathChildren(PaintBeneathInfo& info);
    void PrintChildren(HDC dc, HDC referenceDc);
    // Lets the report section or TOOLBAR that holds the control, if any, grow to include the point.
    static void ReportExtent(control* child, int x, int y);

    ReadingOrder layout = ReadingOrder::Inherited;

private:
    std::vector<field*> children_;
};

// A list of controls whose windows follow its order.
class MOR_CLASS OrderedChildList : public ChildList {
public:
    void AddChild(field* child, field* after) override;
};

// A container that decides itself where children go when they are added, and what follows when one is taken out.
// It calls ChildList's own AddChild and RemoveChild to change the list.
class ChildListKeeper {
public:
    virtual void AddChild(field* child, field* after) = 0;
    virtual void RemoveChild(field* child) = 0;

protected:
    ~ChildListKeeper() = default;
};

// The list of a GROUP, OPTION, SHEET or TAB. What the container does not have itself comes from the list that holds
// the container.
class MOR_CLASS ControlChildList : public OrderedChildList {
public:
    // Without a font of their own, the children inherit the one that the container inherits.
    explicit ControlChildList(control& container, FontInterface* childFont = nullptr);

    // Both go to the keeper when there is one.
    void AddChild(field* child, field* after) override;
    void RemoveChild(field* child) override;

    property* ParentObject() override;
    field* Owner() override;
    void ChildChanged(field* child) override;
    BrushDescriptor* InheritedColour(int kind, bool useDefault, BrushDescriptor* fallback) override;
    ChildList* TopList() override;
    FontInterface* DrawContext() override;
    HWND ClientHwnd() override;
    void GetClientRect(RECT* area) override;
    void EraseBackground(HDC dc, const RECT* area, bool noClip) override;
    void PaintClient(HDC dc, const RECT* area, bool noClip) override;

    ChildListKeeper* keeper = nullptr;

private:
    control& container_;
    FontInterface* childFont_;
};

// A program's filters see a window's input before its controls do; true consumes the record.
class InputFilter {
public:
    virtual bool MOR_CDECL Filter(const InputData* input) = 0;

protected:
    ~InputFilter() = default;
};

class PointerFilter {
public:
    virtual bool MOR_CDECL Filter(const PointerInput* input) = 0;

protected:
    ~PointerFilter() = default;
};

// What PROP:TouchInterface hands to the program, which calls it by slot.
class TouchInterface {
public:
    virtual void MOR_CDECL SetFirst(InputFilter* filter) = 0;
    virtual void MOR_CDECL SetSecond(PointerFilter* filter) = 0;
    virtual void MOR_CDECL SetChildSupportsZoom(int feq, bool on) = 0;
    virtual void MOR_CDECL SetChildSupportsRotate(int feq, bool on) = 0;

protected:
    ~TouchInterface() = default;
};

// The list of a window or TOOLBAR. It also routes the input tracker's records.
class MOR_CLASS WindowChildList : public OrderedChildList, public TouchInterface {
public:
    void MOR_CDECL SetFirst(InputFilter* filter) override;
    void MOR_CDECL SetSecond(PointerFilter* filter) override;
    void MOR_CDECL SetChildSupportsZoom(int feq, bool on) override;
    void MOR_CDECL SetChildSupportsRotate(int feq, bool on) override;

    InputFilter* GetFirst() const { return inputFilter_; }
    PointerFilter* GetSecond() const { return pointerFilter_; }
    // The input target of the control with that number, or for 0 the holder's own.
    virtual InputTarget* ParentInterface(int feq);
    virtual InputTarget* FieldInterface();

private:
    control* ControlNumbered(int feq);

    InputFilter* inputFilter_ = nullptr;
    PointerFilter* pointerFilter_ = nullptr;
};
