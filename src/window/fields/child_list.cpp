#include <morvane/child_list.h>

#include "images/comments/meta_comments.h"
#include "window/activation/window_state.h"

#include <morvane/control.h>
#include <morvane/field_creator.h>

#include <algorithm>
#include <mutex>
#include <ranges>

namespace {

// Held over each change of a list's order and over the copy that another thread takes: only the frame's lists are
// read from other threads, whose MDI windows copy the frame's fields, but a list does not know whose it is.
std::mutex listsLock;

// A visitor may run the program's code, which may create and destroy controls; hence the index.
void ForEachField(const ChildList& list, auto visit)
{
    for (std::size_t index = 0; index < list.count(); ++index)
        visit(*list.children()[index]);
}

void ForEachControl(const ChildList& list, auto visit)
{
    ForEachField(list, [&](field& child) {
        if (control* found = AsControl(&child))
            visit(*found);
    });
}

// The first answer of the controls that are not hidden by themselves, from the topmost down.
control* FindFromTop(const ChildList& list, auto find)
{
    for (field* child : std::views::reverse(list.children())) {
        control* candidate = AsControl(child);
        if (control* found = candidate && !candidate->HasFlag(Attr::Hide) ? find(*candidate) : nullptr)
            return found;
    }
    return nullptr;
}

POINT CursorPosition()
{
    POINT point{};
    GetCursorPos(&point);
    return point;
}

ChildClass PrintClassOf(const control& child)
{
    if (child.type == ObjectType::Text || child.type == ObjectType::RichText)
        return ChildClass::FlowingText;
    return child.HasMode(Mode::Windowless) ? ChildClass::Graphic : ChildClass::Control;
}

void PrintChild(control& child, HDC dc, HDC referenceDc)
{
    RECT area{};
    child.GetPrintRect(area);
    // In a report SKIP means that the control's lines are closed up when it prints nothing.
    const bool collapsible = child.HasFlag(Attr::Skip);
    bool printed = false;
    if (child.visible()) {
        WriteComment(dc, ChildOriginComment{.left = area.left,
                                            .top = area.top,
                                            .height = area.bottom - area.top,
                                            .childClass = PrintClassOf(child)});
        bool done = false;
        printed = child.print(dc, referenceDc, done);
        if (!done && (printed || collapsible))
            ChildList::ReportExtent(&child, std::max(area.left, area.right), std::max(area.top, area.bottom));
    }
    if (collapsible)
        child.TopList()->AddSpan(area.top, area.bottom, printed);
}

} // namespace

void ChildList::AddChild(field* child, field*)
{
    const std::scoped_lock held{listsLock};
    children_.push_back(child);
}

void ChildList::RemoveChild(field* child)
{
    const std::scoped_lock held{listsLock};
    std::erase(children_, child);
}

std::vector<field*> ChildList::Copy() const
{
    const std::scoped_lock held{listsLock};
    return children_;
}

field* ChildList::Owner()
{
    return nullptr;
}

void ChildList::ChildChanged(field*) {}

BrushDescriptor* ChildList::InheritedColour(int, bool, BrushDescriptor* fallback)
{
    return fallback;
}

ChildList* ChildList::TopList()
{
    return this;
}

FontInterface* ChildList::DrawContext()
{
    return nullptr;
}

HWND ChildList::ClientHwnd()
{
    return nullptr;
}

void ChildList::GetClientRect(RECT* area)
{
    if (!::GetClientRect(ClientHwnd(), area))
        *area = {};
}

void ChildList::EraseBackground(HDC, const RECT*, bool) {}

void ChildList::PaintClient(HDC, const RECT*, bool) {}

void ChildList::GrowExtent(int, int) {}

void ChildList::AddSpan(int, int, bool) {}

int ChildList::IndexOf(const field* child) const
{
    const auto found = std::ranges::find(children_, child);
    return found == children_.end() ? -1 : found - children_.begin();
}

void ChildList::InsertAt(field* child, std::size_t index)
{
    const std::scoped_lock held{listsLock};
    children_.insert(children_.begin() + std::min(index, children_.size()), child);
}

void ChildList::MoveAfter(field* child, const field* after)
{
    const std::scoped_lock held{listsLock};
    std::erase(children_, child);
    const auto place = std::ranges::find(children_, after);
    children_.insert(place == children_.end() ? children_.begin() : std::next(place), child);
}

bool ChildList::IsAncestorOf(const field* descendant) const
{
    for (const field* level = descendant; level; level = level->Parent()) {
        if (level->parentList == this)
            return true;
    }
    return false;
}

