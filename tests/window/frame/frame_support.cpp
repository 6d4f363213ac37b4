#include "window/frame/frame_support.h"

#include "foundation/support/owned.h"
#include "support/protected_call.h"
#include "support/settled_threads.h"
#include "support/test_failure.h"

#include <morvane/open_close.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

LanguageThread::LanguageThread(std::function<void()> procedure) : work{std::move(procedure)}
{
    starting = this;
    number = Mor$START(Run, 0);
    Mor$RESUME(number);
    PumpUntil([this] { return starting.load() == nullptr; });
}

LanguageThread::~LanguageThread()
{
    if (!PumpUntil([this] { return ended.load(); }))
        FailTest("the thread did not end", std::source_location::current());
}

void LanguageThread::Run()
{
    LanguageThread& self = *starting.exchange(nullptr);
    self.work();
    self.ended = true;
}

namespace {

// The messages that a wait dispatched, by message and window, so that a wait that ends at its bound can say what kept
// its thread busy.
class DispatchedMessages {
public:
    void Count(const MSG& message) { ++counts[{message.message, message.hwnd}]; }

    void Report(const char* outcome, DWORD waited) const
    {
        const auto most = std::ranges::max_element(counts, {}, [](const auto& entry) { return entry.second; });
        unsigned total = 0;
        for (const auto& entry : counts)
            total += entry.second;
        if (most == counts.end())
            std::fprintf(stderr, "PumpUntil: %s after %lu ms, with no message dispatched\n", outcome, waited);
        else
            std::fprintf(
                stderr, "PumpUntil: %s after %lu ms, with %u messages dispatched, most often 0x%04X to %p (%u)\n",
                outcome, waited, total, most->first.first, static_cast<void*>(most->first.second), most->second);
        std::fflush(stderr);
    }

private:
    std::map<std::pair<UINT, HWND>, unsigned> counts;
};

// A queue that has not rested for this long may never rest (two windows that pass the activation back and forth), so
// the condition is looked at between its messages from then on. It decides nothing but when to look: a wait ends as
// soon as its condition holds, and dispatches what its queue holds first while the queue soon rests.
constexpr DWORD restlessQueue = 1000;

} // namespace

// The limit is looked at after every message, so that messages that never stop coming do not keep the wait from
// ending, nor from seeing its condition come true.
bool PumpUntil(const std::function<bool()>& condition, DWORD limit)
{
    DispatchedMessages dispatched;
    const DWORD start = GetTickCount();
    for (; !condition(); MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT)) {
        const DWORD drainStart = GetTickCount();
        for (MSG message; GetTickCount() - start <= limit && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);) {
            dispatched.Count(message);
            TranslateMessage(&message);
            DispatchMessageA(&message);
            if (GetTickCount() - drainStart > restlessQueue && condition()) {
                dispatched.Report("the condition held before the queue had rested", GetTickCount() - start);
                return true;
            }
        }
        if (GetTickCount() - start > limit) {
            // A wait bounded against a hang has failed; a shorter one may be meant to end so.
            if (limit >= hangBound)
                dispatched.Report("the bound against a hang passed", GetTickCount() - start);
            return false;
        }
    }
    return true;
}

