// The side of a drag that knows about ids: finding the window under the cursor, asking it, and posting the drop.
#include "window/services/drag_drop/drop_data.h"

#include "foundation/process/library_init.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/thread_lock.h"
#include "window/events/event_posting.h"
#include "window/input/drag_state.h"
#include "window/input/input_state.h"
#include "window/screens/window_module.h"
#include "window/support/child_windows.h"

#include <morvane/control.h>
#include <morvane/drop_target.h>
#include <morvane/events.h>
#include <morvane/image.h>
#include <morvane/resources.h>
#include <morvane/screen.h>
#include <morvane/window_utilities.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr char kPublicMark = '~';

DropData drop;

// EVENT:Drag; when the source's loop is done with it, the target hears of the drop.
class DragEventRecord final : public EventRecord {
public:
    DragEventRecord(screen* window, field* source, HWND target)
        : EventRecord{window, Event::Drag, source}, dropWindow{target}
    {
    }
    // A body that leaves its procedure never ends its event; the drop happens when the record goes.
    ~DragEventRecord() override { ReleaseAll(); }

    EventKind Kind() const override { return EventKind::Drag; }

    void End() override
    {
        if (activationCount == 0)
            return;
        activationCount = 0;
        // The window that took the drop may be another thread's.
        if (dropWindow)
            SendAnsweringSentMessages(dropWindow, QUERY_DRAGOVER, 1, 0);
    }

    EventPtr Clone(screen* target, EventCode newCode, field* newSubject) const override
    {
        if (newCode != Event::Drag)
            return EventRecord::Clone(target, newCode, newSubject);
        return std::make_unique<DragEventRecord>(target, newSubject, std::exchange(dropWindow, nullptr));
    }

private:
    mutable HWND dropWindow;
};

// The windows under the cursor may be other threads' and other programs': every send of the follower goes through the
// one send, which lets the program's thread lock go while it waits. A search or a match that sends several times
// gives one holder, which takes the lock back as the search or the match ends, before any of the program's code runs.
bool AnswersProbe(HWND window, ThreadLockLetGo& letGo)
{
    return SendAnsweringSentMessages(window, QUERY_DRAG, 0, 0, &letGo) != 0;
}

bool Contains(HWND window, POINT point)
{
    RECT area{};
    return GetWindowRect(window, &area) && PtInRect(&area, point);
}

struct ChildSearch {
    POINT point;
    ThreadLockLetGo& letGo;
    HWND answering = nullptr;
    HWND first = nullptr;
};

// Answers whether the search goes on.
bool ConsiderChild(HWND child, ChildSearch& search)
{
    if (!IsWindowEnabled(child) || !IsWindowVisible(child) || !Contains(child, search.point))
        return true;
    if (!search.first)
        search.first = child;
    if (!AnswersProbe(child, search.letGo))
        return true;
    search.answering = child;
    return false;
}

HWND FindDropWindow(const InputOwner& source, POINT point)
{
    const HWND sourceWindow = source.target->Handle();
    if (Contains(sourceWindow, point))
        return sourceWindow;
    const HWND captureWindow = source.window->hwnd;
    HWND root = captureWindow;
    if (!Contains(captureWindow, point)) {
        POINT onDesktop = point;
        ScreenToClient(GetDesktopWindow(), &onDesktop);
        root = ChildWindowFromPointEx(GetDesktopWindow(), onDesktop, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED);
    } else if (const HWND under = WindowFromPoint(point); under && IsOwnProcessWindow(under)) {
        if (IsMorClassWindow(under))
            root = under;
        else if (WslObjectFromHwnd(under))
            return under;
    }
    if (!root)
        return nullptr;
    // The root may be the frame, and the windows below it those of other threads, some of which may be destroying
    // theirs: they are listed first, while none does, and asked only then. Without the list the root itself answers.
    ThreadLockLetGo letGo;
    ChildSearch search{point, letGo};
    for (const HWND child : DescendantWindows(root).value_or(std::vector<HWND>{})) {
        if (!ConsiderChild(child, search))
            break;
    }
    return search.answering ? search.answering : search.first ? search.first : root;
}

