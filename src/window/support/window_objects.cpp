// The ways from a window handle to the object behind it.
#include <morvane/window_utilities.h>

#include "window/support/window_objects.h"

#include <morvane/brushes.h>
#include <morvane/control.h>
#include <morvane/events.h>
#include <morvane/winmsg.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

namespace {

constexpr std::string_view classPrefix = "Mor";
constexpr int ownObjectOffset = 0;
constexpr char reportPropertyName[] = "MorReport";
constexpr int captionIconOffset = sizeof(screen*);
static_assert(captionIconOffset + static_cast<int>(sizeof(HICON)) == screenWindowExtraBytes);
constexpr int extraObjectOffset = DLGWINDOWEXTRA;

// Registered classes have atoms from MAXINTATOM up. Each entry is the object slot of a control class plus one, or 0.
constexpr unsigned classAtoms = 0x10000 - MAXINTATOM;
std::array<std::atomic<std::uint16_t>, classAtoms> controlSlots{};

std::atomic<std::uint16_t>* ControlSlotEntry(ATOM atom)
{
    return atom >= MAXINTATOM ? &controlSlots[atom - MAXINTATOM] : nullptr;
}

// The control of a window of a remembered control class, or null when the window is of another class.
std::optional<control*> ControlInExtraBytes(HWND window)
{
    const auto* entry = ControlSlotEntry(GetClassWord(window, GCW_ATOM));
    const int slotAndOne = entry ? entry->load(std::memory_order_relaxed) : 0;
    if (slotAndOne == 0)
        return std::nullopt;
    return reinterpret_cast<control*>(GetWindowLongA(window, slotAndOne - 1));
}

screen* ObjectAt(HWND window, int offset)
{
    return reinterpret_cast<screen*>(GetWindowLongA(window, offset));
}

void StoreObject(HWND window, int offset, screen* object)
{
    SetWindowLongA(window, offset, reinterpret_cast<LONG>(object));
}

// The starts of the names of the screen classes that this copy has registered, one for each instance that it has
// registered them under: only added to, read on any thread without a lock, and let go with the copy.
struct ScreenClassStem {
    std::array<char, screenClassStemSize> text{};
    const ScreenClassStem* next = nullptr;
};

class ScreenClassStems {
public:
    ScreenClassStems() = default;
    ScreenClassStems(const ScreenClassStems&) = delete;
    ScreenClassStems& operator=(const ScreenClassStems&) = delete;
    ~ScreenClassStems()
    {
        for (const ScreenClassStem* stem = first.exchange(nullptr); stem;)
            delete std::exchange(stem, stem->next);
    }

    void Add(std::string_view text)
    {
        if (text.size() >= screenClassStemSize || Find([text](std::string_view held) { return held == text; }))
            return;
        auto* added = new ScreenClassStem;
        text.copy(added->text.data(), text.size());
        const ScreenClassStem* seen = first.load(std::memory_order_acquire);
        do
            added->next = seen;
        while (!first.compare_exchange_weak(seen, added, std::memory_order_acq_rel, std::memory_order_acquire));
    }

    bool StartOf(std::string_view name) const
    {
        return Find([name](std::string_view held) { return name.starts_with(held); });
    }

private:
    template <typename Test>
    bool Find(Test test) const
    {
        for (const ScreenClassStem* stem = first.load(std::memory_order_acquire); stem; stem = stem->next) {
            if (test(std::string_view{stem->text.data()}))
                return true;
        }
        return false;
    }

    std::atomic<const ScreenClassStem*> first = nullptr;
};

ScreenClassStems ownScreenClasses;

// Whether the window is of a screen class of this copy's: the name carries the instance that the class was registered
// under, which another copy's classes, named alike, do not share, and a control class's name starts otherwise.
bool IsOwnScreenClassWindow(HWND window)
{
    char name[screenClassStemSize + 1] = {};
    const int length = GetClassNameA(window, name, sizeof name);
    return length > 0 && ownScreenClasses.StartOf({name, static_cast<std::size_t>(length)});
}

} // namespace

void RememberScreenClassStem(std::string_view stem)
{
    ownScreenClasses.Add(stem);
}

UINT QueryFieldMessage()
{
    static const UINT message = RegisterWindowMessageA("MV_QUERY_PFIELD");
    return message;
}

UINT QueryScreenMessage()
{
    static const UINT message = RegisterWindowMessageA("MV_QUERY_PSCREEN");
    return message;
}

control* ObjectFromFieldProp(HWND window)
{
    return IsOwnProcessWindow(window) ? static_cast<control*>(GetPropA(window, FieldPropertyName)) : nullptr;
}

void RememberControlClass(ATOM atom, int objectSlot)
{
    if (auto* entry = ControlSlotEntry(atom))
        entry->store(static_cast<std::uint16_t>(objectSlot + 1), std::memory_order_relaxed);
}

