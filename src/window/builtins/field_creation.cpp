// CREATE, CLONE and DESTROY.
#include <morvane/field_statements.h>

#include "foundation/threads/ranked_lock.h"
#include "window/activation/window_state.h"
#include "window/attachments/frame_screen.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_toolbar.h"
#include "window/builtins/create_request.h"
#include "window/screens/report_statements.h"
#include "window/screens/window_module.h"

#include <morvane/control.h>
#include <morvane/errors.h>
#include <morvane/event_builtins.h>
#include <morvane/threads.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <ranges>

namespace {

bool IsAnyOf(ObjectType type, std::initializer_list<ObjectType> types)
{
    return std::ranges::find(types, type) != types.end();
}

bool IsMenuEntry(ObjectType type)
{
    return type == ObjectType::Menu || type == ObjectType::Item;
}

bool IsReportPart(ObjectType type)
{
    using enum ObjectType;
    return IsAnyOf(type, {Header, Footer, Break, Form, Detail});
}

bool MayStandIn(ObjectType type, const property& parent, const reportscreen& window)
{
    using enum ObjectType;
    if (type == Radio)
        return parent.type == Option;
    if (type == Tab || parent.type == Sheet)
        return type == Tab && parent.type == Sheet;
    return window.IsScreen() || !IsAnyOf(type, {Region, Entry, Prompt, Combo, Spin, DropList, DropCombo, Progress,
                                                Slider, Sheet, SingleLine});
}

ChildList* ChildrenOf(property& object)
{
    control* container = object.IsField() ? AsControl(static_cast<field*>(&object)) : nullptr;
    return container ? container->Owns() : nullptr;
}

// The control behind which a new child of a container comes in the tab order.
field* LastDescendant(ChildList& list)
{
    for (field* child : list.children() | std::views::reverse) {
        if (child->type == ObjectType::Region)
            continue;
        ChildList* inner = ChildrenOf(*child);
        field* deeper = inner ? LastDescendant(*inner) : nullptr;
        return deeper ? deeper : child;
    }
    return nullptr;
}

// The number of the last of the frame's controls that lead a window's toolbar, other than the one given; 0 for none.
int LastFrameControl(const ChildList& controls, const field& made)
{
    int last = 0;
    for (const field* child : controls.children()) {
        if (child == &made || !child->HasMode(Mode::FromFrame))
            break;
        last = child->feq;
    }
    return last;
}

bool MayCreateNow(ObjectType type)
{
    return !RtlModalFlag() || IsMenuEntry(type);
}

// Whether a new field of that type (with CreateOnToolbar) under that parent goes onto the window's toolbar.
bool IsOnToolbar(reportscreen* window, int type, int parent)
{
    const property* parentObject = FindFieldByEquate(window, parent);
    return (type & CreateOnToolbar) || (parentObject && parentObject->type == ObjectType::ToolBar);
}

// On the window's own thread: the new field's number, or 0 when nothing was made.
int CreateIn(reportscreen* window, int equate, int type, int parent, int position, const field* source)
{
    if (!window->hwnd || type < 0 || type > UINT8_MAX || (equate != 0 && window->fieldTable.Find(equate)))
        return 0;
    // Not inside the report's own PRINT, whose sections are printing their controls. A copy is refused as a CLONE.
    if (RefusedInsideOwnStatement(window, source ? "CLONE" : "CREATE"))
        return 0;
    if (const screen* shown = AsScreen(window);
        shown && (shown->closing || equate > screen::childIdBase || equate < -screen::childIdBase))
        return 0;

    CreateRequest request;
    request.type = static_cast<ObjectType>(type & ~CreateOnToolbar);
    request.source = source;
    request.equate = equate;
    request.parent = parent;
    request.position = position;
    request.fromFrame = window->IsFrame();
    request.onToolbar = IsOnToolbar(window, type, parent);
    request.Apply(window);
    if (!request.created)
        return 0;

    // The source may be gone by the time that another thread comes to its copy, so that clones the frame's new field.
    if (const field* made = request.fromFrame ? window->GetFieldData(request.equate, true) : nullptr) {
        request.source = source ? made : nullptr;
        MergeIntoAllThreads(request);
    }
    return request.equate;
}

// A field is made, numbered and copied into the frame's MDI windows by the target's own thread, which owns its fields
// and its controls' windows. The caller's checked build is held to the numbering's rank all the same, wherever the
// numbering is then taken.
void NoteFieldNumbering(bool numbers)
{
    if (numbers)
        NoteLockTaking(&FieldNumbersLock(), LockRank::FieldNumbers, "field numbers");
}

struct DestroyRequest : CopiedRequest<DestroyRequest> {
    explicit DestroyRequest(int equate) : equate{equate} {}

