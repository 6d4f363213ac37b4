// What the tests of MDI windows on threads of their own share: windows watched for the messages they receive, the
// system's MDI handling diverted, the frame's bars as they show, and plain children on threads of their own.
#pragma once

#include "window/frame/frame_support.h"

#include "foundation/support/owned.h"
#include "support/import_diversion.h"
#include "support/window/frame_bar.h"

#include <morvane/events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Notes which windows, of any thread, receive WM_DESTROY and the frame's messages of the maximize protocol, in the
// order they come. Each window is watched from its own thread, and let go from there too.
class ReceivedOrder {
public:
    // What is noted belongs to one test, which makes this before its windows: the notes begin empty and are dropped as
    // it ends, whatever it left untaken.
    class Noting {
    public:
        Noting() { Forget(); }
        ~Noting() { Forget(); }
        Noting(const Noting&) = delete;
        Noting& operator=(const Noting&) = delete;
    };

    static void Watch(HWND window)
    {
        const std::scoped_lock held{lock};
        procedures[window] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReceivedOrder::Procedure)));
    }
    static void LetGo(HWND window)
    {
        const std::scoped_lock held{lock};
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedures[window]));
    }
    // The windows that received the message since it was last taken, in order.
    static std::vector<HWND> Take(UINT id)
    {
        const std::scoped_lock held{lock};
        std::vector<HWND> windows;
        for (const auto& [message, window] : seen) {
            if (message == id)
                windows.push_back(window);
        }
        std::erase_if(seen, [id](const auto& entry) { return entry.first == id; });
        return windows;
    }
    // The place of the window's last WM_DESTROY among all that were noted, or INT_MAX before it comes.
    static int DestroyedAt(HWND window)
    {
        const std::scoped_lock held{lock};
        const auto found = std::ranges::find(seen.rbegin(), seen.rend(), std::pair<UINT, HWND>{WM_DESTROY, window});
        return found == seen.rend() ? INT_MAX : static_cast<int>(seen.rend() - found);
    }

private:
    static void Forget()
    {
        const std::scoped_lock held{lock};
        seen.clear();
    }
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        WNDPROC previous = nullptr;
        {
            const std::scoped_lock held{lock};
            previous = procedures[window];
            if (id == WM_DESTROY || id == QUERY_MDIPREMAX || id == QUERY_SAFEMAXIMIZE || id == QUERY_SAFERESTORE)
                seen.emplace_back(id, window);
        }
        return CallWindowProcA(previous, window, id, wParam, lParam);
    }

    static inline std::recursive_mutex lock;
    static inline std::map<HWND, WNDPROC> procedures;
    static inline std::vector<std::pair<UINT, HWND>> seen;
};

// Notes each call that the library makes of the system's MDI handling of a window's new size, or of a maximized
// window's new text, with the thread it runs on: that handling adds the window's buttons to the frame's menu bar or
// takes them out, and draws the frame's caption and bar.
class FrameChangingDefaults {
public:
    FrameChangingDefaults() : diversion{"user32.dll", "DefMDIChildProcA", reinterpret_cast<void*>(&Default)}
    {
        const std::scoped_lock held{lock};
        calls.clear();
        holdUntil = {};
        thenRun = {};
    }
    FrameChangingDefaults(const FrameChangingDefaults&) = delete;

    bool Diverted() const { return diversion.Diverted(); }
    // The calls noted since the last time that ran on a thread other than `thread`, and how many there were in all.
    std::pair<std::vector<std::string>, std::size_t> TakeOffThread(DWORD thread) const
    {
        const std::scoped_lock held{lock};
        std::vector<std::string> off;
        for (const Call& call : calls) {
            if (call.thread != thread)
                off.push_back(std::string(call.id == WM_SIZE ? "WM_SIZE" : "WM_SETTEXT") + " on thread " +
                              std::to_string(call.thread));
        }
        return {off, std::exchange(calls, {}).size()};
    }
    // The kinds of size (wParam) of the calls for `window` of its new size that ran on `thread`, in order.
    std::vector<WPARAM> SizeKinds(HWND window, DWORD thread) const
    {
        const std::scoped_lock held{lock};
        std::vector<WPARAM> kinds;
        for (const Call& call : calls) {
            if (call.id == WM_SIZE && call.window == window && call.thread == thread)
                kinds.push_back(call.wParam);
        }
        return kinds;
    }
    // Holds the next call for a maximized window's new text that comes on `thread`, before the system's handling,
    // until `letGo` answers true, answering what other threads send meanwhile.
    // `afterwards` runs on that thread once the system's handling of the held call has returned.
    void HoldNextText(DWORD thread, std::function<bool()> letGo, std::function<void()> afterwards = {}) const
    {
        const std::scoped_lock held{lock};
        holdOn = thread;
        holdUntil = std::move(letGo);
        thenRun = std::move(afterwards);
    }

private:
    struct Call {
        UINT id;
        DWORD thread;
        HWND window;
        WPARAM wParam;
    };