// Offers each id in turn; another program sees only the public ones. Each offer is numbered under the lock before it
// is sent, and `offer` keeps the number of the last. Answers the id taken, or null.
const std::string* OfferIds(const std::vector<std::string>& ids, HWND window, bool foreign, unsigned& offer,
                            ThreadLockLetGo& letGo)
{
    for (const std::string& id : ids) {
        if (foreign && !id.starts_with(kPublicMark))
            continue;
        {
            const auto held = InputState::Instance().lock.Hold();
            offer = ++drop.offers;
        }
        const ATOM atom = GlobalAddAtomA(id.c_str());
        const LRESULT taken = SendAnsweringSentMessages(window, QUERY_DRAG, foreign, atom, &letGo);
        GlobalDeleteAtom(atom);
        if (taken)
            return &id;
    }
    return nullptr;
}

// The library's two cursors of a drag over the windows of the program. They are shared resource cursors, which
// the system frees with the library.
struct DragCursors {
    HCURSOR dropPossible = nullptr;
    HCURSOR noDrop = nullptr;
} dragCursors;

// EVENT:Drag to the source's window, unless its control is gone or has no field number.
void PostDragEvent(const InputOwner& source, HWND dropWindow)
{
    if (source.target->Alive() && source.target->ID() != 0)
        PostEventToWindow(source.window,
                          std::make_unique<DragEventRecord>(source.window, source.target->Control(), dropWindow));
}

void ShowDropCursor(bool matched)
{
    if (!programCursor.load())
        SetCursor(matched ? dragCursors.dropPossible : dragCursors.noDrop);
}

void RestoreCursor()
{
    if (const HCURSOR program = programCursor.load())
        SetCursor(program);
    else
        RefreshCursor();
}

class IdFollower final : public DragFollower {
public:
    void DragBegan() override
    {
        underCursor = nullptr;
        drop.dropWindow = nullptr;
        drop.foreignDropWindow = nullptr;
    }

    // Runs with the input lock free: it lists the windows under the cursor and sends to them, some of which may be
    // other threads' windows, and takes the lock only to read or change what the drag has found. After each send it
    // goes on only while the capture and the drop are those it began with: a window's answer, or another thread
    // meanwhile, may have ended the drag, begun another or forgotten the drop.
    HWND Follow(const InputOwner& source, POINT point, bool dragging, unsigned capture) override
    {
        InputLock& lock = InputState::Instance().lock;
        const HWND found = FindDropWindow(source, point);
        HWND left = nullptr;
        bool entered = false;
        unsigned resets = 0;
        {
            const auto held = lock.Hold();
            if (InputState::Instance().drag.Captures() != capture)
                return found;
            entered = dragging && found != underCursor;
            left = drop.dropWindow;
            underCursor = found;
            resets = drop.resets;
        }
        if (!dragging)
            return found;
        if (entered) {
            if (left)
                SendAnsweringSentMessages(left, QUERY_DRAGOVER, 0, 0);
            {
                const auto held = lock.Hold();
                if (!Unchanged(capture, resets))
                    return found;
                ResetDrop();
                underCursor = found;
                resets = drop.resets;
            }
            if (!Match(source, found, capture, resets))
                return found;
            source.target->ModalEvent(Event::Dragging, true);
            ShowDropCursor(!Found().dragId.empty());
        }
        if (const HWND over = DropWindow(capture, resets))
            SendAnsweringSentMessages(over, QUERY_DRAGMOVE, 0, MAKELPARAM(point.x, point.y));
        return found;
    }

    // The event and the cursor wait until the lock is free.
    void Drop(const InputOwner& source) override
    {
        const bool matched = !drop.dragId.empty();
        const HWND target = drop.dropWindow;
        underCursor = nullptr;
        drop.dropWindow = nullptr;
        const auto suspended = InputState::Instance().lock.Suspend();
        if (matched)
            PostDragEvent(source, target);
        RestoreCursor();
    }

    void ResetDrop() override
    {
        underCursor = nullptr;
        drop.Reset();
    }

