// Hiding, disabling, placing and freezing fields, and their fonts.
#include <morvane/field_statements.h>

#include "core/stack/stack_text.h"
#include "window/attachments/frame_screen.h"
#include "window/attachments/menu_support.h"
#include "window/builtins/targets.h"
#include "window/screens/window_module.h"

#include <morvane/control.h>
#include <morvane/event_builtins.h>
#include <morvane/fonts.h>
#include <morvane/ufo.h>

#include <morvane/font_holder.h>
#include <morvane/value_stack.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace {

constexpr int nothingFrozen = -1;

struct HideRequest : CopiedRequest<HideRequest> {
    HideRequest(EquateRange range, bool hide) : range{range}, hide{hide} {}

    void Apply(reportscreen* window) override
    {
        ForEachEquate(window, range, [&](int equate) {
            if (property* object = FindFieldByEquate(window, equate); Concerns(window, object))
                object->hide(hide, true);
        });
    }

    EquateRange range;
    bool hide;
};

struct EnableRequest : CopiedRequest<EnableRequest> {
    EnableRequest(EquateRange range, bool disable) : range{range}, disable{disable} {}

    void Apply(reportscreen* window) override
    {
        ForEachEquate(window, range, [&](int equate) {
            if (field* object = window->GetFieldData(equate); Concerns(window, object))
                object->dim(disable, true);
        });
    }

    EquateRange range;
    bool disable;
};

struct SetFontRequest : CopiedRequest<SetFontRequest> {
    // Pops the typeface.
    SetFontRequest(int equate, int size, int colour, int style, std::uint8_t charSet)
        : equate{equate}, face{PopClipped().substr(0, LF_FACESIZE - 1)}, font{nullptr, size, colour, style,
                                                                              charSet == DEFAULT_CHARSET
                                                                                  ? systemSettings.defaultCharSet
                                                                                  : charSet}
    {
    }

    void Apply(reportscreen* window) override
    {
        property* object = FindFieldByEquate(window, equate);
        FontHolder* holder = Concerns(window, object) ? object->GetFontHolder() : nullptr;
        if (!holder)
            return;
        font.face = face.c_str();
        font.angle = holder->font ? holder->font->GetAngle() : 0;
        holder->SetFont(nullptr, font);
    }

    int equate;
    std::string face;
    FontRequest font;
};

struct PositionRequest : CopiedRequest<PositionRequest> {
    PositionRequest(int equate, PositionBlock place) : equate{equate}, place{place} {}

    void Apply(reportscreen* window) override
    {
        if (property* object = FindFieldByEquate(window, equate); Concerns(window, object))
            object->SetPosition(place.x, place.y, place.width, place.height);
    }

    int equate;
    PositionBlock place;
};

template <typename Request>
void SendToRange(int first, int last, bool on)
{
    WithTargetWindow(TargetUse::Change, true, [=](reportscreen* window, int) {
        if (const std::optional range = FieldsNamed(window, first, last))
            SendRequest(window, *range, Request{*range, on});
    });
}

// A change to the window itself concerns no other window.
void SendToField(reportscreen* window, int equate, WindowRequest&& request)
{
    if (window)
        equate == 0 ? request.Apply(window) : SendRequest(window, {equate, equate}, std::move(request));
}

// A request made of a field of the window (null for the target): it is taken here, as it may pop its values, and
// applied where the field is.
template <typename Request>
void SendToFieldOf(reportscreen* window, int equate, Request request)
{
    WithWindowOrTarget(window, TargetUse::Change,
                       [equate, request = std::move(request)](reportscreen* holder, int) mutable {
                           SendToField(holder, equate, std::move(request));
                       });
}

// What `read` answers of the target's field, read on the target's thread; the field is null when the window has none
// by that number, and without a target.
template <typename Read>
auto ReadFieldOfTarget(int equate, Read read)
{
    using Answer = decltype(read(nullptr));
    HandedAnswer<std::optional<Answer>> answer;
    WithTargetWindow(TargetUse::Read, true, answer.Writer([equate, read](reportscreen* window, int) {
        return std::optional<Answer>{read(FindFieldByEquate(window, equate))};
    }));
    std::optional<Answer> found = answer.Take();
    return found ? std::move(*found) : read(nullptr);
}

using Place = std::array<int, 4>;

Place PlaceOf(const property* object)
{
    Place values{};
    if (object)
        object->GetPosition(values[0], values[1], values[2], values[3]);
    return values;
}

void StorePlace(const Place& place, std::array<int*, 4> targets)
{
    for (std::size_t n = 0; n < place.size(); ++n) {
        if (targets[n])
            *targets[n] = place[n];
    }
}

// What GETFONT reads of a field's font on the window's thread, for the caller to assign to its own variables: the
// font's, or with `fromFont` false the values for a field that has no font holder.
struct FontRead {
    bool fromFont = false;
    std::string face;
    std::int32_t size = 0;
    ColourValue colour = NoColour;
    std::int32_t style = 0;
    std::uint8_t charSet = DEFAULT_CHARSET;
};