void ForgetControlClass(ATOM atom)
{
    if (auto* entry = ControlSlotEntry(atom))
        entry->store(0, std::memory_order_relaxed);
}

control* WslObjectFromHwnd(HWND window)
{
    // The windows of other programs may have the property too, with an address that means nothing here.
    if (!IsOwnProcessWindow(window))
        return nullptr;
    // No property is set on the windows of the library's control classes, and what they answer is what they hold.
    if (const std::optional<control*> held = ControlInExtraBytes(window))
        return *held;
    if (void* object = GetPropA(window, FieldPropertyName))
        return static_cast<control*>(object);
    auto* answer = reinterpret_cast<control*>(SendMessageA(window, QueryFieldMessage(), 0, 0));
    return answer && !IsBadReadPtr(answer, sizeof(control)) ? answer : nullptr;
}

control* OwnThreadControl(HWND window)
{
    return window && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() ? WslObjectFromHwnd(window)
                                                                                       : nullptr;
}

bool IsOwnProcessWindow(HWND window)
{
    DWORD process = 0;
    return GetWindowThreadProcessId(window, &process) && process == GetCurrentProcessId();
}

bool IsMorClassWindow(HWND window)
{
    char start[classPrefix.size() + 1] = {};
    GetClassNameA(window, start, sizeof start);
    return start == classPrefix;
}

screen* OwnClassObject(HWND window)
{
    return IsOwnProcessWindow(window) && IsOwnScreenClassWindow(window) ? ObjectAt(window, ownObjectOffset) : nullptr;
}

void SetOwnClassObject(HWND window, screen* object)
{
    if (object)
        StoreObject(window, ownObjectOffset, object);
}

void ClearOwnClassObject(HWND window)
{
    StoreObject(window, ownObjectOffset, nullptr);
}

void KeepCaptionIcon(HWND window, HICON icon)
{
    SetWindowLongA(window, captionIconOffset, reinterpret_cast<LONG>(icon));
}

HICON KeptCaptionIcon(HWND window)
{
    // Only a screen's outer window keeps the copy there, in every copy of the library; a control of the library's, or a
    // screen's client, keeps something else at that offset.
    char start[std::size(screenClassPrefix)] = {};
    GetClassNameA(window, start, sizeof start);
    const bool screenWindow = std::string_view{start} == screenClassPrefix;
    return screenWindow && IsOwnProcessWindow(window) && ObjectAt(window, ownObjectOffset)
               ? reinterpret_cast<HICON>(GetWindowLongA(window, captionIconOffset))
               : nullptr;
}

void SetReportOfWindow(HWND window, reportscreen* report)
{
    if (report)
        SetPropA(window, reportPropertyName, report);
    else
        RemovePropA(window, reportPropertyName);
}

reportscreen* ReportOfWindow(HWND window)
{
    return IsOwnProcessWindow(window) ? static_cast<reportscreen*>(GetPropA(window, reportPropertyName)) : nullptr;
}

screen* GetExtraObject(HWND window)
{
    return ObjectAt(window, extraObjectOffset);
}

void SetExtraObject(HWND window, screen* object)
{
    if (object)
        StoreObject(window, extraObjectOffset, object);
}

void ClearExtraObject(HWND window)
{
    StoreObject(window, extraObjectOffset, nullptr);
}

HBRUSH CtlColorRelay(const WINMSG& message, BrushDescriptor* colour, BrushDescriptor* fallback)
{
    if (message.msg != WM_CTLCOLORDLG) {
        if (const LRESULT own = SendMessageA(reinterpret_cast<HWND>(message.lParam), QUERY_COLOR, message.wParam, 0))
            return reinterpret_cast<HBRUSH>(own);
    }
    BrushDescriptor* chosen = colour ? colour : fallback;
    if (!chosen)
        return nullptr;
    SetBkColor(reinterpret_cast<HDC>(message.wParam), chosen->rgb());
    return *chosen;
}

bool IsMdiWindowOfAnyCopy(HWND window)
{
    char start[std::size(screenClassPrefix)] = {};
    GetClassNameA(window, start, sizeof start);
    return std::string_view{start} == screenClassPrefix && IsOwnProcessWindow(window) &&
           (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_MDICHILD) != 0;
}

bool IsLibraryMdiWindow(HWND window)
{
    // By the class's name, not by the instance that the settings hold now: the program may give the library another.
    return IsMdiWindowOfAnyCopy(window) && IsOwnScreenClassWindow(window);
}

bool IsMdiWindowLeftByAClose(HWND window)
{
    return IsMdiWindowOfAnyCopy(window) && !ObjectAt(window, ownObjectOffset);
}