    void Apply(reportscreen* window) override
    {
        field* doomed = window->GetFieldData(equate, true);
        if (!doomed || (isCopy && IsOwnField(*doomed)))
            return;
        ShrinkFieldRange(window, equate);
        if (!Concerns(window, doomed))
            return doomed->copyfeq(AsScreen(window), false);
        // The frame's DESTROY took it out before handing it on; another thread may still be copying it from the
        // frame's lists or from its own table.
        if (window->IsFrame())
            WaitForFrameFieldCopies();
        else
            TakeOutOfList(*doomed);
        delete doomed;
    }

    static void TakeOutOfList(field& doomed)
    {
        // Read by a thread that copies one of the frame's fields (FrameFieldToCopy).
        std::atomic_ref{doomed.destroyRequested}.store(true);
        if (doomed.HasMode(Mode::Windowless))
            doomed.redraw();
        if (doomed.parentList && doomed.parentList->IndexOf(&doomed) >= 0)
            doomed.parentList->RemoveChild(&doomed);
    }

    int equate;
};

} // namespace

void CreateRequest::Apply(reportscreen* window)
{
    // A copy on an MDI window's thread reads the frame's new field, and the frame may go on to destroy it.
    std::optional<CopyingFrameFields> copying;
    if (isCopy)
        copying.emplace();
    if (equate == 0)
        equate = NewEquate(window, type, onToolbar);
    if (window->fieldTable.Find(equate))
        return;
    if (isCopy && source &&
        !(source = application.frame ? application.frame.load()->GetFieldData(equate, true) : nullptr))
        return;

    FieldCreator creator;
    creator.window = window;
    creator.parentHwnd = window->hwnd;
    creator.numberingOffset = source ? 0 : equate;
    creator.mode = fromFrame ? std::uint32_t{Mode::FromFrame} : 0;
    created = CreateIn(window, creator);
}

bool CreateRequest::CreateIn(reportscreen* window, FieldCreator& creator)
{
    screen* shown = AsScreen(window);
    if (IsMenuEntry(type) || type == ObjectType::MenuBar)
        return shown && menuSupport && menuSupport->CreateAtRunTime(*shown, *this, creator);
    if (type == ObjectType::ToolBar)
        return shown && toolbarBuilder && toolbarBuilder->CreateAtRunTime(*shown, *this, creator);
    if (shown && (onToolbar || fromFrame))
        return CreateOnWindowToolbar(*shown, creator);

    property* parentObject = FindFieldByEquate(window, parent);
    if (!parentObject)
        return false;
    if (IsReportPart(type))
        return window->CreatePart(*parentObject, type, creator);
    if (!shown)
        return CreateUnder(*parentObject,
                           parentObject->IsField() ? ChildrenOf(*parentObject) : window->ControlsOfPart(*parentObject),
                           creator);
    if (parentObject->IsField() && static_cast<field*>(parentObject)->HasMode(Mode::InToolBar))
        return CreateOnWindowToolbar(*shown, creator);
    creator.parentHwnd = shown->clientHwnd;
    return CreateUnder(*parentObject, parent == 0 ? shown->InputRouter() : ChildrenOf(*parentObject), creator);
}

