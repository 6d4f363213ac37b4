// The soak's workers and its watch. Each worker is a thread of the language, made with START as the frame makes its
// windows, and does a user's round again and again in MDI windows of the frame: an order in the order form, saved in a
// transaction; the browse of the customers, read through its VIEW; the invoice report, whose preview pages it turns
// one by one. Each window, once open, is maximized or restored in turn, and its worker activates another worker's
// window and then its own again. It then deletes its order again, so that every round finds the same data. After the
// warm-up, every minute and at the end, the soak's own thread halts the workers between two rounds and counts what the
// process holds; the warm-up's figures and the end's are compared. At the very end each worker leaves a browse open,
// and the frame closes with all of them open.
#include "soak.h"
#include "heap_figures.h"
#include "thread_stacks.h"

#include "program.h"
#include "records.h"

#include "support/faults.h"
#include "support/held_handles.h"
#include "support/import_diversion.h"
#include "support/values.h"
#include "support/window/frame_bar.h"
#include "support/window/properties.h"

#include <morvane/errors.h>
#include <morvane/event_builtins.h>
#include <morvane/events.h>
#include <morvane/files.h>
#include <morvane/threads.h>
#include <morvane/transactions.h>

#include <windows.h>

#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWorkers = 8;
constexpr DWORD kStillLimit = 60000;   // no progress for so long is a deadlock
constexpr DWORD kReportEvery = 60000;  // a line of figures while the soak runs
constexpr int kLongestWarmUp = 60;     // seconds; a short run warms up for a fifth of its time
constexpr int kLooksForCalm = 50;      // at the figures, a tenth of a second apart, until two agree
constexpr DWORD kBarRestLimit = 30000; // against a hang only: the bar is right once the frame has caught up

const OrderLine orderLines[] = {{"Sourdough loaf", 12, 3.40}, {"Croissant box", 5, 7.25}};

// What the workers and the soak's thread tell each other. The workers are procedures of the language, which take
// nothing but the value stack, so this lives here.
struct Crew {
    std::atomic<bool> halt = false; // the workers wait after their round
    std::atomic<bool> stop = false; // they end after it
    std::atomic<int> waiting = 0;
    std::atomic<int> leftOpen = 0; // browses open at the end, for the frame to close
    std::atomic<int> ended = 0;
    std::atomic<unsigned> rounds = 0;
    std::atomic<unsigned> faults = 0;
    std::atomic<unsigned> progress = 0; // moves with every step, so that the watchdog can tell slow from stuck
};

Crew crew;
std::array<std::atomic<int>, kWorkers> workerThreads{}; // the language's thread numbers
thread_local int workerIndex = 0;
thread_local unsigned windowsOpened = 0;

// Takes the order out again, with its items, in a transaction as it was stored.
bool DeleteOrder(long id)
{
    OrderFile orders;
    ItemFile items;
    Mor$FILE_OPEN(orders, DeclaredFile::kShared);
    Mor$FILE_OPEN(items, DeclaredFile::kShared);
    Mor$LOGOUT(1, orders.block(), items.block(), nullptr);
    if (Mor$ERRORCODE() != 0)
        return false;
    orders.Set("OrdId", id);
    Mor$FILE_GETfk(orders, orders.Key("OrdById"));
    bool deleted = Mor$ERRORCODE() == 0 && (Mor$FILE_DELETE(orders), Mor$ERRORCODE() == 0);
    int itemsDeleted = 0;
    items.Set("ItmOrder", id);
    items.Set("ItmLine", 0);
    Mor$FILE_SETkk(items.Key("ItmByOrder"), items.Key("ItmByOrder"));
    while (deleted && (Mor$FILE_NEXT(items), Mor$ERRORCODE() == 0) && items.Get("ItmOrder") == std::to_string(id)) {
        Mor$FILE_DELETE(items);
        deleted = Mor$ERRORCODE() == 0;
        ++itemsDeleted;
    }
    deleted = deleted && itemsDeleted == static_cast<int>(std::size(orderLines));
    deleted ? Mor$COMMIT() : Mor$ROLLBACK();
    Mor$FILE_CLOSE(orders);
    Mor$FILE_CLOSE(items);
    return deleted;
}

