/*
 * Treats a record as one string of bytes that also knows its fields. The layout describes the
 * members, and views_ keeps a Ufo for each field at the record's current address, so both must
 * follow when the address changes or the storage is freed. Clearing and the test for it walk the
 * layout, while hashing, binding and text conversion go through the cached field views. Select and
 * Designate build a separate view of a row or a field.
 */
#include <morvane/ufo_structures.h>

#include "core/any_views/record_members.h"

#include <morvane/bind.h>
#include <morvane/value_stack.h>

#include <algorithm>

namespace {

// Element 0, or an empty structure when the descriptor is not one.
const field_descriptor& Structure(const field_list& layout)
{
    static constexpr field_descriptor kNone;
    const field_descriptor* structure = layout.Field(0);
    return structure ? *structure : kNone;
}

bool HoldsOwnText(const field_descriptor& field)
{
    return field.type >= TypeCode::String && field.type <= TypeCode::Pstring && field.dimensionCount == 0;
}

} // namespace

GroupUfo::GroupUfo(void* address, const void* descriptor, char copy)
    : GroupUfo{std::make_unique<ClassDesc>(descriptor), address, copy}
{
}

// The layout arrives as a parameter because the base needs the total size before any member
// exists; only after that is it moved into layout_. views_ comes last, as it refers to layout_ and
// to the address that the base settled on.
GroupUfo::GroupUfo(std::unique_ptr<ClassDesc> layout, void* address, char copy)
    : StringUfo{address, Structure(*layout).TotalSize(), copy}, layout_{std::move(layout)},
      views_{std::make_unique<FieldUfoCache>(*layout_, Address())}
{
}

void GroupUfo::Free()
{
    VarUfo::Free();
    // The field views refer to the layout, so they go before it.
    views_.reset();
    layout_.reset();
}

void GroupUfo::SetAddress(char* address)
{
    VarUfo::SetAddress(address);
    views_->Rebase(address);
}

void GroupUfo::FromMem(vmem& stream)
{
    ReadSerialised(stream, Structure(*layout_).TotalSize());
}

bool GroupUfo::HoldsResources() const
{
    return GroupHoldsResources(*layout_, 0);
}

void GroupUfo::Clear(char mode)
{
    ClearRecord(*layout_, Address(), mode);
}

int GroupUfo::Cleared() const
{
    return IsRecordCleared(*layout_, Address());
}

int GroupUfo::Max() const
{
    return Structure(*layout_).dimensions[0];
}

Ufo* GroupUfo::Select(unsigned n) const
{
    if (n == 0 || n > static_cast<unsigned>(Max())) {
        TypingError(UfoCannotSlice);
        return nullptr;
    }
    // A copy of the descriptor loses its first dimension, and its size is then that of one row.
    // With dimensions 3 and 4 and elements of 10 bytes, a row has 4 elements and 40 bytes, so row
    // 2 starts at offset 40. The shift needs the old dimensionCount, so the count drops
    // afterwards.
    field_descriptor row = Structure(*layout_);
    std::shift_left(row.dimensions, row.dimensions + row.dimensionCount, 1);
    --row.dimensionCount;
    return row.field2ufo(Address() + (n - 1) * row.TotalSize(), 0);
}

Ufo* GroupUfo::Designate(unsigned n) const
{
    if (n == 0 || n > layout_->NFields())
        return Ufo::Designate(n);
    return layout_->Field2Ufo(n, Address(), 0);
}

void GroupUfo::OEMANSITRANS()
{
    ConvertTexts(&Ufo::OEMANSITRANS);
}

void GroupUfo::ANSIOEMTRANS()
{
    ConvertTexts(&Ufo::ANSIOEMTRANS);
}

// An overlay that goes back behind the field before it is skipped, and so is one over a text already converted:
// converting twice would garble it.
void GroupUfo::ConvertTexts(void (MOR_CDECL Ufo::*convert)())
{
    unsigned firstOpenOffset = 0;
    for (unsigned n = 1; n <= layout_->NFields(); ++n) {
        const field_descriptor& field = *layout_->Field(n);
        if (field.type == TypeCode::Group || field.offset < firstOpenOffset)
            continue;
        // Only a converted text closes its bytes. After a text at offset 0 of size 10, a field at
        // 4 is skipped and one at 10 is looked at; a field that is not converted leaves its own
        // offset open to an overlay.
        firstOpenOffset = field.offset;
        if (Ufo* text = HoldsOwnText(field) ? views_->FieldUfo(n) : nullptr) {
            (text->*convert)();
            firstOpenOffset += field.size;
        }
    }
}

void GroupUfo::Bind()
{
    for (unsigned n = 1; n <= layout_->NFields(); ++n) {
        for (const char* name : {layout_->FieldLabel(n), layout_->FieldComment(n)}) {
            if (Ufo* field = *name ? views_->FieldUfo(n) : nullptr) {
                // The binder pops the name, so it has to be on the stack first. A field with both
                // a label and a comment is bound under each.
                Mor$PushCString(name);
                Mor$BindV(field);
            }
        }
    }
}

unsigned GroupUfo::Hash() const
{
    unsigned hash = 0;
    for (unsigned n = 1; n <= layout_->NFields(); ++n) {
        if (const Ufo* field = views_->FieldUfo(n))
            hash ^= field->Hash();
    }
    return hash;
}

int GroupUfo::MatchesField(const field_list& fields, unsigned n) const
{
    if (!fields.Field(n))
        return false;
    // A group's body length counts its own names, which its stand-alone descriptor lacks.
    field_descriptor structure = Structure(*layout_);
    structure.places = fields.Field(n)->places;
    bool same = SameFieldLayout(&structure, fields.Field(n));
    for (unsigned member = 1; same && member <= layout_->NFields(); ++member)
        same = SameFieldLayout(layout_->Field(member), fields.Field(n + member));
    return same;
}

unsigned GroupUfo::CopyOut(void* buffer) const
{
    const unsigned size = VarUfo::CopyOut(buffer);
    // The tails are normalised in the buffer, after the copy, so the record itself stays as it
    // was.
    StringTailNormaliser normaliser;
    normaliser.Build(*layout_);
    normaliser.Apply(buffer);
    return size;
}