bool CreateRequest::CreateOnWindowToolbar(screen& window, FieldCreator& creator)
{
    if (!window.toolbar)
        return false;
    if (window.IsMDIChild() && window.toolbar == toolbarFactory->FrameBar()) {
        if (isCopy) {
            if (field* shared = application.frame.load()->GetFieldData(equate, true))
                shared->copyfeq(&window, true);
            return true;
        }
        toolbarBuilder->TakeOwnCopy(window);
    }
    WindowToolbar* const frameBar = toolbarFactory->FrameBar();
    // As when the window opened: a toolbar of the frame's that does not merge is copied into no MDI window's, and one
    // of the window's that does not merge holds its own controls alone.
    if (isCopy && (!frameBar || !window.toolbar->Merges()))
        return false;
    creator.parentHwnd = window.toolbar->ToolbarHwnd();
    creator.mode |= Mode::InToolBar;
    property* container = NamesFrameBar(frameBar ? &frameBar->Object() : nullptr) ? &window.toolbar->Object()
                                                                                  : FindFieldByEquate(&window, parent);
    if (!container)
        return false;
    if (container->IsField() && static_cast<field*>(container)->HasMode(Mode::InToolBar))
        return CreateUnder(*container, ChildrenOf(*container), creator);
    ChildList& controls = window.toolbar->Controls();
    if (!CreateUnder(window.toolbar->Object(), &controls, creator))
        return false;
    // The frame's controls stand first on the window's toolbar, as its copy of the frame's toolbar put them when it
    // opened, and one that the frame makes later joins them there, ahead of the window's own. It keeps the frame's
    // position, as those do.
    if (control* made = isCopy && type != ObjectType::Region ? GetControlByEquate(&window, equate) : nullptr)
        made->Follow(LastFrameControl(controls, *made));
    return true;
}

bool CreateRequest::CreateUnder(property& parentObject, ChildList* list, FieldCreator& creator) const
{
    if (!list || !MayStandIn(type, parentObject, *creator.window))
        return false;
    creator.parentList = list;
    control* made =
        source ? AsControl(creator.InitFromControl(source, list, equate)) : creator.MakeControl(type, nullptr);
    if (!made)
        return false;
    if (source)
        made->createcopy(static_cast<const control&>(*source), creator);
    made->createdAtRunTime = true;
    list->AddChild(made, list->Owner() && type != ObjectType::Region ? LastDescendant(*list) : nullptr);
    return true;
}

int Mor$CREATE(int equate, int type, int parent, int position)
{
    if (!MayCreateNow(static_cast<ObjectType>(type & ~CreateOnToolbar))) {
        RunTimeError(Error::CreateControlWhileModal);
        return 0;
    }
    NoteFieldNumbering(equate == 0);
    HandedAnswer made{0};
    WithTargetWindow(TargetUse::AwaitedChange, true,
                     made.Writer([equate, type, parent, position](reportscreen* window, int) {
                         return CreateIn(window, equate, type, parent, position, nullptr);
                     }));
    return made.Take();
}

namespace {

// A CLONE, made on the target's thread: the numbers that it was given and what it came to.
struct Cloning {
    int equate;
    int source;
    int parent;
    int position;
    int made = 0;
    bool refused = false;

    // From a field that this thread may read as it stands: one of its own windows', or one lent to it.
    void From(reportscreen* window, const field* original)
    {
        if (!original)
            return;
        if (!MayCreateNow(original->type))
            refused = true;
        else
            made = CreateIn(window, equate, static_cast<int>(original->type), parent, position, original);
    }