void Fault(int worker, const char* what)
{
    std::printf("soak: worker %d %s\n", worker, what);
    ++crew.faults;
}

// What a user does with a window that has just opened: maximizes it or restores it, as every other time, and clicks
// on the window of another worker and then on this one again.
void OnWindowOpened(reportscreen* window)
{
    const unsigned opened = windowsOpened++;
    Set(window, Prop::Maximize, opened % 2 == 0 ? 1 : 0);
    const int peer = (workerIndex + 1 + static_cast<int>(opened % (kWorkers - 1))) % kWorkers;
    if (const int thread = workerThreads[peer])
        Set(SystemTarget, Prop::Active, thread);
    Set(window, Prop::Active, 1);
    ++crew.progress;
    if (crew.stop)
        ++crew.leftOpen;
}

// A halted worker goes on answering what other threads send it, as the MDI windows of the others may.
void ServeSentMessages()
{
    constexpr DWORD kHaltStep = 10;
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, kHaltStep, QS_SENDMESSAGE) == WAIT_OBJECT_0) {
        MSG sent;
        PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

void Worker()
{
    const int index = std::atoi(Pop().c_str());
    workerIndex = index;
    workerThreads[index] = Mor$THREAD();
    for (unsigned round = 0; !crew.stop; ++round) {
        const long order = EnterOrder(1 + static_cast<int>((index + round) % 5), orderLines);
        ++crew.progress;
        if (order == 0)
            Fault(index, "could not store its order");
        BrowseCustomersOnce();
        ++crew.progress;
        PreviewEveryInvoice();
        ++crew.progress;
        if (order != 0 && !DeleteOrder(order))
            Fault(index, "could not delete its order");
        ++crew.rounds;
        ++crew.progress;
        if (crew.halt) {
            ++crew.waiting;
            while (crew.halt)
                ServeSentMessages();
            --crew.waiting;
        }
    }
    workerThreads[index] = 0;
    BrowseCustomersUntilClosed();
    ++crew.ended;
}

struct Figures {
    std::size_t heap = 0; // bytes in the busy blocks of every heap of the process that hands them out one by one
    std::size_t groupedHeap =
        0; // the same in heaps that hand small blocks out of groups kept for reuse (heap_figures.h)
    std::size_t handles = 0;
    std::size_t windows = 0; // top-level and message-only windows of the process, and their descendants
    std::size_t gdiObjects = 0;

    bool operator==(const Figures&) const = default;
};

struct Measure {
    const char* name;
    std::size_t Figures::*figure;
    std::size_t allowance;
};

// The heap may keep a little more for its own bookkeeping as the threads take turns; nothing else may grow.
constexpr Measure measures[] = {
    {"heap in use (bytes)", &Figures::heap, 256 * 1024},
    {"handles", &Figures::handles, 16},
    {"windows", &Figures::windows, 0},
    {"GDI objects and DCs", &Figures::gdiObjects, 0},
};

bool IsOwn(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId();
}

BOOL CALLBACK CountDescendant(HWND, LPARAM count)
{
    ++*reinterpret_cast<std::size_t*>(count);
    return TRUE;
}

BOOL CALLBACK CountTopLevel(HWND window, LPARAM count)
{
    if (IsOwn(window)) {
        ++*reinterpret_cast<std::size_t*>(count);
        EnumChildWindows(window, CountDescendant, count);
    }
    return TRUE;
}

// Lists every window of the process, the MDI client's children among them, and so is called only while no worker can
// destroy a window: a list of a window's children taken while another thread destroys one of them can make the
// window server loop for ever, as a program that lists windows must know.
std::size_t WindowCount()
{
    std::size_t count = 0;
    EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&count));
    for (HWND window = nullptr; (window = FindWindowExA(HWND_MESSAGE, window, nullptr, nullptr));)
        CountTopLevel(window, reinterpret_cast<LPARAM>(&count));
    return count;
}

