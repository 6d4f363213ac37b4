// Mouse, touch and pen input as controls and windows receive it.
#pragma once

#include <morvane/api.h>
#include <morvane/input_target.h>

#include <windows.h>

#include <cstddef>
#include <cstdint>

class screen;

enum class InputCode : std::int32_t {
    None,
    Enter,
    Leave,
    DraggingStarted,
    Dragging,
    EndDragging,
    MouseDown,
    MouseUp,
    MouseDblClick,
    MouseMove,
    MouseWheel,
    Pan,
    Tap,
    DoubleTap,
    PressAndTap,
    ZoomIn,
    ZoomOut,
    Rotate,
};

// The bits of InputData::flags. Those of the buttons equal their MK_ bits.
namespace InputFlag {
enum : std::uint16_t {
    LeftButton = 0x1,
    RightButton = 0x2,
    MiddleButton = 0x10,
    FirstExtraButton = 0x20,
    SecondExtraButton = 0x40,
    AnyButton = 0x73,
    Begin = 0x100,
    Inertia = 0x200,
    End = 0x400,
    Captured = 0x1000,
    Vertical = 0x2000,
    Horizontal = 0x4000,
    TwoFingers = 0x8000,
};
}

struct MOR_CLASS InputPoint {
    // Derives the client point from the screen point.
    void ToClient(InputTarget& target);

    POINT screenPoint{};
    POINT clientPoint{};
};

// One mouse event or gesture. A program's input filter sees this layout.
#pragma pack(push, 4)
struct InputData {
    screen* window = nullptr;
    int field = 0; // 0 for the window itself.
    InputCode code = InputCode::None;
    const InputPoint* point = nullptr; // Null for Enter and Leave.
    const InputPoint* secondPoint = nullptr;
    const InputPoint* thirdPoint = nullptr; // Of a pan: where it began.
    std::uint16_t keyState = 0;             // MK_ bits.
    std::uint16_t flags = 0;
    union {
        double argument = 0;    // The ratio of a zoom, above 1, or the angle of a rotation in radians.
        std::uint32_t distance; // Between the fingers of a pan or a tap.
    };
    std::int32_t horizontalAmount = 0; // A wheel delta, or the pixels panned since the last record.
    std::int32_t verticalAmount = 0;
    std::int32_t inertiaX = -1;
    std::int32_t inertiaY = -1;
};
#pragma pack(pop)
static_assert(offsetof(InputData, argument) == 28 && sizeof(InputData) == 52);

enum class ContactCode : std::int32_t { None, Enter, Leave, Activate, Down, Up, Update, Wheel };

// A finger or a pen in range of the screen.
struct PointerContact {
    InputPoint point;
    std::uint32_t id = 0;
    std::uint32_t type = 0; // A POINTER_INPUT_TYPE.
    ContactCode code = ContactCode::None;
    HWND target = nullptr;
    std::uint32_t pointerFlags = 0;
    std::uint16_t buttonsAndKeys = 0;
    std::uint16_t extraFlags = 0; // The direction of a wheel, as in InputFlag, and a pen's own flags.
    std::int32_t wheelDelta = 0;
    std::uint32_t pressure = 0;
    std::int32_t tiltX = 0;
    std::int32_t tiltY = 0;
    std::uint32_t rotation = 0;
    std::uint32_t downTick = 0;
    std::uint32_t moveTick = 0;
    std::uint32_t lastTick = 0;
};
static_assert(sizeof(PointerContact) == 72);

struct PointerInput {
    screen* window;
    int field;
    std::uint32_t time;
    const PointerContact* contact;
    const PointerContact* firstActive; // Null while there is none.
};