    void FromFrame(reportscreen* window);
    void Lent(HWND sourceWindow, reportscreen* window);
};

// Inside a copy of the frame's fields: the frame's field of that number, unless the frame's DESTROY has begun to take
// it away. The frame marks it before it reads which copies to wait for, so a copy that began later sees the mark, and
// one that began earlier is waited for.
const field* FrameFieldToCopy(int equate)
{
    const reportscreen* frame = application.frame.load();
    const field* found = frame ? frame->GetFieldData(equate) : nullptr;
    return found && !std::atomic_ref{const_cast<field*>(found)->destroyRequested}.load() ? found : nullptr;
}

// On a thread other than the frame's, which reads the frame's field inside a copy of the frame's fields, so that the
// frame deletes it only once the copy has ended. A new field's number is taken before, outside any copy: the frame's
// DESTROY holds the numbering of fields while it waits for this thread to apply it, which inside a copy it puts off.
void Cloning::FromFrame(reportscreen* window)
{
    ObjectType type{};
    {
        const CopyingFrameFields copying;
        const field* original = FrameFieldToCopy(source);
        if (!original)
            return;
        type = original->type;
    }
    if (!MayCreateNow(type)) {
        refused = true;
        return;
    }
    if (equate == 0)
        equate = NewEquate(window, type, IsOnToolbar(window, static_cast<int>(type), parent));
    const CopyingFrameFields copying;
    const field* original = FrameFieldToCopy(source);
    if (original && original->type == type)
        From(window, original);
}

// For a source window of another thread: the field is that thread's to look up, and it lends it to this thread for
// the copy, handing the making back to this thread and waiting meanwhile, so that nothing of the field changes or goes
// until the copy has ended. A field that the source window holds as a copy of the frame's is taken from the frame, as
// the frame's changes of it reach that window whatever it lends.
void Cloning::Lent(HWND sourceWindow, reportscreen* window)
{
    // The making is handed back through the target's own window, which a report has too (hidden): its thread takes
    // what is sent there. A report opened on another thread than this is handed through a screen of this thread's.
    const bool ownWindow = window->hwnd && GetWindowThreadProcessId(window->hwnd, nullptr) == GetCurrentThreadId();
    const HWND maker = ownWindow ? window->hwnd : PostableWindowOfThread(GetCurrentThreadId());
    if (!maker)
        return;
    // The source's thread reads nothing of this thread's: what it hands back is made here, on this Cloning.
    HandedAnswer framesOwn{false};
    HandToWindowsThread(sourceWindow, TargetUse::Read,
                        framesOwn.Writer([this, window, maker, source = source](reportscreen* from, int) {
                            const field* original = from->GetFieldData(source);
                            if (!original)
                                return false;
                            if (original->HasMode(Mode::FromFrame))
                                return true;
                            const LendingFields lent{*from};
                            // The field by value: the source's thread may be killed while the copy is made.
                            HandBackToWindowsThread(
                                maker, [this, window, original, number = lent.Number()](reportscreen*, int) {
                                    if (!LendingFields::BeginCopy(number))
                                        return;
                                    const Finally ended{[number] { LendingFields::End(number); }};
                                    From(window, original);
                                });
                            return false;
                        }));
    if (framesOwn.Take())
        FromFrame(window);
}

} // namespace

int Mor$CLONE(int equate, int source, int parent, int position, reportscreen* sourceWindow)
{
    NoteFieldNumbering(equate == 0);
    const Cloning asked{.equate = equate, .source = source, .parent = parent, .position = position};
    HandedAnswer cloned{asked};
    WithTargetWindow(TargetUse::AwaitedChange, true,
                     cloned.Writer([clone = asked, sourceWindow](reportscreen* window, int) mutable {
                         if (!sourceWindow) {
                             clone.From(window, window->GetFieldData(clone.source));
                             return clone;
                         }
                         // Whose the source window is, under the window list: the target's thread reads its own
                         // windows; another thread's window or report is read by that thread, the frame's inside a
                         // copy.
                         const NamedWindowFound from = FindNamedWindow(sourceWindow);
                         if (from.own)
                             clone.From(window, from.own->GetFieldData(clone.source));
                         else if (from.otherThreads && from.window == application.frame.load())
                             clone.FromFrame(window);
                         else if (from.otherThreads)
                             clone.Lent(from.otherThreads, window);
                         return clone;
                     }));
    // The error is the caller's, raised on its own thread.
    const Cloning clone = cloned.Take();
    if (clone.refused)
        RunTimeError(Error::CreateControlWhileModal);
    return clone.made;
}

namespace {

// On the window's own thread.
void DestroyIn(reportscreen* window, int first, int last)
{
    if (RefusedInsideOwnStatement(window, "DESTROY"))
        return;
    // Before the numbering, which the thread that copies a lent field may take for its copy.
    WaitForLentFields(window);
    const Locked held{FieldNumbersLock()};
    const std::optional range = FieldsNamed(window, first, last);
    if (!range)
        return;
    ForEachEquate(window, *range, [window](int equate) {
        field* doomed = window->GetFieldData(equate, true);
        if (!doomed)
            return;
        DestroyRequest request{equate};
        if (window->IsFrame()) {
            // Out of the frame's lists before the MDI threads are handed the DESTROY: a copy that another thread
            // makes later cannot take the field, and a thread that has copied it already is handed the DESTROY.
            DestroyRequest::TakeOutOfList(*doomed);
            // No MDI window may still hold the frame's field when that goes.
            MergeIntoAllThreadsAndWait(request);
        } else {
            window->RefreshBarFields(equate, equate);
        }
        request.Apply(window);
    });
}

} // namespace

void Mor$DESTROY(int first, int last)
{
    NoteFieldNumbering(true);
    WithTargetWindow(TargetUse::AwaitedChange, true,
                     [first, last](reportscreen* window, int) { DestroyIn(window, first, last); });
}