// Wine's GetProcessHandleCount answers 0, and then the handles are found by trying their values, which are multiples
// of 4 in a table that the system fills from the bottom.
std::vector<HANDLE> HandleValues()
{
    constexpr std::uintptr_t kGap = 4096; // values past the last one found, tried before the table is taken as ended
    std::vector<HANDLE> values;
    DWORD flags = 0;
    for (std::uintptr_t value = 4, last = 0; value < last + kGap * 4; value += 4) {
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            values.push_back(reinterpret_cast<HANDLE>(value));
            last = value;
        }
    }
    return values;
}

std::size_t HandleCount()
{
    DWORD handles = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &handles) && handles != 0)
        return handles;
    return HandleValues().size();
}

// Where the library made the kernel's handles that it makes through its own imports: the address of each call, until
// the library closes the handle.
struct MadeHandles {
    std::mutex lock;
    std::map<HANDLE, std::vector<DWORD>> sites;
};

MadeHandles& Made()
{
    static MadeHandles made;
    return made;
}

// The same for the GDI objects and DCs that the library makes, told by the count of them.
MadeHandles& MadeGdi()
{
    static MadeHandles made;
    return made;
}

CodeRange libraryCode;

// The return addresses into the library that the stack holds above this call, innermost first. The frames cannot be
// followed: the threads library that the library links in keeps no frame pointer.
std::vector<DWORD> CallChain()
{
    std::vector<DWORD> chain;
    const auto* slot = static_cast<const DWORD*>(__builtin_frame_address(0));
    MEMORY_BASIC_INFORMATION stack{};
    VirtualQuery(slot, &stack, sizeof stack);
    const auto* top = reinterpret_cast<const DWORD*>(static_cast<const char*>(stack.BaseAddress) + stack.RegionSize);
    for (int looked = 0; slot < top && looked < 2048 && chain.size() < 6; ++slot, ++looked) {
        if (libraryCode.FollowsCall(*slot))
            chain.push_back(*slot);
    }
    return chain;
}

template <auto real>
struct Noted;

template <typename Result, typename... Arguments, Result(WINAPI* real)(Arguments...)>
struct Noted<real> {
    static Result WINAPI Make(Arguments... arguments)
    {
        const Result handle = real(arguments...);
        if (handle && handle != INVALID_HANDLE_VALUE) {
            std::vector<DWORD> chain = CallChain();
            const std::scoped_lock held{Made().lock};
            Made().sites[handle] = std::move(chain);
        }
        return handle;
    }
};

BOOL WINAPI NotedClose(HANDLE handle)
{
    {
        const std::scoped_lock held{Made().lock};
        Made().sites.erase(handle);
    }
    return CloseHandle(handle);
}

void NoteGdiSite(void* handle, bool made)
{
    std::vector<DWORD> chain = made ? CallChain() : std::vector<DWORD>{};
    const std::scoped_lock held{MadeGdi().lock};
    if (made)
        MadeGdi().sites[handle] = std::move(chain);
    else
        MadeGdi().sites.erase(handle);
}

// Answers the first function whose import could not be diverted, or null.
const char* NoteHandleSites(HMODULE library)
{
    libraryCode = CodeRange::Of(library);
    const std::pair<const char*, void*> makers[] = {
        {"CreateEventA", reinterpret_cast<void*>(Noted<&CreateEventA>::Make)},
        {"CreateMutexA", reinterpret_cast<void*>(Noted<&CreateMutexA>::Make)},
        {"CreateSemaphoreA", reinterpret_cast<void*>(Noted<&CreateSemaphoreA>::Make)},
        {"CreateFileA", reinterpret_cast<void*>(Noted<&CreateFileA>::Make)},
        {"CreateThread", reinterpret_cast<void*>(Noted<&CreateThread>::Make)},
        {"OpenProcess", reinterpret_cast<void*>(Noted<&OpenProcess>::Make)},
        {"CloseHandle", reinterpret_cast<void*>(NotedClose)},
    };
    for (const auto& [name, replacement] : makers) {
        if (!DivertImport(library, "kernel32.dll", name, replacement))
            return name;
    }
    held_handles::Observe(NoteGdiSite);
    return nullptr;
}

