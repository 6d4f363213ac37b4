// The life of what windows and reports share, and its properties.
#include "foundation/errors/unwinding.h"
#include "foundation/support/scopes.h"
#include "foundation/support/owned.h"
#include "foundation/system/system_settings.h"
#include "window/activation/window_state.h"
#include "window/events/handler_list.h"
#include "window/screens/destroy_turn.h"
#include "window/screens/report_statements.h"
#include "window/screens/system_look.h"
#include "window/screens/window_lifetime.h"

#include <morvane/errors.h>
#include <morvane/exceptions.h>
#include <morvane/resources.h>
#include <morvane/screen.h>

#include <mutex>
#include <utility>

namespace {

constexpr char moduleName[] = "WSLDIAL";
constexpr std::uint16_t firstAutoEquate = 0x8000;

std::uint32_t UnitsOfProperty(int prop)
{
    return prop == Prop::MM ? Attr::Millimetres : prop == Prop::Thous ? Attr::Thousandths : Attr::Points;
}

bool AnswerEquate(std::optional<int> equate)
{
    return equate ? AnswerLong(*equate) : AnswerText(nullptr);
}

} // namespace

reportscreen::reportscreen(ObjectType objectType) : property{objectType}, handlers{std::make_unique<HandlerList>()} {}

reportscreen::~reportscreen()
{
    ForgetWatchedFrees(this);
    ForgetLeftCloses(this);
    ForgetPostedCloses(this);
    if (lettingGoThread)
        Discard(lettingGoThread);
}

void reportscreen::SetStructureName(const char* name, const char* key, std::va_list ids)
{
    if (key) {
        structureName = name ? name : "";
        structureKey = key;
    } else {
        structureInMemory = reinterpret_cast<const Dwindow*>(name);
    }
    while (const std::int32_t id = va_arg(ids, std::int32_t))
        idList.push_back(id);
}

const Dwindow* reportscreen::LoadStructure()
{
    THREAD* thread = ThreadSlot::Get();
    if (!thread || thread->state == ThreadState::Ending) {
        RunTimeError(Error::InternalError04, moduleName);
        RaiseLong(static_cast<int>(Error::CannotOpenWindow));
    }
    WindowState* const own = &CurrentService<WindowState>();
    {
        // Opened again before the thread let its pins go: the object is the open window's again. A free that another
        // thread asked for before stays asked: the open hands it to the new window as it succeeds, or its close
        // carries it out (see Open). The pins that the thread's opens took are its own from here on.
        const std::scoped_lock held{WindowListMutex()};
        state = own;
        std::erase(openingPins, GetCurrentThreadId());
        LetGo lettingGo = LetGo::LettingGo;
        letGo.compare_exchange_strong(lettingGo, LetGo::None);
    }
    flags = 0;
    equates = fieldRange = {};
    autoEquate = firstAutoEquate;
    idCursor = 0;
    freeOnClose = false;

    const Dwindow* record = structureInMemory;
    if (structureKey) {
        record = static_cast<const Dwindow*>(LoadDescriptionImage(structureName.c_str(), structureKey->c_str()));
        if (!record)
            RunTimeError(Error::InternalError02, moduleName);
    } else if (record) {
        LockDescriptionImage();
    }
    holdsImage = record != nullptr;
    resourceModule = record ? systemSettings.imageInstance : nullptr;
    if (record && layout == ReadingOrder::Inherited && RightToLeftAvailable())
        layout = LayoutFromRecord(*record);
    return record;
}

void reportscreen::ReleaseStructure()
{
    if (std::exchange(holdsImage, false))
        ReleaseDescriptionImage();
}

std::int32_t reportscreen::NextId()
{
    if (idCursor < idList.size())
        return idList[idCursor++];
    RunTimeError(Error::InternalError01, moduleName);
    return 0;
}

void reportscreen::Close()
{
    // The waits for the window list answer sent messages, and the program's code that answers one there may unwind the
    // close: the window is let go all the same as the unwinding passes, or it would stay its thread's with no handle,
    // and a free from another thread would only mark it. The unwinding waits for the list again itself, where an
    // unwound wait elsewhere posts what is left to a window's loop: this window has no handle left to post to.
    bool done = false;
    const Finally unwound{[this, &done] {
        if (done)
            return;
        ForgetTables();
        LetWindowGo();
    }};
    WindowState::ForgetTargetEverywhere(this);
    ForgetTables();
    LetWindowGo();
    done = true;
}

void reportscreen::ForgetTables()
{
    fieldTable.Clear();
    linkedTable.Clear();
    fontHolder.Release();
    hwnd = nullptr;
}

void reportscreen::LetWindowGo()
{
    // The thread lets the window go here, but goes on using the object until it lets its last pin go (every close of
    // a window runs under one): a free that another thread asks for meanwhile, or asked for before, is carried out
    // there (see WindowPin). Should the thread end before that, the pins are let go by whoever closes or frees the
    // object next, which tells by the handle kept here that the thread has ended.
    HANDLE replaced = nullptr;
    unsigned letting = 0;
    {
        const std::scoped_lock held{WindowListMutex()};
        // Forgotten again with the state, which SETTARGET looks at under the same lock: one set since the first is
        // cleared.
        WindowState::ForgetTargetEverywhere(this);
        HANDLE self = nullptr;
        if (pins != 0 && !DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                                          SYNCHRONIZE, FALSE, 0))
            self = nullptr;
        replaced = std::exchange(lettingGoThread, self);
        state = nullptr;
        letting = lettings++;
        if (pins == 0) {
            freed = letGo.exchange(LetGo::None) == LetGo::FreeAsked || freed;
        } else {
            LetGo none = LetGo::None;
            letGo.compare_exchange_strong(none, LetGo::LettingGo);
        }
    }
    // The CLOSEs and frees posted to this window are done with: each found it open, and it has gone. Those posted to
    // the report opened again since, on any thread, are not.
    if (IsReport())
        ForgetPostedCloses(this, letting);
    if (replaced)
        Discard(replaced);
    WindowsMayHaveGone().Notify();
}

