// An APPLICATION with MDI windows on threads of their own, for the tests of the frame.
#pragma once

#include "support/import_diversion.h"
#include "support/test_thread.h"
#include "support/window/window_script.h"

#include <morvane/exceptions.h>
#include <morvane/open_close.h>
#include <morvane/screen.h>
#include <morvane/threads.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A thread of the language that runs the procedure, started at once.
class LanguageThread {
public:
    explicit LanguageThread(std::function<void()> procedure);
    ~LanguageThread();
    LanguageThread(const LanguageThread&) = delete;

    int number;
    std::atomic<bool> ended = false;

private:
    static void Run();
    static inline std::atomic<LanguageThread*> starting;
    std::function<void()> work;
};

// Lets the messages that other threads send to this one through, until the condition holds or the limit passes.
bool PumpUntil(const std::function<bool()>& condition, DWORD limit = hangBound);
// Waits serving only the messages that other threads send, as a thread does while it sends to another one itself.
bool WaitServingSentMessages(const std::function<bool()>& condition, DWORD limit = hangBound);
// Dispatches what this thread has been posted, but no more than a bound when one is given: a request that is posted
// anew as it is carried out would never let the queue run empty.
void DispatchPosted(int bound = std::numeric_limits<int>::max());

// A window of this thread whose procedure runs what another thread sends it: the work runs wherever this thread
// answers sent messages, in its own loop as in a wait of the library's.
class SentWork {
public:
    SentWork();
    ~SentWork();
    SentWork(const SentWork&) = delete;

    // Has this thread run the work as it answers this message, and waits until it has; false when it has not in time.
    // Work handed to one such window runs in the order that its messages are answered, none in another's place.
    bool Run(std::function<void()> work) const;
    // The same, without waiting.
    void Send(std::function<void()> work) const;
    // Whether this thread made the window.
    bool Made() const { return hwnd != nullptr; }

private:
    // A window of the class, which the first call registers.
    static HWND Make();
    static LRESULT CALLBACK Answer(HWND window, UINT id, WPARAM wParam, LPARAM lParam);

    HWND hwnd = nullptr;
};

// Kills a thread, whose sent work `work` is, once work sent to it holds it in a plain wait, and waits for its end;
// false when it did not come to that wait or end in time. A thread killed in its own wait for messages may be putting
// the process's windows on the screen, holding the display's lock, which every later drawing and free of a cursor would
// wait for; inside work that it answers there it holds nothing of the system's.
bool KillInSentWork(const SentWork& work, HANDLE thread);

// Makes every committed page of a stack that has ended unreadable, standing in for the system's free of it and the
// reuse of its memory: anything that then reads or writes there faults. Answers whether the stack is unreadable so,
// or freed already by the system, which may free an ended thread's stack as the next thread ends.
bool GuardEndedStack(const void* base);

// An event handler that passes every event on.
std::uint8_t IgnoreEvent(void* object);

// The caption's left end, where its small icon is: what the window DC shows there.
std::vector<COLORREF> CaptionStart(HWND window);
// An icon of one colour all over, at the size of a caption's icon.
HICON SolidIcon(COLORREF colour);

class TabBar;
// The frame's tab bar window, and the bar that it shows; null while the frame has none.
HWND TabBarWindow(HWND frame);
const TabBar* TabBarOf(HWND frame);

// A window class of the program's own for plain MDI children, with the procedure, the window colour for background and
// the icon if one is given, registered while the object lives.
class PlainChildClass {
public:
    PlainChildClass(const char* name, WNDPROC procedure, HICON icon = nullptr);
    ~PlainChildClass();
    PlainChildClass(const PlainChildClass&) = delete;

    const char* const name;
};