// The kind of a handle's object and its name, if it has one, as the system's object manager tells them.
std::string DescribeHandle(HANDLE handle)
{
    using QueryObject = NTSTATUS(NTAPI*)(HANDLE, OBJECT_INFORMATION_CLASS, void*, ULONG, ULONG*);
    static const auto query = reinterpret_cast<QueryObject>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryObject")));
    std::string described;
    for (const OBJECT_INFORMATION_CLASS kind : {ObjectTypeInformation, ObjectNameInformation}) {
        alignas(8) char answer[1024];
        if (!query || query(handle, kind, answer, sizeof answer, nullptr) < 0)
            continue;
        const auto& text = *reinterpret_cast<const UNICODE_STRING*>(answer);
        char narrow[512];
        const int length = WideCharToMultiByte(CP_UTF8, 0, text.Buffer, text.Length / sizeof(wchar_t), narrow,
                                               sizeof narrow, nullptr, nullptr);
        if (length > 0)
            described.append(described.empty() ? "" : " ").append(narrow, length);
    }
    return described.empty() ? "?" : described;
}

// The handles that the end holds and the warm-up did not: where the count grew, these are the ones to look at.
void SayNewHandles(const std::vector<HANDLE>& before, const std::vector<HANDLE>& after)
{
    for (const HANDLE handle : after) {
        if (std::binary_search(before.begin(), before.end(), handle))
            continue;
        std::string site = "made elsewhere";
        {
            const std::scoped_lock held{Made().lock};
            if (const auto made = Made().sites.find(handle); made != Made().sites.end()) {
                site = "last made from";
                for (const DWORD caller : made->second)
                    site += " " + CodeLocation(caller);
            }
        }
        std::printf("soak: held since the warm-up: %#lx %s, %s\n", reinterpret_cast<unsigned long>(handle),
                    DescribeHandle(handle).c_str(), site.c_str());
    }
}

// A GDI object's kind, as GetObjectType tells it, and what tells one of its kind from another.
std::string DescribeGdiObject(void* handle)
{
    static constexpr const char* kinds[] = {
        "gone",   "pen",      "brush",     "DC",           "metafile DC",          "palette",          "font", "bitmap",
        "region", "metafile", "memory DC", "extended pen", "enhanced metafile DC", "enhanced metafile"};
    const auto object = static_cast<HGDIOBJ>(handle);
    const DWORD kind = GetObjectType(object);
    std::string described = kind < std::size(kinds) ? kinds[kind] : "kind " + std::to_string(kind);
    char detail[LF_FACESIZE + 32] = "";
    if (BITMAP bitmap{}; kind == OBJ_BITMAP && GetObjectA(object, sizeof bitmap, &bitmap))
        std::snprintf(detail, sizeof detail, " %ldx%ld, %u bits", bitmap.bmWidth, bitmap.bmHeight, bitmap.bmBitsPixel);
    else if (LOGFONTA font{}; kind == OBJ_FONT && GetObjectA(object, sizeof font, &font))
        std::snprintf(detail, sizeof detail, " \"%s\" %ld", font.lfFaceName, font.lfHeight);
    else if (LOGBRUSH brush{}; kind == OBJ_BRUSH && GetObjectA(object, sizeof brush, &brush))
        std::snprintf(detail, sizeof detail, " style %u colour %#lx", brush.lbStyle, brush.lbColor);
    else if (kind == OBJ_DC || kind == OBJ_MEMDC)
        std::snprintf(detail, sizeof detail, " of window %#lx",
                      reinterpret_cast<unsigned long>(WindowFromDC(static_cast<HDC>(handle))));
    return described + detail;
}

// The GDI objects and DCs that the end holds and the warm-up did not, with the library's calls that made them.
void SayNewGdiObjects(const std::set<void*>& before, const std::set<void*>& after)
{
    for (void* const handle : after) {
        if (before.contains(handle))
            continue;
        std::string site = "made elsewhere";
        {
            const std::scoped_lock held{MadeGdi().lock};
            if (const auto made = MadeGdi().sites.find(handle); made != MadeGdi().sites.end()) {
                site = "made from";
                for (const DWORD caller : made->second)
                    site += " " + CodeLocation(caller);
            }
        }
        std::printf("soak: GDI object held since the warm-up: %#lx %s, %s\n", reinterpret_cast<unsigned long>(handle),
                    DescribeGdiObject(handle).c_str(), site.c_str());
    }
}

