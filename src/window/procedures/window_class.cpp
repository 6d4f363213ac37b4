#include "window/input/input_state.h"
#include "foundation/process/library_init.h"
#include "foundation/support/owned.h"
#include "foundation/threads/cross_thread_wait.h"
#include "window/screens/system_look.h"
#include "window/support/window_objects.h"

#include <morvane/control.h>
#include <morvane/errors.h>
#include <morvane/resources.h>
#include <morvane/screen.h>
#include <morvane/system.h>
#include <morvane/window_class.h>
#include <morvane/window_utilities.h>

// State, instance and atom; the object slot and the two procedures; a word of the control classes. The table pointer of
// a window class stands first, before the fields of its base, where every class of the library has it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(classbase) == 12 && offsetof(classbase, atom) == 8);
static_assert(offsetof(classinfo, objectSlot) == 12 && sizeof(classinfo) == 24);
static_assert(offsetof(ctlclassinfo, reserved) == 24 && sizeof(ctlclassinfo) == 28 && sizeof(wndclassinfo) == 16);
#pragma GCC diagnostic pop

namespace {

constexpr char moduleName[] = "WSLCLASS";

std::atomic<unsigned> screenClasses = 0;

// Told whenever a class's registration ends, whichever way, for the threads that wait to claim one.
WakeSignal& RegistrationsSettled()
{
    static WakeSignal signal;
    return signal;
}

// Keeps the classes of several copies of the library apart.
std::string InstanceLiteral(HINSTANCE instance)
{
    char text[16];
    wsprintfA(text, "0%lXH", reinterpret_cast<unsigned long>(instance));
    return text;
}

WNDCLASSEXA EmptyDescription()
{
    WNDCLASSEXA description{};
    description.cbSize = sizeof description;
    return description;
}

// A size of 0 is the standard one.
HICON LoadClassIcon(const char* name, int width, int height)
{
    HINSTANCE module = FileModule;
    const UINT options = width == 0 ? LR_DEFAULTSIZE : 0;
    const HICON named = name && *name ? WslUtil$LoadNamedIcon(name, &module, options, width, height) : nullptr;
    return named ? named : SystemIcon(width, height);
}

} // namespace

ClassIcons ClassIcons::Load(const char* name)
{
    constexpr int smallSide = 16;
    const char* const ownIcon = MAKEINTRESOURCEA(LibraryIcon::Program);
    ClassIcons icons{LoadClassIcon(name, 0, 0),
                     LoadClassIcon(name, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON))};
    if (!icons.largeIcon)
        icons.largeIcon = LoadIconA(classbase::Instance(), ownIcon);
    if (!icons.smallIcon)
        icons.smallIcon =
            static_cast<HICON>(LoadImageA(classbase::Instance(), ownIcon, IMAGE_ICON, smallSide, smallSide, 0));
    if (!icons.smallIcon)
        icons.smallIcon = icons.largeIcon;
    return icons;
}

void ClassIcons::Destroy() const
{
    if (smallIcon != largeIcon)
        Discard(smallIcon);
    Discard(largeIcon);
}

HCURSOR LoadClassCursor(const char* name)
{
    HINSTANCE module = FileModule;
    const HCURSOR named = name && *name ? LoadNamedCursor(name, &module, 0) : nullptr;
    return named ? named : LoadCursorA(nullptr, IDC_ARROW);
}

classbase::~classbase()
{
    Unregister();
}

HINSTANCE classbase::Instance()
{
    return Wsl$GetLibInstance();
}

bool classbase::Claim()
{
    bool claimed = false;
    // Asked again after it has answered true, by which time this thread may be registering the class.
    const auto settled = [&] {
        if (claimed)
            return true;
        State seen = State::None;
        claimed = state.compare_exchange_strong(seen, State::Registering);
        return claimed || seen != State::Registering;
    };
    // The registering thread waits for no other thread, so this wait lasts only as long as its calls to the system.
    // Without an event to wait on, the class is looked at again once other threads have had the processor.
    constexpr const char* registering = "the registration of a window class";
    FailedWaitFallback fallback{registering};
    for (;;) {
        const WaitEnd end = WaitAnsweringSentMessages(RegistrationsSettled(), settled, {.waitingFor = registering});
        if (!fallback.YieldedAfter(end))
            break;
    }
    return claimed;
}

void classbase::Settle(State settled)
{
    state = settled;
    RegistrationsSettled().Notify();
}

bool classbase::Register(const WNDCLASSEXA& description)
{
    instance = description.hInstance;
    atom = RegisterClassExA(&description);
    Settle(atom ? State::Registered : State::None);
    if (!atom)
        RunTimeError(Error::InternalError01, moduleName);
    return atom != 0;
}

bool classbase::GetInfo(WNDCLASSEXA& description) const
{
    description = EmptyDescription();
    return atom && GetClassInfoExA(instance, ClassName(), &description);
}