void ChildList::CreateChildren(const Dcontrolfield* first, FieldCreator& creator)
{
    for (const Dcontrolfield* record = first; record; record = record->next.get()) {
        if (control* made = creator.MakeControl(record->type, record))
            AddChild(made, nullptr);
    }
}

void ChildList::CloneChildren(const ChildList& source, FieldCreator& creator)
{
    // The source may be the frame's, and this another thread.
    const CopyingFrameFields copying{source};
    for (field* original : source.Copy()) {
        field* copy = creator.InitFromControl(original, this, 0);
        if (control* copiedControl = AsControl(copy))
            copiedControl->createcopy(static_cast<control&>(*original), creator);
        AddChild(copy, nullptr);
    }
}

void ChildList::DestroyChildren()
{
    while (!children_.empty()) {
        std::unique_ptr<field> last;
        {
            const std::scoped_lock held{listsLock};
            last.reset(children_.back());
            children_.pop_back();
        }
    }
}

void ChildList::ForEachEnabled(bool disable)
{
    ForEachField(*this, [&](field& child) {
        if (!child.HasFlag(Attr::Disable))
            child.dimchild(disable);
    });
}

void ChildList::ForEachEnabledAlt(bool hide, Among which)
{
    ForEachField(*this, [&](field& child) {
        const Among kind = child.type == ObjectType::Ole ? Among::OleControls : Among::OtherControls;
        if (!child.HasFlag(Attr::Hide) && (which == Among::All || which == kind))
            child.hidechild(hide);
    });
}

void ChildList::PropagateProperty(int prop, const char* value)
{
    if (prop != Prop::Hlp && prop != Prop::Msg)
        return;
    ForEachField(*this, [&](field& child) {
        bool& inherits = prop == Prop::Hlp ? child.inheritsHelp : child.inheritsMessage;
        if (inherits) {
            child.SetProperty(prop, value);
            inherits = true;
        }
    });
}

bool ChildList::GetChildProperty(int prop, unsigned index) const
{
    return prop == Prop::Child && index < count() && AnswerLong(children_[index]->feq);
}

void ChildList::copyfeq(screen* other, bool add)
{
    // An MDI window's thread takes or drops the frame's fields this way.
    const CopyingFrameFields copying{*this};
    for (field* child : std::views::reverse(Copy()))
        child->copyfeq(other, add);
}

int ChildList::FindIncomplete()
{
    for (field* child : children_) {
        if (const int number = child->findincomplete())
            return number;
    }
    return 0;
}

const char* ChildList::GetDeepestHelp()
{
    for (field* child : children_) {
        if (const char* topic = child->active() ? child->getdeepesthelp() : nullptr)
            return topic;
    }
    return nullptr;
}

control* ChildList::ControlAtPoint(POINT point, unsigned required)
{
    return FindFromTop(*this, [&](control& child) { return child.findcontrol(point, required); });
}

control* ChildList::ControlAtCursor(unsigned required)
{
    return ControlAtPoint(CursorPosition(), required);
}

control* ChildList::GraphicAtPoint(POINT point)
{
    return FindFromTop(*this, [&](control& child) { return child.findgraphic(point); });
}

control* ChildList::GraphicAtCursor()
{
    return GraphicAtPoint(CursorPosition());
}

void ChildList::WindowResized()
{
    ForEachControl(*this, [](control& child) { child.onwindowresize(); });
}

void ChildList::DrawGraphics(HDC dc, const RECT* area)
{
    ForEachControl(*this, [&](control& child) {
        if (!child.HasFlag(Attr::Hide))
            child.drawgraphic(dc, area);
    });
}

void ChildList::ClipChildren(ClipInfo& clip)
{
    ForEachControl(*this, [&](control& child) { child.cliptocontrol(clip); });
}

void ChildList::PaintBeneathChildren(PaintBeneathInfo& info)
{
    ForEachControl(*this, [&](control& child) {
        if (!info.done)
            child.paintbeneath(info);
    });
}

void ChildList::PrintChildren(HDC dc, HDC referenceDc)
{
    ForEachControl(*this, [&](control& child) { PrintChild(child, dc, referenceDc); });
}

void ChildList::ReportExtent(control* child, int x, int y)
{
    if (ChildList* top = child->inReport || child->HasMode(Mode::InToolBar) ? child->TopList() : nullptr)
        top->GrowExtent(x, y);
}