bool WaitServingSentMessages(const std::function<bool()>& condition, DWORD limit)
{
    for (const DWORD start = GetTickCount(); GetTickCount() - start < limit; Sleep(1)) {
        if (condition())
            return true;
        MSG sent;
        PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    return false;
}

void DispatchPosted(int bound)
{
    for (MSG posted; bound-- > 0 && PeekMessageA(&posted, nullptr, 0, 0, PM_REMOVE);) {
        TranslateMessage(&posted);
        DispatchMessageA(&posted);
    }
}

namespace {

// The class is registered once, by the first window made, and kept while the module that holds its procedure is
// there. Registered by each thread as it made its window, a thread whose registration found the class already there
// could fail to make its window, the class not yet known to it (Wine: "cannot find window class"); unregistered as a
// window went, it could go while another thread made one. It is the module's own, and goes with it: a module with this
// code that is let go and loaded again would otherwise leave a class whose procedure is in code that has gone, and be
// refused its own.
class SentWorkClass {
public:
    explicit SentWorkClass(WNDPROC procedure)
    {
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<const char*>(procedure), &module);
        WNDCLASSA kind{};
        kind.lpfnWndProc = procedure;
        kind.hInstance = module;
        kind.lpszClassName = "MorTestSentWork";
        atom = RegisterClassA(&kind);
    }
    ~SentWorkClass()
    {
        if (atom)
            UnregisterClassA(MAKEINTATOM(atom), module);
    }
    SentWorkClass(const SentWorkClass&) = delete;

    HWND Make() const
    {
        return CreateWindowExA(0, MAKEINTATOM(atom), "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    }

private:
    HMODULE module = nullptr;
    ATOM atom = 0;
};

} // namespace

HWND SentWork::Make()
{
    static const SentWorkClass registered{&Answer};
    return registered.Make();
}

SentWork::SentWork() : hwnd{Make()} {}

SentWork::~SentWork()
{
    DestroyWindow(hwnd);
}

// Each message carries its own work, which its answer frees: work handed while earlier work still waits is kept apart
// from it, and a Run that gave up leaves its work to the answer that comes late.
bool SentWork::Run(std::function<void()> work) const
{
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutA(hwnd, WM_APP, reinterpret_cast<WPARAM>(new std::function<void()>{std::move(work)}), 0,
                               SMTO_NORMAL, hangBound, &ignored) != 0;
}

void SentWork::Send(std::function<void()> work) const
{
    SendNotifyMessageA(hwnd, WM_APP, reinterpret_cast<WPARAM>(new std::function<void()>{std::move(work)}), 0);
}

LRESULT CALLBACK SentWork::Answer(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id != WM_APP)
        return DefWindowProcA(window, id, wParam, lParam);
    const std::unique_ptr<std::function<void()>> work{reinterpret_cast<std::function<void()>*>(wParam)};
    if (*work)
        (*work)();
    return 0;
}

bool KillInSentWork(const SentWork& work, HANDLE thread)
{
    // Kept until the thread has ended: a thread that comes to the work late still finds them.
    static const Owned<HANDLE> parked{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    static const Owned<HANDLE> never{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    work.Send([] {
        SetEvent(parked.get());
        // Killed here; the bound only keeps a test that failed from hanging.
        WaitForSingleObject(never.get(), hangBound);
    });
    if (WaitForSingleObject(parked.get(), hangBound) != WAIT_OBJECT_0 || !TerminateThread(thread, 1))
        return false;
    ThreadKilled();
    return WaitForSingleObject(thread, hangBound) == WAIT_OBJECT_0;
}

bool GuardEndedStack(const void* base)
{
    MEMORY_BASIC_INFORMATION region{};
    if (!VirtualQuery(static_cast<const char*>(base) - 1, &region, sizeof region))
        return false;
    if (region.State == MEM_FREE)
        return true;
    bool guarded = false;
    for (auto* at = static_cast<char*>(region.AllocationBase); at < base;) {
        MEMORY_BASIC_INFORMATION piece{};
        if (!VirtualQuery(at, &piece, sizeof piece))
            return false;
        const std::size_t size = std::min<std::size_t>(piece.RegionSize, static_cast<const char*>(base) - at);
        DWORD before = 0;
        if (piece.State == MEM_COMMIT && !VirtualProtect(at, size, PAGE_NOACCESS, &before))
            return false;
        guarded |= piece.State == MEM_COMMIT;
        at += size;
    }
    return guarded;
}

std::uint8_t IgnoreEvent(void*)
{
    return 0;
}

std::vector<COLORREF> CaptionStart(HWND window)
{
    const int left = GetSystemMetrics(SM_CXFRAME), top = GetSystemMetrics(SM_CYFRAME);
    const int width = GetSystemMetrics(SM_CXSMICON) + 4, height = GetSystemMetrics(SM_CYCAPTION);
    std::vector<COLORREF> pixels;
    const HDC dc = GetWindowDC(window);
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    }
    ReleaseDC(window, dc);
    return pixels;
}

HICON SolidIcon(COLORREF colour)
{
    const int side = GetSystemMetrics(SM_CXSMICON);
    const HDC screenDc = GetDC(nullptr);
    const HBITMAP picture = CreateCompatibleBitmap(screenDc, side, side);
    const HBITMAP mask = CreateBitmap(side, side, 1, 1, nullptr);
    const HDC dc = CreateCompatibleDC(screenDc);
    const HGDIOBJ before = SelectObject(dc, mask);
    PatBlt(dc, 0, 0, side, side, BLACKNESS);
    SelectObject(dc, picture);
    const HBRUSH brush = CreateSolidBrush(colour);
    const RECT all{0, 0, side, side};
    FillRect(dc, &all, brush);
    SelectObject(dc, before);
    DeleteObject(brush);
    DeleteDC(dc);
    ReleaseDC(nullptr, screenDc);
    ICONINFO info{TRUE, 0, 0, mask, picture};
    const HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(picture);
    return icon;
}

HWND TabBarWindow(HWND frame)
{
    return FindWindowExA(frame, nullptr, "MorMDITabsClass", nullptr);
}

const TabBar* TabBarOf(HWND frame)
{
    const HWND bar = TabBarWindow(frame);
    return bar ? static_cast<const TabBar*>(GetPropA(bar, "TABBAR")) : nullptr;
}

PlainChildClass::PlainChildClass(const char* name, WNDPROC procedure, HICON icon) : name{name}
{
    WNDCLASSA plainClass{};
    plainClass.lpfnWndProc = procedure;
    plainClass.hInstance = GetModuleHandleA(nullptr);
    plainClass.hIcon = icon;
    plainClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    plainClass.lpszClassName = name;
    RegisterClassA(&plainClass);
}

PlainChildClass::~PlainChildClass()
{
    UnregisterClassA(name, GetModuleHandleA(nullptr));
}

MdiThread::MdiThread(const decl::Node& structure, std::function<void()> beforeOpen, DeclaringBuiltIn builtIn)
    : description{structure}, beforeOpen{std::move(beforeOpen)}, thread{[this, builtIn] {
          if (this->beforeOpen)
              this->beforeOpen();
          reportscreen* object = description.Declare(builtIn);
          openError = ReportedRuntimeError([&] { Mor$OPENwindow(object); }).number;
          if (openError == 0 && object->hwnd) {
              window = static_cast<screen*>(object);
              hwnd = object->hwnd;
              opened = true;
              const AcceptBody hear = [this] {
                  const std::scoped_lock held{heardLock};
                  heard.push_back({CurrentEventCode(), Mor$FIELD()});
                  return Delivery::NotTaken;
              };
              const auto runActions = [this] {
                  ++looks;
                  if (!handed.RunDue(hwnd.load()))
                      return false;
                  return finish.load() || !IsWindow(hwnd.load());
              };
              stage = "in its loop";
              Play({UntilTold(runActions)}, hear);
          } else {
              opened = true;
          }
          window = nullptr;
          stage = "closing its window";
          Mor$freewindow(object);
          stage = "past the close of its window";
      }}
{
}

MdiThread::~MdiThread()
{
    Finish();
}

bool MadeActive(HWND frame, const MdiThread& child)
{
    const HWND client = FindWindowExA(frame, nullptr, "MDICLIENT", nullptr);
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child.Hwnd()), 0);
    return PumpUntil([&] {
        return reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) == child.Hwnd() && child.Settled();
    });
}

