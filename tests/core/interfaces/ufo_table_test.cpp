// A Ufo as compiled code reaches it: through the places of its operations in the table, cdecl with the object first.

#include "support/heap_blocks.h"
#include "support/records.h"
#include "support/slots.h"
#include "support/values.h"

#include <morvane/any.h>
#include <morvane/bstring.h>
#include <morvane/ufo.h>
#include <morvane/variant.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <type_traits>

namespace {

enum UfoSlot {
    TypeSlot = 0,
    RealSlot = 8,
    FreeSlot = 10,
    AddressSlot = 12,
    AssignLongSlot = 13,
    SizeSlot = 21,
    DistinctsSlot = 24,
    CompareFastSlot = 36,
    CopyOutSlot = 37,
};

std::string Bytes(const std::string& hex)
{
    std::istringstream in{hex};
    std::string bytes;
    for (unsigned byte; in >> std::hex >> byte;)
        bytes += static_cast<char>(byte);
    return bytes;
}

// Storage of a variable, with room to spare that must stay untouched.
struct Storage {
    explicit Storage(const std::string& hex)
    {
        bytes.fill('\xEE');
        const std::string value = Bytes(hex);
        std::memcpy(bytes.data(), value.data(), value.size());
    }

    std::string Held(unsigned size) const { return {bytes.data(), size}; }

    std::array<char, 16> bytes;
};

struct Declaration {
    const char* name;
    uint8_t type;
    unsigned size;
    unsigned places;
};

VarUfoPtr ViewOf(const Declaration& declared, Storage& storage, char copy = 0)
{
    return VarUfoPtr{Mor$Mem2Ufo(storage.bytes.data(), declared.type, declared.places, declared.size, copy)};
}

// The place that the compiler gives a virtual operation in the table, from its member pointer.
template <typename Member>
unsigned SlotOf(Member member)
{
    struct {
        std::uintptr_t function;
        std::ptrdiff_t adjustment;
    } raw;
    static_assert(sizeof member == sizeof raw);
    std::memcpy(&raw, &member, sizeof raw);
    return (raw.function - 1) / sizeof(void*);
}

} // namespace

TEST(UfoTable, AnswersByPlaceOverLongStringAndDecimal)
{
    struct Case {
        Declaration declared;
        const char* stored;
        double real;
        long assigned;
        const char* assignedBytes;
        const char* greater; // The same declaration holding a greater value.
    };
    const Case cases[] = {
        {{"LONG", 6, 4, 0}, "D2 04 00 00", 1234.0, -77, "B3 FF FF FF", "05 00 00 00"},
        {{"STRING(6)", 18, 6, 0}, "31 32 2E 35 20 20", 12.5, 42, "34 32 20 20 20 20", "34 33 20 20 20 20"},
        {{"DECIMAL(5,2)", 10, 3, 2}, "01 23 45", 123.45, -7, "F0 07 00", "00 00 01"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.declared.name);
        const unsigned size = row.declared.size;
        Storage storage{row.stored}, greaterStorage{row.greater}, equalStorage{row.assignedBytes};
        const VarUfoPtr view = ViewOf(row.declared, storage);
        const VarUfoPtr greater = ViewOf(row.declared, greaterStorage);
        const VarUfoPtr equal = ViewOf(row.declared, equalStorage);

        EXPECT_EQ(CallSlot(view.get(), TypeSlot), row.declared.type);
        EXPECT_EQ(CallSlot<unsigned>(view.get(), SizeSlot), size);
        EXPECT_DOUBLE_EQ(CallSlot<double>(view.get(), RealSlot), row.real);

        CallSlot<void>(view.get(), AssignLongSlot, row.assigned);
        EXPECT_EQ(storage.Held(size), Bytes(row.assignedBytes));
        EXPECT_EQ(storage.bytes[size], '\xEE');

        for (const int slot : {DistinctsSlot, CompareFastSlot}) {
            SCOPED_TRACE(slot);
            EXPECT_LT(CallSlot(view.get(), slot, static_cast<const void*>(greater.get())), 0);
            EXPECT_GT(CallSlot(greater.get(), slot, static_cast<const void*>(view.get())), 0);
            EXPECT_EQ(CallSlot(view.get(), slot, static_cast<const void*>(equal.get())), 0);
        }

        std::array<char, 16> copied;
        copied.fill('\x55');
        EXPECT_EQ(CallSlot<unsigned>(view.get(), CopyOutSlot, copied.data()), size);
        EXPECT_EQ(std::string(copied.data(), size), Bytes(row.assignedBytes));
        EXPECT_EQ(copied[size], '\x55');

        // A view of a private copy lets go of it when freed, and so answers no address after.
        const VarUfoPtr own = ViewOf(row.declared, storage, 1);
        EXPECT_NE(CallSlot<char*>(own.get(), AddressSlot), storage.bytes.data());
        CallSlot<void>(own.get(), FreeSlot);
        EXPECT_EQ(CallSlot<char*>(own.get(), AddressSlot), nullptr);
    }
}

