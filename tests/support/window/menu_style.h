// The menu style object that SYSTEM{PROP:MenuStyle} gives programs, which call it by slot.
#pragma once

#include "support/window/properties.h"

#include <morvane/api.h>

#include <cstdint>

// Gives tests the menu style object's interface as a table of virtual functions, along with a way
// to fetch the object through the property that holds it.
class BackgroundBrush;

// SYSTEM{PROP:MenuStyle} as a program calls it, by slot.
class MenuStyle {
public:
    // The order of these declarations is the order of the slots, so adding, removing or moving one
    // makes later calls land in other functions of the object.
    virtual MenuStyle* MOR_CDECL Clone() = 0;
    virtual std::int32_t MOR_CDECL Release() = 0;
    virtual void MOR_CDECL Apply() = 0;
    virtual void* MOR_CDECL Font() = 0;
    virtual BackgroundBrush* MOR_CDECL Brush(std::int32_t index) = 0;
    virtual void MOR_CDECL SetTextColour(std::int32_t index, std::int32_t colour) = 0;
    virtual std::int32_t MOR_CDECL TextColour(std::int32_t index) = 0;
    virtual void MOR_CDECL SetFlatMode(std::int32_t mode) = 0;
    virtual std::int32_t MOR_CDECL FlatMode() = 0;
    virtual void MOR_CDECL SetAlignAccelerators(std::uint8_t on) = 0;
    virtual std::uint8_t MOR_CDECL AlignAccelerators() = 0;
    virtual void MOR_CDECL SetBarFillMode(std::int32_t mode) = 0;
    virtual std::int32_t MOR_CDECL BarFillMode() = 0;
    virtual void MOR_CDECL SetMetric(std::int32_t index, std::int32_t value) = 0;
    virtual std::int32_t MOR_CDECL Metric(std::int32_t index) = 0;
    virtual void MOR_CDECL SetLineStyle(std::uint8_t style) = 0;
    virtual std::uint8_t MOR_CDECL LineStyle() = 0;
    virtual void MOR_CDECL SetCustom(std::uint8_t on) = 0;
    virtual std::uint8_t MOR_CDECL IsCustom() = 0;
    virtual std::uint8_t MOR_CDECL ThemeAvailable() = 0;
    virtual void MOR_CDECL SetUseColours(std::uint8_t on) = 0;
    virtual std::uint8_t MOR_CDECL UseColours() = 0;

protected:
    // Not virtual, so it takes up no slot; protected, so a delete through a MenuStyle pointer does
    // not compile.
    ~MenuStyle() = default;
};

// The property's text is the object's address as a decimal number. It is read again on each call.
inline MenuStyle& Style()
{
    return *reinterpret_cast<MenuStyle*>(GetNumber(SystemTarget, Prop::MenuStyle));
}