std::string CatchUp(MdiThread& child)
{
    // A bound on rounds rather than on time: two threads that hand each other messages without end never rest.
    constexpr int roundsBound = 100;
    // What this thread takes of its own queue in one round, so that a queue that never runs empty still lets the
    // window's thread have its turn.
    constexpr int messagesPerRound = 100;
    const auto inQueue = [] { return HIWORD(GetQueueStatus(QS_POSTMESSAGE | QS_SENDMESSAGE)) != 0; };
    for (int round = 0; round < roundsBound; ++round) {
        DispatchPosted(messagesPerRound);
        // The window's thread runs this once it has handled what was posted to it before; what it posted here before
        // it ran this is in this thread's queue by the time that the wait sees it done.
        if (!child.RunAndWait([] {}))
            return "the window's thread did not answer in round " + std::to_string(round) + ", " + child.Whereabouts();
        if (inQueue())
            continue;
        // The wait for that step took this thread's messages, and one of them may have handed the window more after
        // the step had run. A second step runs only once the window's queue holds nothing posted or sent, so once it
        // has handled that, while this thread answers only what is sent: it takes nothing of its own that could hand
        // the window more meanwhile, and what the window posted here in return is in this thread's queue after it.
        const auto ran = std::make_shared<std::atomic<bool>>(false);
        child.RunOnThread([ran] { *ran = true; });
        if (!WaitServingSentMessages([&] { return ran->load(); }))
            return "the window's thread did not take its queue in round " + std::to_string(round) + ", " +
                   child.Whereabouts();
        if (!inQueue())
            return {};
    }
    return "the frame's and the window's threads still handed each other messages after " +
           std::to_string(roundsBound) + " rounds";
}