    // A drop whose target or whose proposal names what goes is reset, which takes the proposal along: the follower
    // that waits for the answer would otherwise write the proposal into the drop once it is freed, or keep a match
    // with no target that posts the source EVENT:Drag for a window that went.
    void ForgetDrop(const InputOwner& gone) override
    {
        const auto names = [&](const screen* window, const InputTarget* owner) {
            return window == gone.window && (!gone.target || gone.target == owner);
        };
        if (names(drop.proposal.targetWindow, drop.proposal.targetOwner) || names(drop.targetWindow, drop.targetOwner))
            ResetDrop();
    }

private:
    // Under the lock: whether the capture and the drop are still those that the follower saw before it let the lock go.
    static bool Unchanged(unsigned capture, unsigned resets)
    {
        return InputState::Instance().drag.Captures() == capture && drop.resets == resets;
    }

    // Under the lock: the target that the window proposed in answer to the offer numbered `offer`, if any, becomes the
    // drop's.
    static void TakeProposal(HWND asked, unsigned offer)
    {
        const DropProposal& proposal = drop.proposal;
        if (proposal.offer != offer || proposal.asked != asked)
            return;
        drop.targetWindow = proposal.targetWindow;
        drop.targetOwner = proposal.targetOwner;
        drop.cookie = 0;
    }

    // A copy of what the drag has found, taken under the lock.
    static DropData Found()
    {
        const auto held = InputState::Instance().lock.Hold();
        return drop;
    }

    // The window that took the drag, while the capture and the drop are still those of `capture` and `resets`.
    static HWND DropWindow(unsigned capture, unsigned resets)
    {
        const auto held = InputState::Instance().lock.Hold();
        return Unchanged(capture, resets) ? drop.dropWindow : nullptr;
    }

    // Walks up from the window until one of its ancestors takes one of the source's ids. The ancestors are asked with
    // the lock free; the match is kept only while the capture and the drop are still those of `capture` and `resets`,
    // which is what it answers. The drop's target is the one that the window proposed in answer to the offer it took;
    // a window that answers without a proposal (a program's own answer) takes the drag with no target named. A target
    // that went meanwhile reset the drop as it was forgotten, so its answer is not kept. The source's ids are copied
    // before the first send: what this thread answers while it waits (a change of the source's drag ids that another
    // thread asks for, the program's own procedure destroying the source) may take an id away, its text with it, or
    // the list itself.
    static bool Match(const InputOwner& source, HWND window, unsigned capture, unsigned resets)
    {
        struct Offered {
            std::string id;
            HWND window;
            bool foreign;
            unsigned offer;
        };
        std::optional<Offered> found;
        {
            // The probes and offers send to other windows, with the program's thread lock let go; it is taken back
            // before the drag's state is looked at again.
            ThreadLockLetGo letGo;
            const DropIdList* host = source.target->DragHost();
            const std::vector<std::string> ids = host ? host->ids() : std::vector<std::string>{};
            for (bool foreign = false; window && host && !found;
                 window = (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) ? GetParent(window) : nullptr) {
                if (IsMorClassWindow(window))
                    foreign = !IsOwnProcessWindow(window);
                if (!AnswersProbe(window, letGo))
                    continue;
                unsigned offer = 0;
                if (const std::string* matched = OfferIds(ids, window, foreign, offer, letGo))
                    found = Offered{*matched, window, foreign, offer};
            }
        }
        const auto held = InputState::Instance().lock.Hold();
        if (!Unchanged(capture, resets))
            return false;
        if (!found)
            return true;
        drop.dragId = found->id;
        drop.dropWindow = found->window;
        if (found->foreign)
            drop.foreignDropWindow = found->window;
        else
            TakeProposal(found->window, found->offer);
        return true;
    }

    HWND underCursor = nullptr;
};

IdFollower follower;

void InstallFollower()
{
    dragCursors.dropPossible =
        LoadCursorA(systemSettings.libraryInstance, MAKEINTRESOURCEA(LibraryCursor::DropPossible));
    dragCursors.noDrop = LoadCursorA(systemSettings.libraryInstance, MAKEINTRESOURCEA(LibraryCursor::NoDrop));
    InputState::Instance().drag.SetFollower(&follower);
}

void RemoveFollower()
{
    InputState::Instance().drag.SetFollower(nullptr);
}

const LibraryInit init{
    {.priority = InitPriority::Default, .processInit = InstallFollower, .processTerm = RemoveFollower}};

} // namespace

DropData& CurrentDrop()
{
    return drop;
}