// What the process holds at a count, to be compared handle by handle where a figure grew.
struct HeldHandles {
    std::vector<HANDLE> kernel;
    std::set<void*> gdi;
};

Figures Count()
{
    const HeapFigures heaps = HeapInUse();
    return {.heap = heaps.walked,
            .groupedHeap = heaps.grouped,
            .handles = HandleCount(),
            .windows = WindowCount(),
            .gdiObjects = held_handles::Count()};
}

void Say(const char* when, const Figures& figures)
{
    std::printf("soak: %s: %u rounds; heap %u bytes (and %u in grouped heaps), %u handles, %u windows, %u GDI "
                "objects and DCs\n",
                when, crew.rounds.load(), unsigned(figures.heap), unsigned(figures.groupedHeap),
                unsigned(figures.handles), unsigned(figures.windows), unsigned(figures.gdiObjects));
}

// The frame, its MDI client and its own menus, as the bar showed them before the first MDI window opened.
struct FrameSeen {
    HWND frame = nullptr;
    HWND client = nullptr;
    std::string title;
    FrameMenus menus;
};

FrameSeen frameSeen;

BOOL CALLBACK FindFrame(HWND window, LPARAM)
{
    const HWND client = IsOwn(window) ? FindWindowExA(window, nullptr, "MDICLIENT", nullptr) : nullptr;
    if (!client)
        return TRUE;
    frameSeen.frame = window;
    frameSeen.client = client;
    return FALSE;
}

void SeeTheFrame()
{
    while (!frameSeen.frame || !GetMenu(frameSeen.frame)) {
        EnumWindows(FindFrame, 0);
        Sleep(20);
    }
    char title[256] = "";
    GetWindowTextA(frameSeen.frame, title, sizeof title);
    frameSeen.title = title;
    const std::vector<std::string> names{"File", "Browse", "Window", "Help"};
    frameSeen.menus = FrameMenus::Of(frameSeen.frame, names);
    if (frameSeen.menus.names.size() != names.size()) {
        std::printf("soak: the frame opened with %u menus\n", unsigned(frameSeen.menus.names.size()));
        ++crew.faults;
    }
}

// Once the windows have come to rest the frame's bar holds its own menus, all of them in order, and a maximized
// window's icon and buttons just while one is maximized, as its caption says. The frame's thread may still be
// catching up with the last windows, so the bar is looked at until it is right or has stayed wrong for long.
void CheckTheFramesBar(const char* when)
{
    std::string fault;
    for (const DWORD start = GetTickCount(); GetTickCount() - start < kBarRestLimit; Sleep(100)) {
        fault = FrameBarFault(frameSeen.frame, frameSeen.client, frameSeen.menus, frameSeen.title);
        if (fault.empty())
            return;
    }
    std::printf("soak: %s %s\n", when, fault.c_str());
    ++crew.faults;
}

// Counts while every worker waits between two rounds, so that no window of theirs is open or being destroyed; with
// `stop` they then end. The frame's thread goes on meanwhile, and may be painting its menu bar after the windows that
// came and went: the figures count once they have stopped changing.
Figures CountHalted(bool stop, HeldHandles& held)
{
    crew.halt = true;
    while (crew.waiting < kWorkers)
        Sleep(10);
    Figures figures = Count();
    for (int look = 0; look < kLooksForCalm; ++look) {
        Sleep(100);
        const Figures before = std::exchange(figures, Count());
        if (before == figures)
            break;
    }
    CheckTheFramesBar(stop ? "at the end" : "between rounds");
    held = {HandleValues(), held_handles::Live()};
    crew.stop = stop;
    crew.halt = false;
    return figures;
}