// Nothing for a holder that has no font yet, which leaves the variables as they are.
std::optional<FontRead> FontOf(property* object)
{
    FontHolder* holder = object ? object->GetFontHolder() : nullptr;
    if (!holder)
        return FontRead{};
    FontInstance* font = holder->font;
    if (!font)
        return std::nullopt;
    return FontRead{true, font->GetFace(), font->GetSize(), font->GetColour(), font->GetStyle(), font->GetCharSet()};
}

// An MDI child's menus are shown by the frame.
WindowMenuBar* ShownMenuBar(screen& window)
{
    const screen* owner = window.IsMDIChild() ? application.frame.load() : &window;
    return owner ? owner->menuBar : nullptr;
}

} // namespace

void Mor$HIDE(int first, int last)
{
    SendToRange<HideRequest>(first, last, true);
}

void Mor$UNHIDE(int first, int last)
{
    SendToRange<HideRequest>(first, last, false);
}

void Mor$DISABLE(int first, int last)
{
    SendToRange<EnableRequest>(first, last, true);
}

void Mor$ENABLE(int first, int last)
{
    SendToRange<EnableRequest>(first, last, false);
}

void Mor$SETFONT(int equate, int size, int colour, int style, std::uint8_t charSet)
{
    SendToFieldOf(nullptr, equate, SetFontRequest{equate, size, colour, style, charSet});
}

void Mor$SETFONTEX(reportscreen* window, int size, int colour, int style, std::uint8_t charSet)
{
    SendToFieldOf(window, 0, SetFontRequest{0, size, colour, style, charSet});
}

void Mor$GETFONT(int equate, Ufo* face, Ufo* size, Ufo* colour, Ufo* style)
{
    Mor$GETFONTEX(equate, face, size, colour, style, nullptr);
}

void Mor$GETFONTEX(int equate, Ufo* face, Ufo* size, Ufo* colour, Ufo* style, Ufo* charSet)
{
    const std::optional read = ReadFieldOfTarget(equate, FontOf);
    if (!read)
        return;
    if (face && read->fromFont) {
        Mor$PushCString(read->face.c_str());
        face->Pop();
    } else if (face) {
        face->Clear(0);
    }
    for (const auto& [variable, value] : {std::pair<Ufo*, std::int32_t>{size, read->size},
                                          {colour, read->colour},
                                          {style, read->style},
                                          {charSet, read->charSet}}) {
        if (variable)
            variable->Assign(value);
    }
}

void Mor$SETPOSITION(int equate, int x, int y, int width, int height)
{
    SendToFieldOf(nullptr, equate, PositionRequest{equate, {x, y, width, height}});
}

void Mor$SETPOSITIONw(reportscreen* window, int x, int y, int width, int height)
{
    SendToFieldOf(window, 0, PositionRequest{0, {x, y, width, height}});
}

void Mor$GETPOSITION(int equate, int* x, int* y, int* width, int* height)
{
    StorePlace(ReadFieldOfTarget(equate, PlaceOf), {x, y, width, height});
}

void Mor$GETPOSITIONw(reportscreen* window, int* x, int* y, int* width, int* height)
{
    // The window's thread reads its place, which is stored here once it has answered.
    HandedAnswer<Place> place;
    WithWindowOrTarget(window, TargetUse::Read,
                       place.Writer([](const reportscreen* placed, int) { return PlaceOf(placed); }));
    StorePlace(place.Take(), {x, y, width, height});
}

int Mor$FREEZEcontrol(int equate)
{
    // The target's thread switches its control's drawing off and answers the state to give back, which the caller
    // waits for; a menu bar's count of freezes is shared and changed as it stands.
    HandedAnswer frozenState{nothingFrozen};
    WithTargetWindow(TargetUse::Read, true, frozenState.Writer([equate](reportscreen* target, int) {
        screen* window = AsScreen(target);
        if (!window)
            return nothingFrozen;
        if (equate == MenuBarEquate) {
            WindowMenuBar* bar = ShownMenuBar(*window);
            if (bar)
                bar->Freeze();
            return static_cast<int>(reinterpret_cast<std::intptr_t>(bar));
        }
        control* frozen = GetControlByEquate(window, equate);
        return frozen ? frozen->DisableRedraw() : nothingFrozen;
    }));
    return frozenState.Take();
}

void Mor$UNFREEZEcontrol(int equate, int state)
{
    if (state < 0)
        return;
    WithTargetWindow(TargetUse::Change, true, [=](reportscreen* target, int) {
        screen* window = AsScreen(target);
        if (!window)
            return;
        if (equate == MenuBarEquate) {
            if (WindowMenuBar* bar = ShownMenuBar(*window); bar && state == reinterpret_cast<std::intptr_t>(bar))
                bar->Unfreeze(window->IsMDIChild() ? application.frame.load() : window, true); // a rebuild is posted
        } else if (control* frozen = GetControlByEquate(window, equate); frozen && frozen->IsRedrawLocked()) {
            frozen->EnableRedraw(state != 0);
            frozen->redraw();
        }
    });
}

void Mor$SETLAYOUT(reportscreen* window, std::uint8_t rightToLeft)
{
    const bool layout = rightToLeft != 0;
    WithWindowOrTarget(window, TargetUse::Change, [layout](reportscreen* target, int) { SetLayout(target, layout); });
}