// What other threads hand a thread of the language to run between its events, taken in a look from its timer. What was
// posted or sent to the thread before an action was handed comes first: a look that took its timer message before
// those came, and finds the action, leaves all it finds for the next look, which the system makes only once the queue
// holds no posted message. A test that checks that a request left something out would otherwise pass whatever the
// request did. A thread whose queue is never empty never runs what it is handed, and the waits for it say so at their
// bound.
class HandedActions {
public:
    // From any thread.
    void Hand(std::function<void()> action);
    // On the thread, in a look: runs what has been handed, in its order, unless the thread's queue holds a posted or
    // sent message while `window` is there (once it has gone, its loop may end, so the actions run at once). False when
    // it was put off.
    bool RunDue(HWND window);
    // How often a look put what it found off, and whether one runs what it was handed now.
    int PutOff() const { return putOff.load(); }
    bool Running() const { return running.load(); }

private:
    std::mutex lock;
    std::vector<std::function<void()>> actions;
    std::atomic<int> putOff = 0;
    std::atomic<bool> running = false;
};

// Holds a thread of the language as it takes the timer message of its loop's next look, until Handed: what another
// thread posts to it and hands it meanwhile comes after that look began, the order that a busy machine may give any
// time. Handed posts a message of its own to the thread first, which Taken then tells whether the thread has taken.
// One at a time.
class HeldLook {
public:
    // On the thread to be held.
    HeldLook();
    // On the same thread.
    ~HeldLook();
    HeldLook(const HeldLook&) = delete;

    // From another thread: holds the thread's next look, and waits until it is held; false when it was not in time.
    bool Hold();
    // Posts the thread the message, runs `hand` (which hands the thread its action), and lets the look go on.
    void Handed(const std::function<void()>& hand);
    // Whether the thread has taken the message that Handed posted.
    static bool Taken() { return taken.load(); }

private:
    static LRESULT CALLBACK Taking(int code, WPARAM removing, LPARAM message);

    static inline const UINT marker = RegisterWindowMessageA("MorTestHeldLookMarker");
    static inline std::atomic<bool> armed = false;
    static inline std::atomic<bool> taken = false;
    static inline HANDLE held = nullptr;
    static inline HANDLE letGo = nullptr;
    DWORD thread = GetCurrentThreadId();
    HHOOK hook = nullptr;
};

// An MDI window on its own thread. It opens at once and stays in its loop until Finish, or until it is closed.
class MdiThread {
public:
    // `beforeOpen` runs on the new thread first; `builtIn` declares the window, a plain WINDOW with Mor$pwopen.
    explicit MdiThread(const decl::Node& structure, std::function<void()> beforeOpen = {},
                       DeclaringBuiltIn builtIn = Mor$pmopen);
    ~MdiThread();

    // Ends the window's loop, which closes it.
    void Finish() { finish = true; }
    bool Opened() const { return opened.load(); }
    HWND Hwnd() const { return hwnd.load(); }
    screen* Window() const { return window.load(); }
    bool Ended() const { return thread.ended.load(); }
    // The language's number of the window's thread.
    int ThreadNumber() const { return thread.number; }
    // The window is shown and its loop has taken the activation that a new window takes.
    bool Settled() const
    {
        const screen* shown = window.load();
        return shown && IsWindowVisible(hwnd.load()) && !shown->activationPending;
    }
    // What the thread saw when it opened the window: the run-time error, or 0.
    int OpenError() const { return openError.load(); }
    // The events that the window's loop has had so far, in their order.
    Events Heard() const;
    // Where the thread is, for a test that says why its wait for the thread passed its bound: opening its window, in
    // its loop (how often the loop has looked for what it is handed, and whether it runs some of it now), closing the
    // window, past that, or ended.
    std::string Whereabouts() const;

    // Runs on the window's thread, between its events, once the thread has handled what other threads posted or sent
    // to it before the action was handed over: a request of the frame's made before this call comes first.
    void RunOnThread(std::function<void()> action);
    // The same, and waits until the action has run; false when it has not run in time.
    bool RunAndWait(std::function<void()> action);
    // Holds the window's thread in a wait that answers nothing, as a thread does that waits in the program's hook for
    // its thread lock, while `step` runs on this thread; `first` runs on the window's thread as the hold begins. True
    // when the step let the thread go before the wait's bound, that is, when it did not wait for the thread.
    bool StepDoesNotWaitForIt(const std::function<void()>& step, std::function<void()> first = {});

private:
    Description description;
    std::function<void()> beforeOpen;
    std::atomic<bool> finish = false;
    std::atomic<bool> opened = false;
    std::atomic<int> openError = 0;
    std::atomic<HWND> hwnd = nullptr;
    std::atomic<screen*> window = nullptr;
    std::atomic<const char*> stage = "opening its window";
    std::atomic<int> looks = 0;
    HandedActions handed;
    mutable std::mutex heardLock;
    Events heard;
    LanguageThread thread;
};