// Waits for the time, with a line of figures now and then, counted while the workers are halted.
void RunFor(DWORD start, DWORD milliseconds)
{
    for (DWORD reported = GetTickCount(); GetTickCount() - start < milliseconds; Sleep(200)) {
        if (GetTickCount() - reported >= kReportEvery) {
            HeldHandles held;
            const Figures figures = CountHalted(false, held);
            reported = GetTickCount();
            Say((std::to_string((reported - start) / 1000) + " s").c_str(), figures);
        }
    }
}

BOOL CALLBACK Collect(HWND window, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// A worker that stops at a message box, such as that of a run-time error, stops the soak; this says what the box says.
// The texts are read without a message, since the window's thread may not answer.
BOOL CALLBACK SayTexts(HWND window, LPARAM)
{
    if (!IsOwn(window) || FindWindowExA(window, nullptr, "MDICLIENT", nullptr))
        return TRUE;
    std::vector<HWND> windows{window};
    EnumChildWindows(window, Collect, reinterpret_cast<LPARAM>(&windows));
    std::printf("soak: a window of thread %lu shows:", GetWindowThreadProcessId(window, nullptr));
    for (const HWND shown : windows) {
        wchar_t text[256] = L"";
        if (const int length = InternalGetWindowText(shown, text, 256))
            std::printf(" \"%.*ls\"", length, text);
    }
    std::printf("\n");
    return TRUE;
}

// Listing the windows needs the system's lock of them, which a thread that hangs inside the system may hold; the list
// is then given up after a while.
DWORD WINAPI ListWindows(void*)
{
    return EnumWindows(SayTexts, 0);
}

void SayEveryWindowsTexts()
{
    constexpr DWORD kListLimit = 10000;
    const HANDLE lister = CreateThread(nullptr, 0, ListWindows, nullptr, 0, nullptr);
    if (lister && WaitForSingleObject(lister, kListLimit) != WAIT_OBJECT_0)
        std::printf("soak: the windows could not be listed\n");
}

// A run-time error would otherwise wait in its message box, which only the watchdog would notice.
void SayRuntimeError(int number)
{
    std::printf("soak: run-time error %d on thread %d: %s\n", number, Mor$THREAD(), Pop().c_str());
    SayWhereEveryThreadIs();
    TerminateProcess(GetCurrentProcess(), 1);
}

} // namespace

int SoakSeconds(int argc, char** argv)
{
    for (int index = 1; index + 1 < argc; ++index) {
        if (std::string_view{argv[index]} == "--soak")
            return std::max(std::atoi(argv[index + 1]), 1);
    }
    return 0;
}

// The GDI objects are counted from before the first window opens. A fault on any thread ends the soak with a report,
// even one that the system would swallow.
Soak::Soak(int seconds) : seconds{seconds}
{
    EndProgramOnFaults();
    if (const char* missed = held_handles::CountGdiHandles(GetModuleHandleA("MorRUN.dll")))
        std::printf("soak: cannot count the GDI objects: %s is not diverted\n", missed);
    if (const char* missed = NoteHandleSites(GetModuleHandleA("MorRUN.dll")))
        std::printf("soak: cannot tell where handles are made: %s is not diverted\n", missed);
    Set(SystemTarget, Prop::FatalErrorHook, reinterpret_cast<long>(SayRuntimeError));
    soakWindowOpened = OnWindowOpened;
    runner = std::thread{[this] { Run(); }};
    watchdog = std::thread{[this] { Watch(); }};
}

Soak::~Soak()
{
    finished = true;
    if (runner.joinable())
        runner.join();
    if (watchdog.joinable())
        watchdog.join();
}