ReadingOrder reportscreen::LayoutFromRecord(const Dwindow& record) const
{
    DWORD processLayout = 0;
    if (record.layout != ReadingOrder::Inherited || !SystemGetLayout(nullptr, &processLayout))
        return record.layout;
    return processLayout ? ReadingOrder::RightToLeft : ReadingOrder::LeftToRight;
}

void SetLayout(reportscreen* window, bool rightToLeft)
{
    if (!RightToLeftAvailable())
        return;
    window->layout = rightToLeft ? ReadingOrder::RightToLeft : ReadingOrder::LeftToRight;
    if (!window->hwnd)
        return;
    MirrorWindow(window->hwnd, rightToLeft);
    if (window->IsScreen())
        MirrorWindow(static_cast<screen*>(window)->clientHwnd, rightToLeft);
    SystemSetLayout(LentDC{window}.get(), rightToLeft);
    InvalidateRect(window->hwnd, nullptr, TRUE);
}

void reportscreen::GetClientRect(RECT* area) const
{
    ::GetClientRect(hwnd, area);
}

// Lends a DC in which to measure: LentDC takes it here and gives it back through ReleaseDC below.
HDC reportscreen::GetDC()
{
    return ::GetDC(hwnd);
}

void reportscreen::ReleaseDC(HDC dc)
{
    Discard(dc, ReleaseToWindow{hwnd});
}

FontInstance* reportscreen::FontObject(int)
{
    return fontHolder.font;
}

ImageHost::Traits reportscreen::ImageTraits()
{
    return {IsReport(), nullptr, resourceModule};
}

SIZE reportscreen::ImageResolution()
{
    const LentDC device{this};
    return {GetDeviceCaps(device.get(), LOGPIXELSX), GetDeviceCaps(device.get(), LOGPIXELSY)};
}

BrushDescriptor* reportscreen::DefaultColour(int kind) const
{
    switch (kind) {
    case ColourTriple::Background: return WhiteBrush;
    case ColourTriple::SelectedText: return StockSysBrushes.highlightText;
    case ColourTriple::SelectedFill: return StockSysBrushes.highlight;
    default: return nullptr;
    }
}

BrushDescriptor* reportscreen::ColourEntry(int kind, bool useDefault, BrushDescriptor* fallback) const
{
    if (BrushDescriptor* own = colours.Entry(kind))
        return own;
    return fallback || !useDefault ? fallback : DefaultColour(kind);
}

bool reportscreen::SetProperty(int prop, const char* value)
{
    const std::int32_t number = PropertyNumber(value);
    switch (prop) {
    case Prop::Color:
    case Prop::SelectedColor:
    case Prop::SelectedFillColor: colours.SetColour(prop - Prop::Color, number); return true;
    case Prop::WNDProc: SetWindowLongA(hwnd, GWL_WNDPROC, number); return true;
    case Prop::MM:
    case Prop::Thous:
    case Prop::Points: SetUnitMode(this, UnitsOfProperty(prop), number != 0); return true;
    case Prop::Layout: SetLayout(this, number != 0); return true;
    default: return property::SetProperty(prop, value);
    }
}

bool reportscreen::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::Color:
    case Prop::SelectedColor:
    case Prop::SelectedFillColor: colours.PushProperty(prop); return true;
    case Prop::Target: return AnswerAddress(this);
    case Prop::Thread: return AnswerLong(state ? state->thread->Number() : 0);
    case Prop::Handle: return AnswerAddress(hwnd);
    case Prop::WNDProc: return AnswerLong(GetWindowLongA(hwnd, GWL_WNDPROC));
    case Prop::MM:
    case Prop::Thous:
    case Prop::Points: return AnswerBool((flags & Attr::Units) == UnitsOfProperty(prop));
    case Prop::NextField: return AnswerEquate(fieldTable.First());
    case Prop::Layout:
        return RightToLeftAvailable() && AnswerLong((GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0);
    default: return property::GetProperty(prop);
    }
}

bool reportscreen::GetIndexProperty(int prop, int index) const
{
    if (prop != Prop::NextField)
        return property::GetIndexProperty(prop, index);
    // The program's index is a field number, from which 1 has been taken as from any other.
    const auto equate = static_cast<int>(index + 1u);
    if (equate == 0)
        return AnswerEquate(fieldTable.First());
    return AnswerEquate(fieldTable.Find(equate) ? fieldTable.After(equate) : std::nullopt);
}

WindowCondition WindowStatus(const reportscreen* window)
{
    if (!window || IsBadReadPtr(window, sizeof *window))
        return WindowCondition::BadReference;
    if (!window->hwnd || !IsWindow(window->hwnd))
        return WindowCondition::NotOpen;
    return window->IsScreen() ? static_cast<const screen*>(window)->CloseStatus() : WindowCondition::Open;
}