TEST(UfoTable, DeclaresEveryOperationInItsPlace)
{
    const unsigned slots[] = {
        SlotOf(&Ufo::Type),
        SlotOf(&Ufo::ToMem),
        SlotOf(&Ufo::FromMem),
        SlotOf(&Ufo::OldFromMem),
        SlotOf(&Ufo::Pop),
        SlotOf(&Ufo::Push),
        SlotOf(&Ufo::DPop),
        SlotOf(&Ufo::DPush),
        SlotOf(&Ufo::Real),
        SlotOf(&Ufo::Long),
        SlotOf(&Ufo::Free),
        SlotOf(&Ufo::Clear),
        SlotOf(&Ufo::Address),
        SlotOf<void (MOR_CDECL Ufo::*)(long)>(&Ufo::Assign),
        SlotOf<void (MOR_CDECL Ufo::*)(double)>(&Ufo::Assign),
        SlotOf<void (MOR_CDECL Ufo::*)(const Ufo&)>(&Ufo::Assign),
        SlotOf(&Ufo::AClone),
        SlotOf<Ufo* (MOR_CDECL Ufo::*)(unsigned) const>(&Ufo::Select),
        SlotOf<Ufo* (MOR_CDECL Ufo::*)(unsigned, unsigned) const>(&Ufo::Select),
        SlotOf(&Ufo::Designate),
        SlotOf(&Ufo::Max),
        SlotOf(&Ufo::Size),
        SlotOf(&Ufo::BaseType),
        SlotOf(&Ufo::DistinctU),
        SlotOf<int (MOR_CDECL Ufo::*)(const Ufo&) const>(&Ufo::Distincts),
        SlotOf<int (MOR_CDECL Ufo::*)(long) const>(&Ufo::Distincts),
        SlotOf(&Ufo::Cleared),
        SlotOf(&Ufo::Null),
        SlotOf(&Ufo::OEMANSITRANS),
        SlotOf(&Ufo::ANSIOEMTRANS),
        SlotOf(&Ufo::Bind),
        SlotOf(&Ufo::Add),
        SlotOf(&Ufo::Divide),
        SlotOf(&Ufo::Hash),
        SlotOf(&VarUfo::SetAddress),
        SlotOf(&VarUfo::MatchesField),
        SlotOf(&VarUfo::CompareFast),
        SlotOf(&VarUfo::CopyOut),
    };
    for (unsigned slot = 0; slot < std::size(slots); ++slot)
        EXPECT_EQ(slots[slot], slot);
}

// Only a UfoPtr or Mor$FreeUfo discards one: a plain delete through the pointer that a factory answers would skip the
// Free of the class behind it.
static_assert(!std::is_destructible_v<Ufo> && !std::is_destructible_v<VarUfo>);

// A Ufo is discarded without its destructor, so its Free must give back everything that it owns.
TEST(UfoTable, DiscardingGivesBackWhatTheUfoOwns)
{
    using namespace Declare;
    DeclaredRecord record{String("Name", 20), Group("Phone", {String("Number", 12)}).Dim(2)};
    char text[40] = "a text that a private copy duplicates";
    BSTR bstring = nullptr;
    VARIANT variant{};
    Push("a text that a copy of the BSTRING duplicates");
    Mor$Stack2BString(&bstring);
    Push("a text that a copy of the VARIANT duplicates");
    Mor$Stack2Variant(&variant);
    const VarUfoPtr texts{Mor$ArrayOfUfo(Mor$Mem2Ufo(text, TypeCode::Cstring, 0, 4, 0), 10)};

    const auto makeAndDiscard = [&] {
        Mor$FreeUfo(Mor$Mem2Ufo(text, TypeCode::String, 0, sizeof text, 1));
        Mor$FreeUfo(Mor$Mem2Ufo(text, TypeCode::Decimal, 2, 8, 1));
        Mor$FreeUfo(Mor$Mem2Ufo(&bstring, TypeCode::BString, 0, 0, 1));
        Mor$FreeUfo(Mor$Mem2Ufo(&variant, TypeCode::Variant, 0, 0, 1));
        Mor$FreeUfo(Mor$Group2Ufo(record.data(), record.descriptor()));
        Mor$FreeUfo(Mor$ArrayOfUfo(Mor$Mem2Ufo(text, TypeCode::Cstring, 0, 4, 0), 10));
        Mor$FreeUfo(texts->AClone(1));
        Mor$FreeUfo(Mor$PictureUfo("@P(###) ###-####P"));
        Push("a text that a held value keeps");
        Mor$FreeUfo(Mor$Stack2Ufo());
    };
    makeAndDiscard();
    const int blocks = HeapBlocks();
    for (int round = 0; round < 20; ++round)
        makeAndDiscard();
    EXPECT_EQ(HeapBlocks(), blocks);

    Mor$ClearBString(&bstring, 0);
    Mor$ClearVariant(&variant);
}

// The private copy of an array of handles holds copies of them: writing it leaves the variable's own alone, and
// discarding it frees what was written.
TEST(UfoTable, CopyOfAnArrayOfHandlesOwnsItsElements)
{
    BSTR bstrings[2] = {};
    VARIANT variants[2] = {};
    Push("first");
    Mor$Stack2BString(&bstrings[0]);
    Push("first");
    Mor$Stack2Variant(&variants[0]);
    const VarUfoPtr arrays[] = {
        VarUfoPtr{Mor$ArrayOfUfo(Mor$Mem2Ufo(bstrings, TypeCode::BString, 0, 0, 0), 2)},
        VarUfoPtr{Mor$ArrayOfUfo(Mor$Mem2Ufo(variants, TypeCode::Variant, 0, 0, 0), 2)},
    };
    for (const VarUfoPtr& array : arrays) {
        SCOPED_TRACE(array->Type());
        const auto writeACopy = [&] {
            const UfoPtr copy{array->AClone(1)};
            Push("a text that every element of the copy is given");
            const UfoPtr text{Mor$Stack2Ufo()};
            copy->Assign(*text);
        };
        writeACopy();
        const int blocks = HeapBlocks();
        for (int round = 0; round < 20; ++round)
            writeACopy();
        EXPECT_EQ(HeapBlocks(), blocks);
        const UfoPtr first{array->Select(1)};
        first->Push();
        EXPECT_EQ(Pop(), "first");
    }
    for (BSTR& text : bstrings)
        Mor$ClearBString(&text, 0);
    for (VARIANT& value : variants)
        Mor$ClearVariant(&value);
}