std::string ActiveAndHolding(HWND frame, MdiThread& child, int equate, HeldOfFrame& held)
{
    if (!MadeActive(frame, child))
        return "the window did not become the active child, " + child.Whereabouts();
    if (std::string fault = CatchUp(child); !fault.empty())
        return fault;
    if (!child.RunAndWait([&] {
            held = {child.Window()->menuBar, child.Window()->toolbar, child.Window()->GetFieldData(equate) != nullptr};
        }))
        return "the window's thread did not read what it holds, " + child.Whereabouts();
    return {};
}

FrameWithMdiWindows::FrameWithMdiWindows(const decl::Node& frame, int count, Opening opening,
                                         const decl::Attribute& style)
    : frame_{frame, Mor$paopen}, opening_{opening}
{
    Play({});
    constexpr const char* names[] = {"First", "Second", "Third"};
    for (int index = 0; index < count; ++index) {
        if (index > 0 && opening == InTurn) {
            const MdiThread& before = *windows_.back();
            earlierSettled_ = PumpUntil([&] { return before.Settled(); }) && earlierSettled_;
        }
        decl::Node window = decl::Window(names[index], decl::At(40 * index, 40 * index, 120, 80));
        if (style)
            style(window);
        windows_.push_back(std::make_unique<MdiThread>(window));
    }
}

FrameWithMdiWindows::~FrameWithMdiWindows()
{
    while (!windows_.empty())
        windows_.pop_back();
}

bool FrameWithMdiWindows::Settled()
{
    if (opening_ == AtOnce)
        return PumpUntil(
            [&] { return std::ranges::all_of(windows_, [](const auto& window) { return window->Settled(); }); });
    const MdiThread& last = *windows_.back();
    const auto active = [&] {
        return reinterpret_cast<HWND>(SendMessageA(GetParent(last.Hwnd()), WM_MDIGETACTIVE, 0, 0)) == last.Hwnd();
    };
    return earlierSettled_ && PumpUntil([&] { return last.Settled() && active(); });
}

HWND FrameWithMdiWindows::FrameWindow() const
{
    return frame_->hwnd;
}

void HandedActions::Hand(std::function<void()> action)
{
    const std::scoped_lock held{lock};
    actions.push_back(std::move(action));
}

bool HandedActions::RunDue(HWND window)
{
    std::vector<std::function<void()>> now;
    {
        const std::scoped_lock held{lock};
        now.swap(actions);
    }
    // Taken first and the queue looked at after: what was posted or sent before an action taken here was handed over
    // is in the queue by now. Those handed since go behind these.
    if (!now.empty() && IsWindow(window) && HIWORD(GetQueueStatus(QS_POSTMESSAGE | QS_SENDMESSAGE)) != 0) {
        ++putOff;
        const std::scoped_lock held{lock};
        actions.insert(actions.begin(), std::make_move_iterator(now.begin()), std::make_move_iterator(now.end()));
        return false;
    }
    running = !now.empty();
    for (auto& action : now)
        action();
    running = false;
    return true;
}