void Soak::Run()
{
    AttachThreadToMorvane(1);
    while (!frameIsOpen)
        Sleep(20);
    SeeTheFrame();
    const int warmUp = std::min(kLongestWarmUp, seconds / 5);
    std::printf("soak: %d threads for %d s, counting after a warm-up of %d s\n", kWorkers, seconds, warmUp);
    const DWORD start = GetTickCount();
    for (int index = 0; index < kWorkers; ++index) {
        Push(std::to_string(index));
        Mor$RESUME(Mor$START1(Worker, 0));
    }
    RunFor(start, warmUp * 1000);
    HeldHandles warmHandles, endHandles;
    const Figures warm = CountHalted(false, warmHandles);
    Say("after the warm-up", warm);
    RunFor(start, seconds * 1000);
    const Figures end = CountHalted(true, endHandles);
    Say("at the end", end);
    while (crew.leftOpen < kWorkers)
        Sleep(20);
    SayNewHandles(warmHandles.kernel, endHandles.kernel);
    if (end.gdiObjects > warm.gdiObjects)
        SayNewGdiObjects(warmHandles.gdi, endHandles.gdi);

    verdict = crew.faults == 0 ? 0 : 1;
    std::printf("soak: %-24s %12s %12s %8s %8s\n", "", "warm-up", "end", "growth", "allowed");
    for (const Measure& measure : measures) {
        const std::size_t before = warm.*measure.figure, after = end.*measure.figure;
        const long growth = static_cast<long>(after) - static_cast<long>(before);
        std::printf("soak: %-24s %12ld %12ld %8ld %8u%s\n", measure.name, static_cast<long>(before),
                    static_cast<long>(after), growth, unsigned(measure.allowance),
                    growth > static_cast<long>(measure.allowance) ? "  GREW" : "");
        if (growth > static_cast<long>(measure.allowance))
            verdict = 1;
    }
    if (warm.groupedHeap || end.groupedHeap)
        std::printf("soak: %-24s %12u %12u  not compared: the walk counts their kept groups as in use\n",
                    "grouped heaps (bytes)", unsigned(warm.groupedHeap), unsigned(end.groupedHeap));
    std::printf("soak: %u rounds, %u faults: %s\n", crew.rounds.load(), crew.faults.load(),
                verdict == 0 ? "nothing grew beyond its allowance" : "FAILED");
    std::printf("soak: the frame closes with %d browses open\n", crew.leftOpen.load());
    Mor$POST(Event::CloseWindow - Event::Base, 0, 1); // the frame's thread
}

namespace {

// The listing of a hang's threads stops where a thread went into the system's native side, where it may wait for one
// of the system's own locks. Asked to (MORVANE_SOAK_HOLD, in seconds), the soak then stays as it is for that long
// after the listing, so that the one who runs it can read the native side from outside and end the process; only
// then, if nobody has, does the soak go on to its end.
void HoldForOutsideLook()
{
    char seconds[16] = "";
    const DWORD length = GetEnvironmentVariableA("MORVANE_SOAK_HOLD", seconds, sizeof seconds);
    std::fflush(stdout);
    if (length == 0 || length >= sizeof seconds)
        return;
    std::printf("soak: held for a look from outside\n");
    std::fflush(stdout);
    Sleep(std::strtoul(seconds, nullptr, 10) * 1000);
}

} // namespace

// Ends the process with exit code 3 when the workers and the soak have stopped moving for a minute, and says where
// they were. It calls nothing that could wait for a window.
void Soak::Watch()
{
    unsigned seen = crew.progress;
    for (DWORD still = GetTickCount(); !finished; Sleep(100)) {
        if (crew.progress != seen) {
            seen = crew.progress;
            still = GetTickCount();
        } else if (GetTickCount() - still > kStillLimit) {
            std::printf("soak: nothing has moved for a minute after %u rounds (%d workers waiting, %d ended): a "
                        "deadlock\n",
                        crew.rounds.load(), crew.waiting.load(), crew.ended.load());
            SayWhereEveryThreadIs();
            SayEveryWindowsTexts();
            HoldForOutsideLook();
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }
}

// The frame has closed, and with it every window that the workers had left open, which ends them.
int Soak::Finish()
{
    if (runner.joinable())
        runner.join();
    for (const DWORD start = GetTickCount(); crew.ended < kWorkers && GetTickCount() - start < kStillLimit;)
        Sleep(20);
    if (crew.ended < kWorkers) {
        std::printf("soak: %d workers still run a minute after the frame closed: FAILED\n", kWorkers - crew.ended);
        SayWhereEveryThreadIs();
        HoldForOutsideLook();
        verdict = 1;
    }
    finished = true;
    if (watchdog.joinable())
        watchdog.join();
    return verdict;
}