// Has the frame's MDI client activate the window, and waits until it is the active child and has settled.
bool MadeActive(HWND frame, const MdiThread& child);
// Has this thread, the frame's, and the window's thread handle what each has posted or sent the other, until neither
// has anything left: what a test then reads follows every request that either made before. Empty once they have caught
// up; else what stopped it: the window's thread did not answer, or the two went on handing each other messages for a
// bound of rounds.
std::string CatchUp(MdiThread& child);

// What an MDI window holds of the frame's, read on its own thread: its bars, and whether it knows a field of the frame.
struct HeldOfFrame {
    const WindowMenuBar* menuBar = nullptr;
    const WindowToolbar* toolbar = nullptr;
    bool knowsField = false;
};
// Makes the window active and reads what it holds once it and the frame have carried out what the activation asked of
// them, with `equate` the frame's field asked about, into `held`. Empty when it read them; else whether the window did
// not become active, the two threads did not catch up, or its thread did not answer the read.
std::string ActiveAndHolding(HWND frame, MdiThread& child, int equate, HeldOfFrame& held);

// An APPLICATION frame whose toolbar holds button 10.
inline auto FrameWithANewButton()
{
    using namespace decl;
    return Application("Frame", At(0, 0, 500, 400),
                       ToolBar(At(0, 0, 400, 20), Button("New", Feq(10), At(2, 2, 40, 14))));
}

// An APPLICATION frame, open and past its first events, with two or three MDI windows on threads of their own, each
// given `style` too: First, Second and Third, 120 by 80 at (0, 0), (40, 40) and (80, 80). Threads started at once open
// their windows in whatever order they come to it; opened in turn, each once the one before has settled, the window
// opened last is the client's active child. They close in the opposite order.
class FrameWithMdiWindows {
public:
    enum Opening { AtOnce, InTurn };

    FrameWithMdiWindows(const decl::Node& frame, int count, Opening opening, const decl::Attribute& style = {});
    FrameWithMdiWindows(const FrameWithMdiWindows&) = delete;
    ~FrameWithMdiWindows();

    // Waits until every window has settled; opened in turn, until the last one has and is the active child.
    [[nodiscard]] bool Settled();
    HWND FrameWindow() const;
    MdiThread& operator[](size_t index) { return *windows_[index]; }

private:
    Opened frame_;
    Opening opening_;
    bool earlierSettled_ = true;
    std::vector<std::unique_ptr<MdiThread>> windows_;
};