    static LRESULT CALLBACK Default(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        std::function<bool()> letGo;
        std::function<void()> afterwards;
        if (id == WM_SIZE || (id == WM_SETTEXT && IsZoomed(window))) {
            const std::scoped_lock held{lock};
            calls.push_back({id, GetCurrentThreadId(), window, wParam});
            if (id == WM_SETTEXT && holdUntil && holdOn == GetCurrentThreadId()) {
                letGo = std::exchange(holdUntil, {});
                afterwards = std::exchange(thenRun, {});
            }
        }
        if (letGo) {
            EXPECT_TRUE(WaitServingSentMessages(letGo)) << "the held call was never let go";
        }
        const LRESULT result = DefMDIChildProcA(window, id, wParam, lParam);
        if (afterwards)
            afterwards();
        return result;
    }

    static inline std::mutex lock;
    static inline std::vector<Call> calls;
    static inline DWORD holdOn = 0;
    static inline std::function<bool()> holdUntil;
    static inline std::function<void()> thenRun;
    LibraryImportDiversion diversion;
};

// Whether the frame's menu bar ends in the buttons of a maximized MDI window.
bool BarHoldsChildButtons(HWND frame);

// A frame whose menu bar takes the buttons of a maximized MDI window.
decl::Node FrameWithAMenuBar();

// Waits for the event, answering only what other threads send to this one meanwhile.
bool WaitAnsweringSent(HANDLE event, DWORD limit = hangBound);

// Stands in for a system call that a thread makes while it holds the list of every thread's windows, and that waits
// for the frame's thread: the first event that the watched thread posts to another thread's window (under that list)
// waits for the frame's thread to answer once that thread has been told to go on. What it asks of the frame is a
// message that does nothing unless `ask` says otherwise, and answers whether the frame answered.
class ListHolderWaitingForTheFrame {
public:
    explicit ListHolderWaitingForTheFrame(HWND frameWindow, std::function<bool()> ask = {})
    {
        frame = frameWindow;
        asked = ask ? std::move(ask) : [] {
            DWORD_PTR ignored = 0;
            return SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &ignored) != 0;
        };
        answered = false;
        ResetEvent(holding.get());
        ResetEvent(goOn.get());
        diversion.emplace("user32.dll", "PostMessageA", reinterpret_cast<void*>(&Post));
    }
    ListHolderWaitingForTheFrame(const ListHolderWaitingForTheFrame&) = delete;

    bool Diverted() const { return diversion->Diverted(); }
    static void Watch(DWORD thread) { watched = thread; }
    static bool Holding(DWORD limit) { return WaitForSingleObject(holding.get(), limit) == WAIT_OBJECT_0; }
    static void GoOn() { SetEvent(goOn.get()); }

    static inline std::atomic<bool> answered = false;

private:
    static BOOL WINAPI Post(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        const BOOL posted = PostMessageA(window, id, wParam, lParam);
        DWORD expected = GetCurrentThreadId();
        if (id == QUERY_EVENT && watched.compare_exchange_strong(expected, 0)) {
            SetEvent(holding.get());
            WaitAnsweringSent(goOn.get());
            answered = asked();
        }
        return posted;
    }

    static inline HWND frame = nullptr;
    static inline std::function<bool()> asked;
    static inline std::atomic<DWORD> watched = 0;
    static inline const Owned<HANDLE> holding{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    static inline const Owned<HANDLE> goOn{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::optional<LibraryImportDiversion> diversion;
};

// What the frame's client shows of the frame's bars: where its MDI client lies, and the pixels of the strip along the
// bottom of its client area, where a status bar is drawn.
struct FrameBarsLook {
    RECT client;
    std::vector<COLORREF> bottom;

    bool operator==(const FrameBarsLook& other) const
    {
        return EqualRect(&client, &other.client) && bottom == other.bottom;
    }
};

FrameBarsLook LookOfFrameBars(HWND frame);

// A plain MDI child of a class of its own with the procedure, made in the client by a program's thread of its own,
// which takes its messages until the window has gone. Should the window stay past `keptFor`, as against a frame that
// would wait for it for ever, the thread gives in and destroys it itself.
class PlainChildOnItsThread {
public:
    PlainChildOnItsThread(HWND client, const char* className, WNDPROC procedure, DWORD keptFor = hangBound)
        : plainClass{className, procedure}, thread{[this, client, keptFor] {
              plain = CreateMDIWindowA(plainClass.name, "Plain", WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 10, 10, 150, 100,
                                       client, GetModuleHandleA(nullptr), 0);
              if (!PumpUntil([this] { return !IsWindow(plain.load()); }, keptFor)) {
                  gaveIn = true;
                  DestroyWindow(plain.load());
              }
          }}
    {
    }
    PlainChildOnItsThread(const PlainChildOnItsThread&) = delete;

    // Null until the thread has made the window.
    HWND Hwnd() const { return plain.load(); }
    bool Ended() const { return thread.ended.load(); }
    bool GaveIn() const { return gaveIn.load(); }

private:
    const PlainChildClass plainClass;
    std::atomic<HWND> plain = nullptr;
    std::atomic<bool> gaveIn = false;
    LanguageThread thread;
};

// Runs the action on this thread inside a message that another thread sends it, as a window procedure runs that answers
// another thread's message. Answers whether it ran so.
bool RunWhileAnswering(const std::function<void()>& action);

// Whether one window is above another among their siblings.
bool IsAbove(HWND upper, HWND lower);

// The procedure of a plain MDI child that will not close when it is asked to: it keeps its window until its thread
// destroys it.
LRESULT CALLBACK KeepsItsWindowProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam);
