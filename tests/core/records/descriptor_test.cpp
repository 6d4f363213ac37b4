/*
 * Checks the binary descriptors of records on their whole way from being written to being used.
 * TypeDescBuilder turns declaring calls into bytes, and ClassDesc reads such bytes back into an
 * array of fields with offsets, sizes and dimensions. The table, the cache of views and the string
 * normaliser then build on that array. The writing calls depend on their order: a group has to be
 * open before fields are added, and dimensions and overlays are given before the field they apply
 * to. Several tests compare exact bytes or offsets, so a change of layout shows up here at once.
 */
#include "ufo_tools.h"

#include "support/faults.h"
#include "support/slots.h"

#include <morvane/errors.h>
#include <morvane/type_descriptor.h>

using namespace Declare;

namespace {

// Two bytes for the group code and its flags, then three 4-byte numbers: the size of the data, the
// number of elements and the length of the descriptor.
constexpr size_t kHeaderSize = 14;

// The records that the calls add to a structure, after the structure's own.
std::string Records(const std::function<void(TypeDescWriter&)>& declare)
{
    TypeDescBuilder builder{true, true};
    builder.StartGroup(nullptr, nullptr);
    declare(builder);
    builder.EndGroup();
    builder.EndDeclaration();
    return Hex(builder.Bytes().data() + kHeaderSize, builder.Bytes().size() - kHeaderSize);
}

// A sink that keeps only the errors.
struct ErrorLog final : TypeDescWriter {
    explicit ErrorLog(std::vector<int>& codes) : codes{codes} { setup(false, true); }
    // Close may still report errors. The class is final and its own part is still alive here, so
    // they reach error() and the list, which belongs to the test.
    ~ErrorLog() override { Close(); }
    void error(int code) override { codes.push_back(code); }
    void* get_mem(unsigned size) override { return std::malloc(size); }
    void free_mem(void* block) override { std::free(block); }
    unsigned type_size(uint8_t type) override { return Mor$TypeSize(type); }
    void position(unsigned) override {}
    void put_byte(uint8_t) override {}
    unsigned tell() override { return 0; }