HeldLook::HeldLook()
{
    held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    letGo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    taken = false;
    hook = SetWindowsHookExA(WH_GETMESSAGE, Taking, nullptr, thread);
}

HeldLook::~HeldLook()
{
    UnhookWindowsHookEx(hook);
    SetEvent(letGo);
    CloseHandle(held);
    CloseHandle(letGo);
}

bool HeldLook::Hold()
{
    armed = true;
    return PumpUntil([] { return WaitForSingleObject(held, 0) == WAIT_OBJECT_0; });
}

void HeldLook::Handed(const std::function<void()>& hand)
{
    PostThreadMessageA(thread, marker, 0, 0);
    hand();
    SetEvent(letGo);
}

LRESULT CALLBACK HeldLook::Taking(int code, WPARAM removing, LPARAM message)
{
    const MSG& taking = *reinterpret_cast<const MSG*>(message);
    if (code != HC_ACTION || (removing & PM_REMOVE) == 0)
        return CallNextHookEx(nullptr, code, removing, message);
    if (taking.message == marker)
        taken = true;
    // The loop's clock is a message-only static whose timer has a procedure of its own. The hold is a plain wait, as
    // the look has not begun to run anything yet; its bound only ends it when the test has gone wrong.
    char kind[16]{};
    if (taking.message == WM_TIMER && taking.lParam != 0 && GetClassNameA(taking.hwnd, kind, sizeof kind) &&
        std::string_view{kind} == "Static" && armed.exchange(false)) {
        SetEvent(held);
        WaitForSingleObject(letGo, hangBound);
    }
    return CallNextHookEx(nullptr, code, removing, message);
}

void MdiThread::RunOnThread(std::function<void()> action)
{
    handed.Hand(std::move(action));
}

bool MdiThread::StepDoesNotWaitForIt(const std::function<void()>& step, std::function<void()> first)
{
    struct Hold {
        Owned<HANDLE> letGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<bool> held = false;
        std::atomic<bool> over = false;
        std::atomic<bool> letGoInTime = false;
    };
    auto hold = std::make_shared<Hold>();
    RunOnThread([hold, first = std::move(first)] {
        if (first)
            first();
        hold->held = true;
        hold->letGoInTime = WaitForSingleObject(hold->letGo.get(), hangBound) == WAIT_OBJECT_0;
        hold->over = true;
    });
    if (!PumpUntil([&] { return hold->held.load(); }))
        return false;
    step();
    SetEvent(hold->letGo.get());
    return PumpUntil([&] { return hold->over.load(); }) && hold->letGoInTime;
}

std::string MdiThread::Whereabouts() const
{
    if (Ended())
        return "ended";
    std::string where = stage.load();
    if (where == "in its loop")
        where += " (it has looked for what it is handed " + std::to_string(looks.load()) + " times, put it off " +
                 std::to_string(handed.PutOff()) + " times for messages that waited before it" +
                 (handed.Running() ? ", and runs some of it now)" : ")");
    return where;
}

Events MdiThread::Heard() const
{
    const std::scoped_lock held{heardLock};
    return heard;
}

bool MdiThread::RunAndWait(std::function<void()> action)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    RunOnThread([action = std::move(action), done] {
        action();
        *done = true;
    });
    return PumpUntil([&] { return done->load(); });
}

HangWatch::HangWatch(const char* what)
    : watch{[this, what] {
          if (WaitForSingleObject(done, 2 * hangBound) == WAIT_OBJECT_0)
              return;
          std::fprintf(stderr, "hang: %s\n", what);
          std::fflush(stderr);
          TerminateProcess(GetCurrentProcess(), 3);
      }}
{
}

HangWatch::~HangWatch()
{
    SetEvent(done);
    watch.join();
    CloseHandle(done);
}
