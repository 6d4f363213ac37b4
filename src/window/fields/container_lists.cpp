// The kinds of child list that hold controls.
#include <morvane/child_list.h>
#include <morvane/control.h>

void OrderedChildList::AddChild(field* child, field* after)
{
    // A REGION lies beneath everything else, wherever it stands in the list. An anchor may lie inside a nested
    // container, which then stands for it here; an anchor from outside the list is ignored.
    const field* holder = after;
    while (holder && holder->parentList != this)
        holder = holder->Parent();
    const int place = holder ? IndexOf(holder) : -1;
    if (place < 0 || child->type == ObjectType::Region || after->type == ObjectType::Region) {
        ChildList::AddChild(child, nullptr);
        return;
    }
    InsertAt(child, place + 1);
    SetWindowPos(static_cast<control*>(child)->hwnd, static_cast<control*>(after)->hwnd, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

ControlChildList::ControlChildList(control& container, FontInterface* childFont)
    : container_(container), childFont_(childFont)
{
}

void ControlChildList::AddChild(field* child, field* after)
{
    if (keeper)
        keeper->AddChild(child, after);
    else
        OrderedChildList::AddChild(child, after);
}

void ControlChildList::RemoveChild(field* child)
{
    if (keeper)
        keeper->RemoveChild(child);
    else
        OrderedChildList::RemoveChild(child);
}

property* ControlChildList::ParentObject()
{
    return &container_;
}

field* ControlChildList::Owner()
{
    return &container_;
}

// Hot keys are kept by the window or TOOLBAR, however deep the control lies.
void ControlChildList::ChildChanged(field* child)
{
    container_.parentList->ChildChanged(child);
}

BrushDescriptor* ControlChildList::InheritedColour(int kind, bool useDefault, BrushDescriptor* fallback)
{
    return container_.ColourEntry(kind, useDefault, fallback);
}

ChildList* ControlChildList::TopList()
{
    return container_.TopList();
}

FontInterface* ControlChildList::DrawContext()
{
    return childFont_ ? childFont_ : container_.parentList->DrawContext();
}

HWND ControlChildList::ClientHwnd()
{
    return container_.parentList->ClientHwnd();
}

void ControlChildList::GetClientRect(RECT* area)
{
    container_.parentList->GetClientRect(area);
}

void ControlChildList::EraseBackground(HDC dc, const RECT* area, bool noClip)
{
    container_.parentList->EraseBackground(dc, area, noClip);
}

void ControlChildList::PaintClient(HDC dc, const RECT* area, bool noClip)
{
    container_.parentList->PaintClient(dc, area, noClip);
}

void WindowChildList::SetFirst(InputFilter* filter)
{
    inputFilter_ = filter;
}

void WindowChildList::SetSecond(PointerFilter* filter)
{
    pointerFilter_ = filter;
}

void WindowChildList::SetChildSupportsZoom(int feq, bool on)
{
    if (control* child = ControlNumbered(feq))
        child->zoomGesture = on;
}

void WindowChildList::SetChildSupportsRotate(int feq, bool on)
{
    if (control* child = ControlNumbered(feq))
        child->rotateGesture = on;
}

InputTarget* WindowChildList::ParentInterface(int)
{
    return nullptr;
}

InputTarget* WindowChildList::FieldInterface()
{
    return nullptr;
}

control* WindowChildList::ControlNumbered(int feq)
{
    InputTarget* target = ParentInterface(feq);
    return target ? target->Control() : nullptr;
}