// Counts the waits that the library begins on one thread while the object lives, answering sent messages: a thread
// that has begun one has come to where it waits for another thread, as for the turn to destroy windows.
class WaitsOnThread {
public:
    explicit WaitsOnThread(DWORD thread)
        : diversion{"user32.dll", "MsgWaitForMultipleObjects", reinterpret_cast<void*>(&Waiting)},
          extendedDiversion{"user32.dll", "MsgWaitForMultipleObjectsEx", reinterpret_cast<void*>(&WaitingEx)}
    {
        watched = thread;
        begun = 0;
        armed = false;
    }
    bool Diverted() const { return diversion.Diverted() || extendedDiversion.Diverted(); }
    static int Begun() { return begun; }
    // The next of those waits on the watched thread raises the long exception with the code instead, as the
    // program's code that answers a message there may, once it has run `first`; it is not counted.
    static void RaiseInTheNextWait(int code, std::function<void()> first)
    {
        raising = std::move(first);
        raisedCode = code;
        armed = true;
    }
    static void Disarm() { armed = false; }

private:
    // The system's own, past the diversion, which this program's imports share with the library's where the library
    // is linked into it.
    template <typename Function>
    static Function System(const char* name)
    {
        return reinterpret_cast<Function>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
    }
    static DWORD WINAPI Waiting(DWORD count, const HANDLE* handles, BOOL all, DWORD limit, DWORD wake)
    {
        Begin();
        return systemWait(count, handles, all, limit, wake);
    }
    static DWORD WINAPI WaitingEx(DWORD count, const HANDLE* handles, DWORD limit, DWORD wake, DWORD flags)
    {
        Begin();
        return systemWaitEx(count, handles, limit, wake, flags);
    }
    static void Begin()
    {
        if (GetCurrentThreadId() != watched)
            return;
        if (armed.exchange(false)) {
            std::exchange(raising, {})();
            RaiseLong(raisedCode);
        }
        ++begun;
    }
    // Found as the program starts, before any wait is diverted. Looked up inside the first diverted wait, they would
    // be looked up under the loader's lock, with every other thread's first diverted wait held until then: a thread
    // that begins or ends, holding the loader's lock while the library waits there for a lock of its own, would hold
    // up the thread that looks them up, and wait for it.
    static inline const auto systemWait = System<decltype(&MsgWaitForMultipleObjects)>("MsgWaitForMultipleObjects");
    static inline const auto systemWaitEx =
        System<decltype(&MsgWaitForMultipleObjectsEx)>("MsgWaitForMultipleObjectsEx");
    static inline DWORD watched = 0;
    static inline std::atomic<int> begun = 0;
    static inline std::atomic<bool> armed = false;
    static inline std::function<void()> raising;
    static inline int raisedCode = 0;
    LibraryImportDiversion diversion;
    LibraryImportDiversion extendedDiversion;
};

// A hang would take the whole program with it: past twice the bound, this names it and ends the process.
class HangWatch {
public:
    explicit HangWatch(const char* what);
    ~HangWatch();
    HangWatch(const HangWatch&) = delete;

private:
    const HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread watch;
};

// Holds a window of another thread inside its last message, WM_NCDESTROY, until it is let go: by then the window is
// out of its parent's list of children but not yet freed.
class HeldInLastMessage {
public:
    // Runs on the window's own thread.
    static void Watch(HWND window)
    {
        ResetEvent(reached);
        ResetEvent(letGo);
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HeldInLastMessage::Procedure)));
    }
    static bool Reached(DWORD limit) { return WaitForSingleObject(reached, limit) == WAIT_OBJECT_0; }
    static void LetGo() { SetEvent(letGo); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_NCDESTROY) {
            SetEvent(reached);
            WaitForSingleObject(letGo, hangBound);
        }
        return CallWindowProcA(previous, window, id, wParam, lParam);
    }

    static inline WNDPROC previous = nullptr;
    static inline HANDLE reached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    static inline HANDLE letGo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
};

// Stands in for the system's sending of a message without waiting, and refuses each for whose id `refusing`, asked
// on the sending thread, holds, as the system does with a queue that is full.
class SendsRefused {
public:
    explicit SendsRefused(std::function<bool(UINT id)> refusing)
        : diversion{"user32.dll", "SendNotifyMessageA", reinterpret_cast<void*>(&Sending)}
    {
        const std::lock_guard held{lock};
        SendsRefused::refusing = std::move(refusing);
        refusals = 0;
    }
    SendsRefused(const SendsRefused&) = delete;
    ~SendsRefused()
    {
        const std::lock_guard held{lock};
        refusing = {};
    }
    bool Diverted() const { return diversion.Diverted(); }
    int Refusals() const { return refusals.load(); }

private:
    static BOOL WINAPI Sending(HWND window, UINT sent, WPARAM wParam, LPARAM lParam)
    {
        if (const std::lock_guard held{lock}; refusing && refusing(sent)) {
            ++refusals;
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return FALSE;
        }
        // The system's own, also where the library's code is linked into the test program, whose import is diverted.
        static const auto system = reinterpret_cast<decltype(&SendNotifyMessageA)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SendNotifyMessageA")));
        return system(window, sent, wParam, lParam);
    }
    static inline std::mutex lock;
    static inline std::function<bool(UINT)> refusing;
    static inline std::atomic<int> refusals = 0;
    LibraryImportDiversion diversion;
};