// The library's classes are let go with it, as it is freed, except at the process's end: the other threads have then
// been killed wherever they were, one of them perhaps inside the system's window code holding its lock, which any call
// there would wait for with no end. The process's classes go with it.
void classbase::Unregister()
{
    if (state != State::Registered || ProcessIsEnding())
        return;
    ForgetControlClass(atom);
    if (WNDCLASSEXA description; GetInfo(description) && UnregisterClassA(ClassName(), instance)) {
        ClassIcons{description.hIcon, description.hIconSm}.Destroy();
        Discard(description.hCursor, ReleaseCursor{});
    }
    atom = 0;
    state = State::None;
}

bool classbase::RegisterScreenClass(WNDPROC procedure, const char* iconName, const char* cursorName)
{
    const HINSTANCE instance = Instance();
    const std::string stem = screenClassPrefix + InstanceLiteral(instance) + '_';
    RememberScreenClassStem(stem);
    const std::string name = stem + std::to_string(++screenClasses);
    const ClassIcons icons = ClassIcons::Load(iconName);

    WNDCLASSEXA description = EmptyDescription();
    description.style = CS_DBLCLKS;
    description.lpfnWndProc = procedure;
    description.cbWndExtra = screenWindowExtraBytes;
    description.hInstance = instance;
    description.hIcon = icons.largeIcon;
    description.hIconSm = icons.smallIcon;
    description.hCursor = LoadClassCursor(cursorName);
    description.lpszClassName = name.c_str();
    return Register(description);
}

bool classinfo::init(const char* prefix, WNDPROC procedure, const char* baseClass, unsigned style)
{
    if (!Claim())
        return false;
    WNDCLASSEXA description = EmptyDescription();
    if (baseClass && !GetClassInfoExA(nullptr, baseClass, &description)) {
        Settle(State::None);
        RunTimeError(Error::InternalError02, moduleName);
        return false;
    }
    baseProcedure = description.lpfnWndProc;
    ownProcedure = procedure ? procedure : baseProcedure;
    if (!procedure) {
        Settle(State::BaseClass);
        return false;
    }

    const std::string name = prefix + ('_' + InstanceLiteral(Instance()));
    objectSlot = description.cbWndExtra;
    description.cbSize = sizeof description;
    description.style = (description.style & ~CS_GLOBALCLASS) | style;
    description.lpfnWndProc = procedure;
    description.cbWndExtra += sizeof(void*);
    description.hInstance = Instance();
    description.hCursor = nullptr; // controls set their own
    description.lpszClassName = name.c_str();
    return Register(description);
}

void classinfo::SetThisPtr(HWND window, void* object) const
{
    SetWindowLongA(window, objectSlot, reinterpret_cast<LONG>(object));
}

void* classinfo::GetThisPtr(HWND window) const
{
    if (GetClassWord(window, GCW_ATOM) != atom && !IsMorClassWindow(window))
        return ObjectFromFieldProp(window);
    return reinterpret_cast<void*>(GetWindowLongA(window, objectSlot));
}

void DefaultMessage(const classinfo& info, WINMSG& message)
{
    const auto [window, id, wParam, lParam, result, handled] = message;
    message.Answer(info.baseProcedure ? CallWindowProcA(info.baseProcedure, window, id, wParam, lParam)
                                      : DefWindowProcA(window, id, wParam, lParam));
}

namespace {

// Without a text or scroll bars to set up, the default WM_NCCREATE would only store an empty text.
bool StoresNoText(const WINMSG& message)
{
    const auto& creation = *reinterpret_cast<const CREATESTRUCTA*>(message.lParam);
    return (!creation.lpszName || !*creation.lpszName) && !(creation.style & (WS_HSCROLL | WS_VSCROLL));
}

} // namespace

void ctlclassinfo::docallback(WINMSG& message)
{
    if (message.msg == QUERY_DESTROY) {
        DestroyWindow(message.hwnd);
        return message.Answer();
    }

    const bool first = message.msg == WM_NCCREATE;
    auto* object = static_cast<control*>(first ? reinterpret_cast<const CREATESTRUCTA*>(message.lParam)->lpCreateParams
                                               : GetThisPtr(message.hwnd));
    if (object && first) {
        RememberControlClass(atom, objectSlot);
        SetThisPtr(message.hwnd, object);
        object->hwnd = message.hwnd;
        object->SetLayout(object->layout);
    }
    if (object) {
        // Input may run the program's code, which may destroy the control.
        const LifeWatch watch{*object};
        const bool consumed =
            !object->inReport && InputState::Instance().HandleMessage(message, object->Screen(), object);
        if (!consumed && watch.alive())
            object->HandleMessage(message);
    }
    if (!message.handled && first && !baseProcedure && StoresNoText(message))
        return message.Answer(TRUE);
    if (!message.handled && message.msg < Event::Base)
        DefaultMessage(*this, message);
}

bool wndclassinfo::Register()
{
    if (!Claim())
        return true;
    WNDCLASSEXA description = EmptyDescription();
    FillClass(description);
    description.hInstance = Instance();
    return classbase::Register(description);
}