    std::vector<int>& codes;
};

TEST(TypeCodes, HaveTheirFixedSizes)
{
    std::string sizes;
    // The bar after each tenth code makes the string easier to count: code 9, at the end of the
    // first block, has size 8.
    for (unsigned code = 0; code <= 48; ++code)
        sizes += std::to_string(Mor$TypeSize(code)) + (code % 10 == 9 ? "|" : " ");
    EXPECT_EQ(sizes,
              "0 1 2 2 4 4 4 4 4 8|0 0 0 4 8 4 4 0 0 0|0 0 0 0 0 0 0 0 0 0|0 4 4 4 4 4 4 4 6 4|4 0 4 4 4 16 4 4 0 ");
    // The code must not be cut to one byte, which would turn it into a Long of size 4.
    EXPECT_EQ(Mor$TypeSize(256 + TypeCode::Long), 0u);
}

TEST(DescriptorWriter, WritesAStructureWithoutItsLabels)
{
    TypeDescBuilder builder{false, true};
    builder.StartGroup("Record", nullptr);
    builder.AddSimple(TypeCode::Byte, "Flag", nullptr);
    builder.AddField(TypeCode::String, 20, "Name", 0, nullptr, nullptr);
    builder.AddSimple(TypeCode::Long, "Id", nullptr);
    // Labels can be looked up, without regard to case, even though this builder leaves them out of
    // the bytes.
    EXPECT_EQ(builder.field_number("NAME", true), 2u);
    builder.EndGroup();
    EXPECT_EQ(builder.EndDeclaration(), 25u);
    // The header reads size 0x19 = 1 + 20 + 4 = 25, 3 elements and length 0x15 = 21. Then come the
    // byte, the string with its size 0x14 = 20, and the long.
    EXPECT_EQ(Hex(builder.Bytes().data(), builder.tell()),
              "16 00 19 00 00 00 03 00 00 00 15 00 00 00 01 00 12 00 14 06 00");
}

TEST(DescriptorWriter, WritesEachPartOfARecord)
{
    EXPECT_EQ(Records([](auto& w) { w.AddField(TypeCode::Decimal, 5, "A", 2, nullptr, "b"); }),
              "0A 03 05 02 41 00 62 00");
    EXPECT_EQ(Records([](auto& w) { w.AddField(TypeCode::String, 0, "", 0, "@N9", ""); }), "12 04 09 40 4E 39 00");
    EXPECT_EQ(Records([](auto& w) { w.AddField(TypeCode::Long, 4, "", 0, "@N9", ""); }), "06 04");
    EXPECT_EQ(Records([](auto& w) { w.AddSimple(TypeCode::WideReference, "", ""); }), "1F 00 06");
    // In the first byte of a number, two bits tell how many bytes follow and the low five bits
    // start the value. So 31 fits into 1F, 32 needs 20 20, and 70000, which is 0x11170, becomes 41
    // 11 70.
    EXPECT_EQ(Records([](auto& w) {
                  for (const unsigned count : {31, 32, 70000, 0x200000})
                      w.AddArray(count);
                  w.AddSimple(TypeCode::Byte, "", "");
              }),
              "01 10 04 1F 20 20 41 11 70 60 20 00 00");
    // An overlay goes back, and the field after a short overlay forward again.
    EXPECT_EQ(Records([](auto& w) {
                  // The long goes back 8192 bytes, and the top bit of C0 marks that direction. It
                  // ends at 4, so the next byte has to move forward by 8188, or 0x1FFC, written 3F
                  // FC. That byte ends at 8193, and reaching 8200 takes 7 more.
                  w.AddField(TypeCode::String, 8192, "", 0, "", "");
                  w.OverField(1);
                  w.AddSimple(TypeCode::Long, "", "");
                  w.AddSimple(TypeCode::Byte, "", "");
                  w.SetOffset(8200);
                  w.AddSimple(TypeCode::Byte, "", "");
              }),
              "12 00 40 20 00 06 08 C0 20 00 01 08 3F FC 01 08 07");
}

TEST(DescriptorWriter, ReportsEachMistakeAndGoesOn)
{
    std::vector<int> codes;
    {
        ErrorLog writer{codes};
        writer.AddSimple(TypeCode::Long, "Early", nullptr);
        writer.EndGroup();
        writer.StartGroup(nullptr, nullptr);
        writer.AddSimple(TypeCode::Long, "Outer", nullptr);
        writer.StartGroup("Inner", nullptr);
        EXPECT_EQ(writer.field_number("Outer", false), 1u);
        EXPECT_EQ(writer.field_number("Outer", true), 0u);
        writer.OverField(1);
        writer.AddField(TypeCode::String, 1u << 29, "Huge", 0, nullptr, nullptr);
        // Runs one time more than the limit allows, so the last call is the one refused.
        for (unsigned dimension = 0; dimension <= kMaxDimensions; ++dimension)
            writer.AddArray(1);
        writer.EndDeclaration();
        writer.StartGroup("Late", nullptr);
    }
    // A temporary writer that ends with its group still unfinished, so its destructor also takes
    // part in the reporting.
    ErrorLog{codes}.StartGroup(nullptr, nullptr);
    EXPECT_EQ(codes, (std::vector{11, 3, 5, 6, 8, 10, 3, 7, 2}));

    // Clears the code left by earlier work, so the 75 can come just from the overlay on a field
    // that does not exist.
    Mor$clearerror();
    Records([](auto& w) { w.OverField(1); });
    EXPECT_EQ(Mor$ERRORCODE(), 75);
}

TEST(ClassDesc, PlacesNestedDimensionedAndOverlaidFields)
{
    // G starts at 2 and takes 4 * 10 bytes, up to 42. D and E overlay its start and do not move
    // the end, so F lands at 42 and the record has 47 bytes.
    const DeclaredRecord record{Short("A"), Group("G", {Long("B"), Group("H", {Byte("C").Dim(2).Dim(3)})}).Dim(4),
                                Byte("D").Over("G"), Short("E").Over("D"), Decimal("F", 5, 2).Name("Amount")};
    std::string found;
    for (unsigned n = 0; const field_descriptor* field = record.layout().Field(n); ++n) {
        found += std::string{field->label} + std::to_string(field->level) + '@' + std::to_string(field->offset) + ':' +
                 std::to_string(field->size) + 'x' + std::to_string(field->ElementCount()) + ' ';
    }
    EXPECT_EQ(found, "0@0:47x1 A1@0:2x1 G1@2:10x4 B2@2:4x1 H2@6:6x1 C3@6:1x6 D1@2:1x1 E1@2:2x1 F1@42:5x1 ");

    EXPECT_EQ(record.layout().FieldNum("AMOUNT"), 8u);
    // The external name replaces the label in the search, so F is no longer found by its label.
    EXPECT_EQ(record.layout().FieldNum("F"), 0u);
    EXPECT_STREQ(record.layout().FieldName(9), "");

    // The group alone describes one element of 10 bytes, not all four, and its offsets count from
    // its own start: C moves from 6 to 4.
    const ClassDesc group{GroupDescriptor(record.layout(), 2)};
    ASSERT_EQ(group.NFields(), 3u);
    EXPECT_EQ(group.Field(0)->TotalSize(), 10u);
    EXPECT_EQ(group.Field(3)->offset, 4u);
    EXPECT_TRUE(SameFieldLayout(group.Field(3), record.layout().Field(5)));
    EXPECT_FALSE(SameFieldLayout(record.layout().Field(6), record.layout().Field(5)));
    EXPECT_EQ(GroupDescriptor(record.layout(), 1), nullptr);
}

TEST(ClassDesc, StaysInsideADamagedDescriptor)
{
    // Nine members are promised, and the only label has no end.
    const std::string bytes = Unhex("16 00 04 00 00 00 09 00 00 00 12 00 00 00 06 02 41 42");
    const GuardedBytes guarded{bytes.data(), bytes.size()};
    const ClassDesc layout{guarded.data()};
    // The count comes from the records found before the stated length of 18 bytes runs out, not
    // from the promised nine, and the unfinished label reads as empty.
    EXPECT_EQ(layout.NFields(), 1u);
    EXPECT_STREQ(layout.FieldLabel(1), "");

    const ClassDesc notAGroup{"\x06"};
    // Starts as a non-null pointer, so the check shows that Definition really stored a null.
    void* definition = &definition;
    notAGroup.Definition(definition);
    EXPECT_EQ(definition, nullptr);
    EXPECT_EQ(notAGroup.Field(0), nullptr);
}

// Program code reads the descriptor bytes, the field array, its length and the ownership after the table pointer.
TEST(ClassDesc, LaysOutItsFieldsAsProgramCodeReadsThem)
{
    const auto wordAt = [](const void* object, size_t offset) {
        uintptr_t word = 0;
        std::memcpy(&word, static_cast<const char*>(object) + offset, 4);
        return word;
    };
    auto descriptor = DescriptorOf(Group("", {Long("A"), Group("G", {Byte("B")})}));
    // The flag true below gives the block to the ClassDesc, so it comes from malloc and the test
    // does not free it.
    void* copy = std::malloc(descriptor.size());
    std::memcpy(copy, descriptor.data(), descriptor.size());
    const ClassDesc layout{copy, true};
    EXPECT_EQ(wordAt(&layout, 4), reinterpret_cast<uintptr_t>(copy));
    EXPECT_EQ(wordAt(&layout, 8), reinterpret_cast<uintptr_t>(layout.Field(0)));
    EXPECT_EQ(wordAt(&layout, 12), 4u); // the structure and its three elements
    EXPECT_EQ(wordAt(&layout, 16) & 0xFF, 1u);
    EXPECT_EQ(layout.Field(2)->type, TypeCode::Group);
    EXPECT_EQ(ClassDesc{layout.Field(2)->groupDescriptor}.NFields(), 1u);
}

// Program code asks a description for its fields by slot, with the object as the first argument.
TEST(ClassDesc, AnswersItsFieldsBySlot)
{
    // The enumerators are the slot numbers, 0 and 1, and their order must match that of the
    // virtual methods.
    enum { NFields, Field };
    const auto descriptor = DescriptorOf(Group("", {Long("A"), Group("G", {Byte("B")})}));
    const ClassDesc layout{descriptor.data()};
    EXPECT_EQ(CallSlot<unsigned>(&layout, NFields), 3u);
    // Goes one past the last field, so the answer for a number out of range is compared too.
    for (unsigned n = 0; n <= 4; ++n)
        EXPECT_EQ(CallSlot<const field_descriptor*>(&layout, Field, n), layout.Field(n)) << n;
}

TEST(ClassDescTable, SharesByAddressAndNoticesOtherBytes)
{
    auto first = DescriptorOf(Group("", {Long("A")}));
    const auto twin = first;
    const ClassDesc* shared = ClassDescTable::Get(first.data());
    EXPECT_EQ(ClassDescTable::Get(first.data()), shared);
    EXPECT_NE(ClassDescTable::Get(twin.data()), shared);

    // Overwrites the bytes in place, so the address stays the same while the contents differ. The
    // new descriptor is no longer than the old one and fits.
    std::ranges::copy(DescriptorOf(Group("", {Real("B")})), first.begin());
    EXPECT_STREQ(ClassDescTable::Get(first.data())->FieldLabel(1), "B");
    EXPECT_EQ(ClassDescTable::Get(nullptr), nullptr);

    void* copy = nullptr;
    ClassDescTable::Get(twin.data())->Definition(copy);
    // Definition hands out a block that the caller owns, and owner takes it over with the flag
    // true.
    const ClassDesc owner{copy, true};
    EXPECT_STREQ(ClassDescTable::Get(copy)->FieldLabel(1), "A");
}

TEST(FieldUfoCache, KeepsItsViewsAndMovesThemTogether)
{
    DeclaredRecord first{Long("Id"), Short("Grid").Dim(2).Dim(3)};
    DeclaredRecord second{Long("Id"), Short("Grid").Dim(2).Dim(3)};
    second.Set("Grid", 66, 6);
    FieldUfoCache cache{first.layout(), first.data()};
    const VarUfo* last = cache.FieldUfo(2, 6);
    const VarUfo* whole = cache.FieldUfo(2, 0);
    EXPECT_EQ(cache.FieldUfo(2, 6), last);
    // A field without dimensions has one view, which serves both as the whole and as element 1.
    EXPECT_EQ(cache.FieldUfo(1, 1), cache.FieldUfo(1, 0));
    EXPECT_EQ(cache.FieldUfo(2, 7), nullptr);
    EXPECT_EQ(cache.FieldUfo(3, 0), nullptr);

    // The views are moved, not rebuilt, so pointers obtained earlier stay valid and now read the
    // second record.
    cache.Rebase(second.data());
    EXPECT_EQ(last->Long(), 66);
    // Element 3 of row 2 is number (2 - 1) * 3 + 3 = 6, the one set above.
    EXPECT_EQ(UfoPtr(UfoPtr(whole->Select(2))->Select(3))->Long(), 66);
}

TEST(StringTailNormaliser, TidiesOnlyLongStringsThatShareNoBytes)
{
    DeclaredRecord record{Cstring("C", 16).Dim(2), Pstring("P", 16), Cstring("Short", 15), Cstring("Under", 16),
                          Cstring("Over", 16).Over("Under")};
    // The dots stand for stale bytes. The first C keeps them all, with no terminator, and must
    // come through unchanged.
    std::memset(record.data(), '.', record.size());
    for (const char* label : {"P", "Short", "Under"})
        record.Set(label, "AB");
    record.Set("C", "AB", 2);

    StringTailNormaliser normaliser;
    // Build picks the strings from the layout, and Apply then works on the data alone, so Build
    // has to come first.
    normaliser.Build(record.layout());
    normaliser.Apply(record.data());
    std::string bytes(record.data(), record.size());
    // Zero bytes are made visible, because the expected literal would end at the first one.
    std::ranges::replace(bytes, '\0', '0');
    // The tail of the second C becomes zeros, while that of P repeats its last character. Short
    // has 15 bytes, one below the length that is tidied, and Under shares its bytes with Over, so
    // both keep their dots.
    EXPECT_EQ(bytes, "................"
                     "AB00000000000000"
                     "\2ABBBBBBBBBBBBBB"
                     "AB0............"
                     "AB0.............");
}

} // namespace
