/*
 * Keeps a small set of colours as shared brushes, reached by index or by property number. Both
 * reads and writes check the index, so one out of range is ignored on writing and gives NoColour
 * or CLR_INVALID on reading.
 */
#include <morvane/brushes.h>

#include "core/numbers/number_text.h"

#include <morvane/description.h>
#include <morvane/properties.h>
#include <morvane/value_stack.h>

namespace {

int SlotOf(int property)
{
    // Properties just below Prop::Color come out negative, and IsSlot turns them away.
    return static_cast<std::int8_t>(property - Prop::Color);
}

bool IsSlot(int index)
{
    return index >= 0 && index < ColourTriple::SlotCount;
}

} // namespace

void ColourTriple::SetColour(int index, ::ColourValue colour)
{
    if (IsSlot(index))
        slots[index] = SharedBrush{colour};
}

::ColourValue ColourTriple::ColourValue(int index) const
{
    const BrushDescriptor* entry = Entry(index);
    return entry ? entry->Colour() : NoColour;
}

COLORREF ColourTriple::GetRGB(int index) const
{
    const BrushDescriptor* entry = Entry(index);
    return entry ? entry->rgb() : CLR_INVALID;
}

BrushDescriptor* ColourTriple::Entry(int index) const
{
    return IsSlot(index) ? slots[index].get() : nullptr;
}

bool ColourTriple::SetProperty(int property, const char* text)
{
    const int index = SlotOf(property);
    // Inside the class the plain name ColourValue means the method, so the type needs the leading
    // colons. Null text sets colour 0.
    const ::ColourValue colour = text ? ReadLong(text) : 0;
    // False means that nothing changed, either because the property is no slot or because the
    // colour is already there.
    if (!IsSlot(index) || colour == ColourValue(index))
        return false;
    SetColour(index, colour);
    return true;
}

void ColourTriple::PushProperty(int property) const
{
    Mor$PushLong(ColourValue(SlotOf(property)));
}

void ColourTriple::LoadCompiled(const ColourBlock* block)
{
    for (int index = 0; block && index < SlotCount; ++index)
        SetColour(index, block->colours[index]);
}
