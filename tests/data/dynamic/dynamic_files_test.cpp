// FILE declarations made at run time: the property protocol, population into the control block, the checks and their
// reports, removals, and the requests that reach the driver.
#include "support/files/declared_file.h"
#include "support/files/file_errors.h"
#include "support/records.h"
#include "support/values.h"

#include <morvane/class_desc.h>
#include <morvane/dynamic_files.h>
#include <morvane/errors.h>
#include <morvane/file_operations.h>
#include <morvane/files.h>
#include <morvane/type_codes.h>
#include <morvane/ufo.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace DfProperty;

namespace {

// Drives any declaration object as a driver's property requests would.
class Properties {
public:
    explicit Properties(DFObject& object) : object_{object} {}

    int Set(int property, std::string_view value, int index = 0)
    {
        Push(std::to_string(property), value);
        return object_.SetProperty(Request(index));
    }
    std::pair<int, std::string> Get(int property, int index = 0)
    {
        Push(std::to_string(property));
        const int code = object_.GetProperty(Request(index));
        return {code, Pop()};
    }
    int Do(int property, int index = 0)
    {
        Push(std::to_string(property));
        return object_.DoProperty(Request(index));
    }

private:
    char* Request(int index)
    {
        std::memcpy(request_, &index, sizeof index);
        return request_;
    }

    DFObject& object_;
    char request_[8] = {};
};

// A dynamic file over a control block of its own.
class Declaration {
public:
    Declaration() { block.kind = BlockKind::File; }
    Declaration(const Declaration&) = delete;
    ~Declaration()
    {
        file->Release();
        if (block.driverFile)
            MOR$FILE_DESTROY(&block, 0);
    }

    int Set(int property, std::string_view value, int index = 0) { return properties.Set(property, value, index); }
    std::pair<int, std::string> Get(int property, int index = 0) { return properties.Get(property, index); }
    int Do(int property, int index = 0) { return properties.Do(property, index); }

    void Field(int n, const char* type, const char* label, const char* size = nullptr)
    {
        Set(Type, type, n);
        Set(Label, label, n);
        if (size)
            Set(Size, size, n);
    }
    // The key's own object, as a driver finds it from the address that the program reads.
    DFKey& Key(int n)
    {
        const auto [code, address] = Get(DfProperty::Key, n);
        EXPECT_EQ(code, 0);
        return *static_cast<DFKey*>(reinterpret_cast<Mor_KEYDESC*>(std::stoul(address))->backReference);
    }
    std::vector<std::int32_t> Components(unsigned key) const
    {
        const auto components = block.Keys()[key]->Components();
        return {components.begin(), components.end()};
    }
    std::string LabelOf(unsigned field) { return std::string{file->Fields().Field(field - 1)->Label().view()}; }

    Mor_FCBBLK block{};
    DFFile* file = new DFFile{&block};

private:
    Properties properties{*file};
};

// A LONG, a STRING(20), a DECIMAL(7,2) and a key on the name ascending and the total descending.
struct Orders : Declaration {
    Orders()
    {
        Set(DriverName, "MEMORY");
        Set(Name, "DynamicOrders");
        Set(Create, "1");
        Field(1, "LONG", "Id");
        Field(2, "string", "Name", "20");
        Field(3, "DECIMAL", "Total", "7");
        Set(Places, "2", 3);
        Properties key{Key(1)};
        key.Set(Label, "ByName");
        key.Set(DfProperty::Field, "2", 1);
        key.Set(DfProperty::Field, "3", 2);
        key.Set(Ascending, "0", 2);
    }
};

void SetField(Mor_FCBBLK& block, unsigned field, std::string_view value)
{
    const ClassDesc layout{block.descriptor};
    Push(value);
    VarUfoPtr
    {
        layout.Field2Ufo(field, block.record, 0)
        } -> Pop();
}

std::string GetField(Mor_FCBBLK& block, unsigned field)
{
    const ClassDesc layout{block.descriptor};
    VarUfoPtr
    {
        layout.Field2Ufo(field, block.record, 0)
        } -> Push();
    return WithoutTrailingBlanks(Pop());
}

std::vector<std::uint8_t> DescriptorBytes(const Mor_FCBBLK& block, std::size_t count)
{
    const auto* bytes = static_cast<const std::uint8_t*>(block.descriptor);
    return {bytes, bytes + count};
}

} // namespace

TEST(DynamicFile, IsPopulatedAndUsedThroughTheDriver)
{
    Orders orders;
    ASSERT_EQ(orders.file->Populate(), 0) << FileErrorCode();
    Mor_FCBBLK& block = orders.block;
    EXPECT_EQ(block.recordLength, 4U + 20 + 4);
    EXPECT_EQ(std::string(block.name, block.nameLength), "DynamicOrders");
    EXPECT_EQ(block.attributes, FileAttribute::Create);
    EXPECT_EQ(block.savedEntry, nullptr);
    ASSERT_EQ(block.keyCount, 1);
    EXPECT_EQ(orders.Components(0), (std::vector<std::int32_t>{2, -3}));
    EXPECT_EQ(std::string(block.keys[0]->label), "BYNAME");
    EXPECT_EQ(block.keys[0]->flags, 0U);
    EXPECT_EQ(block.keys[0]->file, &block);

    using namespace Declare;
    const std::vector<uint8_t> expected =
        DescriptorOf(Group("", {Long("ID"), String("NAME", 20), Decimal("TOTAL", 4, 2)}));
    EXPECT_EQ(DescriptorBytes(block, expected.size()), expected);

    Mor$FILE_CREATE(&block);
    Mor$FILE_OPEN(&block, DeclaredFile::kShared);
    ASSERT_EQ(Mor$ERRORCODE(), 0);
    for (const auto& [id, name, total] :
         {std::tuple{"1", "bob", "5"}, {"2", "ada", "1.5"}, {"3", "bob", "-7.25"}, {"4", "bob", "7.25"}}) {
        SetField(block, 1, id);
        SetField(block, 2, name);
        SetField(block, 3, total);
        Mor$FILE_ADDf(&block);
        ASSERT_EQ(Mor$ERRORCODE(), 0);
    }
    Mor$FILE_SETk(block.keys[0]);
    std::string order;
    while (Mor$FILE_NEXT(&block), Mor$ERRORCODE() == 0)
        order += GetField(block, 1) + ":" + GetField(block, 3) + " ";
    EXPECT_EQ(order, "2:1.5 4:7.25 1:5 3:-7.25 ");
    Mor$FILE_CLOSE(&block);
}

// Each row spoils the good declaration in one way.
TEST(DynamicFile, ReportsAWrongDeclarationByFieldAndAttribute)
{
    struct Row {
        const char* what;
        void (*spoil)(Declaration&);
        const char* code;
        const char* message;
    };
    const Row rows[] = {
        {"no size", [](Declaration& d) { d.Field(4, "STRING", "Note"); }, "FIELD : 4 : SIZE : S00004",
         "Type requires a size and no size specified"},
        {"no type", [](Declaration& d) { d.Set(Label, "Note", 4); }, "FIELD : 4 : TYPE : S00003", "No Type Specified"},
        {"too many places", [](Declaration& d) { d.Set(Places, "8", 3); }, "FIELD : 3 : PLACES : S00006",
         "More Decimal Places than specified size"},
        {"bad label", [](Declaration& d) { d.Field(4, "LONG", "4th"); }, "FIELD : 4 : LABEL : S00001",
         "Not a Valid Morvane Label"},
        {"duplicate label", [](Declaration& d) { d.Field(4, "LONG", "name"); }, "FIELD : 4 : LABEL : S00002",
         "Duplicate Label"},
        {"bad picture",
         [](Declaration& d) {
             d.Field(4, "STRING", "Note");
             d.Set(Picture, "@X5", 4);
         },
         "FIELD : 4 : PICTURE : S00013", "Invalid Picture"},
        {"pstring too long", [](Declaration& d) { d.Field(4, "PSTRING", "Note", "257"); }, "FIELD : 4 : SIZE : S00007",
         "Size is too big"},
        {"array too large",
         [](Declaration& d) {
             d.Field(4, "STRING", "Note", "5000");
             d.Set(Dim, "1000", 4);
         },
         "FIELD : 4 : DIM : S00011", "The Field is greater than 4,190,208 bytes in size"},
        {"group too long",
         [](Declaration& d) {
             d.Field(4, "GROUP", "Totals");
             d.Set(Fields, "1", 4);
         },
         "FIELD : 4 : FIELDS : S00005", "The Group has more fields than has been defined"},
        {"over itself",
         [](Declaration& d) {
             d.Field(4, "LONG", "Other");
             d.Set(Over, "4", 4);
         },
         "FIELD : 4 : OVER : S00009", "Field must be over a field defined before the field"},
        {"key without fields", [](Declaration& d) { Properties{d.Key(2)}.Set(Label, "Empty"); },
         "KEY : 2 : TYPE : S00003", "Type set to \x91KEY\x92, but no fields specified"},
        {"primary and dup",
         [](Declaration& d) {
             Properties key{d.Key(1)};
             key.Set(Dup, "1");
             key.Set(Primary, "1");
         },
         "KEY : 1 : PRIMARY : S00004", "Key is defined as PRIMARY and DUP"},
        {"component beyond the fields", [](Declaration& d) { Properties{d.Key(1)}.Set(DfProperty::Field, "4", 2); },
         "COMPONENT : 1002 : FIELD : S00001",
         "Component number is greater than the number of fields in the file structure"},
        {"component of field 0", [](Declaration& d) { Properties{d.Key(1)}.Set(DfProperty::Field, "0", 1); },
         "COMPONENT : 1001 : FIELD : S00001",
         "Component number is greater than the number of fields in the file structure"},
        {"component on an array",
         [](Declaration& d) {
             d.Set(Dim, "5", 2);
             d.Set(Size, "4", 2);
         },
         "COMPONENT : 1001 : FIELD : S00002", "Component is a dimensioned field"},
        {"memo without size", [](Declaration& d) { d.Set(Label, "Notes", -1); }, "MEMO/BLOB : 1 : SIZE : S00003",
         "No Size Specified for a MEMO"},
        {"record too large",
         [](Declaration& d) {
             d.Field(4, "STRING", "Big", "4190208");
             d.Field(5, "STRING", "More", "4069");
         },
         "FILE : 0 : SIZE : S00005", "The record structure is greater than 4,194,304 bytes in size"},
    };
    for (const Row& row : rows) {
        Orders orders;
        row.spoil(orders);
        EXPECT_EQ(orders.file->Populate(), 90) << row.what;
        EXPECT_EQ(FileErrorCode(), row.code) << row.what;
        EXPECT_EQ(FileErrorMessage(), row.message) << row.what;
        EXPECT_EQ(orders.block.entry, nullptr) << row.what;
    }
}

TEST(DynamicFile, AcceptsARecordOfTheGreatestSize)
{
    Orders orders;
    orders.Field(4, "STRING", "Big", "4190208");
    orders.Field(5, "STRING", "More", "4068");
    ASSERT_EQ(orders.file->Populate(), 0) << FileErrorCode();
    EXPECT_EQ(orders.block.recordLength, 4194304U);
}

TEST(DynamicFile, KeepsTheDriverEntryWhenNoDriverIsNamed)
{
    Declaration declaration;
    const DriverEntry before = DFLoad("MEMORY");
    declaration.block.entry = before;
    declaration.Field(1, "LONG", "Id");
    EXPECT_EQ(declaration.file->Populate(), 90);
    EXPECT_EQ(FileErrorCode(), "FILE : 0 : DRIVER : S00001");
    EXPECT_EQ(FileErrorMessage(), "No File Driver Specified");
    EXPECT_EQ(declaration.block.entry, before);
}

TEST(DynamicFile, AnswersItsPropertiesOnTheValueStack)
{
    Declaration d;
    const StackMark mark;
    using Answer = std::pair<int, std::string>;
    EXPECT_EQ(d.Get(DynamicFile), (Answer{0, "1"}));
    EXPECT_EQ(d.Set(DynamicFile, "0"), 80);
    EXPECT_EQ(d.Get(Owner), (Answer{80, ""}));
    EXPECT_EQ(d.Set(TextAsString, "4190209"), 47);
    EXPECT_EQ(d.Set(TextAsString, "-1"), 47);
    EXPECT_EQ(d.Get(TextAsString), (Answer{80, ""}));
    EXPECT_EQ(d.Set(TextAsString, "4190208"), 0);
    EXPECT_EQ(d.Get(TextAsString), (Answer{0, "4190208"}));
    EXPECT_EQ(d.Set(0x7000, "x"), 80);
    EXPECT_EQ(d.Set(Type, "TEXT", 1), 75);
    EXPECT_EQ(d.Set(Type, "cString", 1), 0);
    EXPECT_EQ(d.Get(Type, 1), (Answer{0, "cString"}));
    EXPECT_EQ(d.Set(Label, "Name", 1), 0);
    EXPECT_EQ(d.Get(Label, 1), (Answer{0, "NAME"}));
    EXPECT_EQ(d.Set(Picture, "@n10.2", 1), 0);
    EXPECT_EQ(d.Get(Picture, 1), (Answer{0, "n10.2"}));

    EXPECT_EQ(d.Get(Type, 5), (Answer{80, ""}));
    EXPECT_EQ(d.Get(Fields), (Answer{0, "5"}));
    d.Set(Type, "GROUP", 3);
    d.Set(Fields, "2", 3);
    EXPECT_EQ(d.Get(Fields, 3), (Answer{0, "2"}));
    EXPECT_EQ(d.Get(Keys), (Answer{0, "0"}));
    d.Key(2);
    EXPECT_EQ(d.Get(Keys), (Answer{0, "2"}));
    EXPECT_EQ(d.Get(DfProperty::Key, 256).first, 47);
    EXPECT_EQ(d.Get(Type, -256).first, 47);
    EXPECT_EQ(d.Get(Memos), (Answer{0, "0"}));
    EXPECT_EQ(d.Get(Type, -2), (Answer{0, "MEMO"}));
    EXPECT_EQ(d.Get(Memos), (Answer{0, "2"}));
    EXPECT_EQ(d.Set(MemoRemover, "x", -2), 80);
    // BLOB/MEMO 1 was only made on the way to 2, and goes with it.
    EXPECT_EQ(d.Set(MemoRemover, "  ", -2), 0);
    EXPECT_EQ(d.Get(Memos), (Answer{0, "0"}));
    EXPECT_TRUE(mark.Reached());
}

TEST(DynamicFile, WorksOutFieldSizes)
{
    struct Row {
        const char* type;
        const char* size;
        const char* picture;
        unsigned expected;
    };
    const Row rows[] = {
        {"DECIMAL", "7", nullptr, 4},     {"PDECIMAL", "32", nullptr, 17}, {"LONG", "99", nullptr, 4},
        {"STRING", nullptr, "@D17", 16},  {"STRING", nullptr, "@T8", 16},  {"STRING", nullptr, "@N10.2", 10},
        {"STRING", nullptr, "@D18", 32},  {"CSTRING", nullptr, "@T7", 12}, {"bfloat4", nullptr, nullptr, 4},
        {"BFLOAT8", nullptr, nullptr, 8}, {"USHORT", nullptr, nullptr, 2}, {"ulong", nullptr, nullptr, 4},
        {"SREAL", nullptr, nullptr, 4},   {"DATE", nullptr, nullptr, 4},   {"BYTE", nullptr, nullptr, 1},
    };
    for (const Row& row : rows) {
        Declaration d;
        d.Set(DriverName, "MEMORY");
        d.Field(1, row.type, "Value", row.size);
        if (row.picture)
            d.Set(Picture, row.picture, 1);
        ASSERT_EQ(d.file->Populate(), 0) << row.type << FileErrorCode();
        EXPECT_EQ(d.block.recordLength, row.expected) << row.type << " " << (row.picture ? row.picture : "");
    }
}

TEST(DynamicFile, LabelsFieldsFromTheirNames)
{
    Declaration d;
    d.Set(DriverName, "MEMORY");
    for (int n : {1, 2}) {
        d.Set(Type, "LONG", n);
        d.Set(Name, "Cust No", n);
    }
    d.Set(Type, "LONG", 3);
    d.Set(Name, "Order?", 3);
    ASSERT_EQ(d.file->Populate(), 0) << FileErrorCode();
    EXPECT_EQ(d.LabelOf(1), "Cust_No");
    EXPECT_EQ(d.LabelOf(2), "Cust_No_");
    EXPECT_EQ(d.LabelOf(3), "Order");
}

// With a prefix, a label carries it once however often the file is populated, and the duplicate test sees it.
TEST(DynamicFile, PrefixesLabelsOnce)
{
    Declaration d;
    d.Set(DriverName, "MEMORY");
    d.Set(Prefix, "ord");
    d.Field(1, "LONG", "Id");
    ASSERT_EQ(d.file->Populate(), 0) << FileErrorCode();
    ASSERT_EQ(d.file->Populate(), 0) << FileErrorCode();
    EXPECT_EQ(d.LabelOf(1), "ORD:ID");
    EXPECT_EQ(std::string{ClassDesc{d.block.descriptor}.FieldLabel(1)}, "ORD:ID");

    d.Field(2, "LONG", "ord:id");
    EXPECT_EQ(d.file->Populate(), 90);
    EXPECT_EQ(FileErrorCode(), "FIELD : 2 : LABEL : S00002");
}

TEST(DynamicFile, RemovesFieldsByTheirWholeNumber)
{
    Declaration d;
    for (int n = 1; n <= 300; ++n)
        d.Field(n, "LONG", ("F" + std::to_string(n)).c_str());
    EXPECT_EQ(d.Set(DfProperty::Field, "x", 257), 80);
    EXPECT_EQ(d.Set(DfProperty::Field, " ", 257), 0);
    EXPECT_EQ(d.Get(Fields).second, "299");
    EXPECT_EQ(d.Get(Label, 1).second, "F1");
    EXPECT_EQ(d.Get(Label, 256).second, "F256");
    EXPECT_EQ(d.Get(Label, 257).second, "F258");
}

TEST(DynamicFile, DropsFieldsMadeOnTheWayWithTheLast)
{
    Declaration d;
    for (int n = 1; n <= 3; ++n)
        d.Field(n, "LONG", ("F" + std::to_string(n)).c_str());
    d.Set(Type, "LONG", 10);
    EXPECT_EQ(d.Get(Fields).second, "10");
    d.Set(DfProperty::Field, "", 10);
    EXPECT_EQ(d.Get(Fields).second, "3");
    d.Set(DfProperty::Field, "", 2);
    EXPECT_EQ(d.Get(Label, 2).second, "F3");
    EXPECT_EQ(d.file->Fields().Field(1)->Position(), 2U);
}

// An OVER follows the field it names when an earlier one goes, and goes when that field goes.
TEST(DynamicFile, KeepsOverlaysOnTheirFieldsAcrossRemovals)
{
    Declaration d;
    d.Set(DriverName, "MEMORY");
    d.Field(1, "STRING", "A", "4");
    d.Field(2, "STRING", "B", "4");
    d.Field(3, "STRING", "C", "2");
    d.Set(Over, "1", 3);
    d.Field(4, "STRING", "D", "2");
    d.Set(Over, "2", 4);
    d.Field(5, "STRING", "E", "4");
    d.Set(Over, "4", 5);
    d.Set(DfProperty::Field, "", 2);
    using Answer = std::pair<int, std::string>;
    EXPECT_EQ(d.Get(Over, 2), (Answer{0, "1"}));
    EXPECT_EQ(d.Get(Over, 3), (Answer{80, ""}));
    EXPECT_EQ(d.Get(Over, 4), (Answer{0, "3"}));
    // E is larger than the D it now lies over.
    EXPECT_EQ(d.file->Populate(), 90);
    EXPECT_EQ(FileErrorCode(), "FIELD : 4 : OVER : S00012");
    d.Set(Size, "2", 4);
    ASSERT_EQ(d.file->Populate(), 0) << FileErrorCode();
    EXPECT_EQ(d.block.recordLength, 4U + 2);
}

// A plain field has dimension 0, yet a larger field or GROUP over it must not pass.
TEST(DynamicFile, RefusesALargerFieldOverAPlainOne)
{
    Declaration d;
    d.Set(DriverName, "MEMORY");
    d.Field(1, "STRING", "Small", "4");
    d.Field(2, "STRING", "Large", "100");
    d.Set(Over, "1", 2);
    EXPECT_EQ(d.file->Populate(), 90);
    EXPECT_EQ(FileErrorCode(), "FIELD : 2 : OVER : S00012");
    d.Set(Size, "4", 2);
    d.Field(3, "GROUP", "Parts");
    d.Set(Fields, "1", 3);
    d.Set(Over, "1", 3);
    d.Field(4, "STRING", "Part", "8");
    EXPECT_EQ(d.file->Populate(), 90);
    EXPECT_EQ(FileErrorCode(), "FIELD : 3 : OVER : S00012");
}

TEST(DynamicFile, LaysOutGroupsAndArrays)
{
    Declaration d;
    d.Set(DriverName, "MEMORY");
    d.Field(1, "LONG", "Id");
    d.Field(2, "GROUP", "Phone");
    d.Set(Fields, "2", 2);
    d.Set(Dim, "3", 2);
    d.Field(3, "STRING", "Area", "4");
    d.Field(4, "STRING", "Number", "8");
    d.Field(5, "STRING", "Whole", "12");
    d.Set(Over, "2", 5);
    ASSERT_EQ(d.file->Populate(), 0) << FileErrorCode();
    EXPECT_EQ(d.block.recordLength, 4U + 3 * 12);
    using namespace Declare;
    const std::vector<uint8_t> expected =
        DescriptorOf(Group("", {Long("ID"), Group("PHONE", {String("AREA", 4), String("NUMBER", 8)}).Dim(3),
                                String("WHOLE", 12).Over("PHONE")}));
    EXPECT_EQ(DescriptorBytes(d.block, expected.size()), expected);
}

// A GROUP inside another must end with it: members beyond the outer GROUP would otherwise be laid out in both places.
TEST(DynamicFile, KeepsANestedGroupInsideItsGroup)
{
    Declaration d;
    d.Set(DriverName, "MEMORY");
    d.Field(1, "GROUP", "Outer");
    d.Set(Fields, "2", 1);
    d.Field(2, "GROUP", "Inner");
    d.Set(Fields, "2", 2);
    d.Field(3, "LONG", "A");
    d.Field(4, "LONG", "B");
    d.Field(5, "LONG", "C");
    EXPECT_EQ(d.file->Populate(), 90);
    EXPECT_EQ(FileErrorCode(), "FIELD : 2 : FIELDS : S00005");
    EXPECT_EQ(FileErrorMessage(), "The Group has more fields than has been defined");

    d.Set(Fields, "3", 1);
    ASSERT_EQ(d.file->Populate(), 0) << FileErrorCode();
    EXPECT_EQ(d.block.recordLength, 12U);
    using namespace Declare;
    const std::vector<uint8_t> expected =
        DescriptorOf(Group("", {Group("OUTER", {Group("INNER", {Long("A"), Long("B")})}), Long("C")}));
    EXPECT_EQ(DescriptorBytes(d.block, expected.size()), expected);
}

// The size pass lets a field over a GROUP's member through; writing the record refuses it.
TEST(DynamicFile, RefusesAFieldOverAMemberOfAnotherGroup)
{
    Declaration d;
    d.Set(DriverName, "MEMORY");
    d.Field(1, "GROUP", "G");
    d.Set(Fields, "1", 1);
    d.Field(2, "LONG", "A");
    d.Field(3, "LONG", "B");
    d.Set(Over, "2", 3);
    EXPECT_EQ(d.file->Populate(), 90);
    EXPECT_EQ(FileErrorCode(), "FIELD : 3 : OVER : S00014");
    EXPECT_EQ(FileErrorMessage(), "Field cannot be over a field inside another GROUP");
    EXPECT_EQ(d.block.descriptor, nullptr);
    d.Set(Over, "1", 3);
    ASSERT_EQ(d.file->Populate(), 0) << FileErrorCode();
    EXPECT_EQ(d.block.recordLength, 4U);
}

TEST(DynamicFile, BuildsKeyAndMemoBlocks)
{
    Orders orders;
    Properties index{orders.Key(2)};
    index.Set(Type, "index");
    index.Set(Label, "Any");
    Properties primary{orders.Key(3)};
    primary.Set(Primary, "1");
    primary.Set(NoCase, "1");
    primary.Set(Name, "pk");
    primary.Set(DfProperty::Field, "1", 1);
    orders.Set(Label, "Notes", -1);
    orders.Set(Size, "100", -1);
    orders.Set(Type, "BLOB", -2);
    orders.Set(Binary, "1", -2);
    ASSERT_EQ(orders.file->Populate(), 0) << FileErrorCode();
    Mor_FCBBLK& block = orders.block;
    ASSERT_EQ(block.keyCount, 3);
    EXPECT_EQ(block.keys[1]->flags, 0x4000U | 0x8000U | 0x01U);
    EXPECT_EQ(block.keys[1]->componentCount, 0);
    EXPECT_EQ(block.keys[2]->flags, 0x10U | 0x04U);
    EXPECT_EQ(std::string(block.keys[2]->name, block.keys[2]->nameLength), "pk");
    ASSERT_EQ(block.memoCount, 2);
    EXPECT_EQ(std::string(block.memos[0]->label), "NOTES");
    EXPECT_EQ(block.memos[0]->flags, MemoFlag::Memo);
    EXPECT_EQ(block.memos[0]->size, 100U);
    EXPECT_EQ(block.memos[1]->flags, MemoFlag::Blob | MemoFlag::Binary);
    EXPECT_EQ(block.memos[1]->size, 0U);
    EXPECT_EQ(block.memos[1]->number, 2);
    EXPECT_EQ(block.memos[1]->label, nullptr);

    // An INDEX cannot be PRIMARY.
    index.Set(Primary, "1");
    EXPECT_EQ(orders.file->Populate(), 90);
    EXPECT_EQ(FileErrorCode(), "KEY : 2 : PRIMARY : S00004");
}

// After a key fails, the rest of the list is empty, so that the next population frees nothing wild.
TEST(DynamicFile, LeavesNoUndefinedKeysAfterAFailure)
{
    Orders orders;
    Properties{orders.Key(2)}.Set(Label, "Empty");
    Properties third{orders.Key(3)};
    third.Set(DfProperty::Field, "1", 1);
    EXPECT_EQ(orders.file->Populate(), 90);
    ASSERT_EQ(orders.block.keyCount, 3);
    EXPECT_EQ(orders.block.keys[2], nullptr);
    Properties{orders.Key(2)}.Set(Type, "INDEX");
    ASSERT_EQ(orders.file->Populate(), 0) << FileErrorCode();
    EXPECT_EQ(orders.Components(2), std::vector<std::int32_t>{1});
}

// Likewise for the BLOBs and MEMOs: those after the one that failed are absent, not undefined.
TEST(DynamicFile, LeavesNoUndefinedMemosAfterAFailure)
{
    Orders orders;
    orders.Set(Label, "Notes", -1);
    orders.Set(Type, "BLOB", -2);
    orders.Set(Type, "BLOB", -3);
    EXPECT_EQ(orders.file->Populate(), 90);
    EXPECT_EQ(FileErrorCode(), "MEMO/BLOB : 1 : SIZE : S00003");
    ASSERT_EQ(orders.block.memoCount, 3);
    EXPECT_EQ(orders.block.memos[1], nullptr);
    EXPECT_EQ(orders.block.memos[2], nullptr);
    orders.Set(Size, "50", -1);
    ASSERT_EQ(orders.file->Populate(), 0) << FileErrorCode();
    ASSERT_EQ(orders.block.memoCount, 3);
    EXPECT_EQ(orders.block.memos[0]->size, 50U);
    EXPECT_EQ(orders.block.memos[2]->number, 3);
}

// The removers of BLOBs/MEMOs and of key components take the whole index too: 257 is not 1.
TEST(DynamicFile, RemovesNothingBeyondTheLastMemoOrComponent)
{
    Orders orders;
    orders.Set(Type, "BLOB", -1);
    EXPECT_EQ(orders.Set(MemoRemover, "", -257), 0);
    EXPECT_EQ(orders.Get(Memos).second, "1");
    Properties key{orders.Key(1)};
    EXPECT_EQ(key.Set(ComponentRemover, "", 257), 0);
    EXPECT_EQ(key.Get(ComponentCount).second, "2");
    ASSERT_EQ(orders.file->Populate(), 0) << FileErrorCode();
    EXPECT_EQ(orders.Components(0), (std::vector<std::int32_t>{2, -3}));
    EXPECT_EQ(orders.block.memoCount, 1);
}

TEST(DynamicFile, KeyComponentsFollowARemovedField)
{
    Declaration d;
    d.Set(DriverName, "MEMORY");
    for (int n = 1; n <= 4; ++n)
        d.Field(n, "LONG", ("F" + std::to_string(n)).c_str());
    Properties key{d.Key(1)};
    key.Set(DfProperty::Field, "1", 1);
    key.Set(DfProperty::Field, "2", 2);
    key.Set(DfProperty::Field, "4", 3);
    key.Set(Ascending, "0", 3);
    ASSERT_EQ(d.file->Populate(), 0) << FileErrorCode();
    d.Set(DfProperty::Field, "", 2);
    EXPECT_EQ(key.Get(ComponentCount).second, "2");
    ASSERT_EQ(d.file->Populate(), 0) << FileErrorCode();
    EXPECT_EQ(d.Components(0), (std::vector<std::int32_t>{1, -3}));
}

// A key that moves down when an earlier key goes takes its components with it, old and new.
TEST(DynamicFile, NumbersTheComponentsOfAKeyThatMovedDown)
{
    Orders orders;
    Properties second{orders.Key(2)};
    second.Set(DfProperty::Field, "1", 1);
    second.Set(DfProperty::Field, "9", 2);
    EXPECT_EQ(orders.Set(DfProperty::Key, "", 1), 0);
    EXPECT_EQ(orders.Get(Keys).second, "1");
    EXPECT_EQ(orders.file->Populate(), 90);
    EXPECT_EQ(FileErrorCode(), "COMPONENT : 1002 : FIELD : S00001");
    second.Set(DfProperty::Field, "2", 2);
    second.Set(DfProperty::Field, "0", 3);
    EXPECT_EQ(orders.file->Populate(), 90);
    EXPECT_EQ(FileErrorCode(), "COMPONENT : 1003 : FIELD : S00001");
    second.Set(DfProperty::Field, "3", 3);
    ASSERT_EQ(orders.file->Populate(), 0) << FileErrorCode();
    EXPECT_EQ(orders.Components(0), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST(DynamicFile, TakesADescriptionFromTheExportedSetters)
{
    Declaration d;
    d.Set(DriverName, "MEMORY");
    DFFields& fields = d.file->Fields();
    static_cast<DFField*>(fields.Query(0))->Set("Code", "CODE", TypeCode::Long);
    auto* name = static_cast<DFField*>(fields.Query(1));
    name->Set("Loop", "Customer Name", TypeCode::Cstring);
    name->SetSize(31);
    auto* amount = static_cast<DFField*>(fields.Query(2));
    amount->Set(nullptr, "Amount", TypeCode::Decimal);
    amount->SetSize(9);
    amount->SetPlaces(2);
    auto* key = static_cast<DFKey*>(d.file->Keys().Query(0));
    key->Set("ByCode", nullptr, DriverKeyFlag::Dup | DriverKeyFlag::Opt);
    static_cast<DFComponent*>(key->Components().Query(0))->Set(1, 0);
    static_cast<DFMemoBlob*>(d.file->Memos().Query(0))->Set("Photo", nullptr, 1, 0, 1);
    ASSERT_EQ(d.file->Populate(), 0) << FileErrorCode();
    EXPECT_EQ(d.block.recordLength, 4U + 31 + 5);
    EXPECT_EQ(d.LabelOf(2), "LOOP_");
    EXPECT_EQ(d.LabelOf(3), "Amount");
    EXPECT_EQ(d.Components(0), std::vector<std::int32_t>{-1});
    EXPECT_EQ(d.block.keys[0]->flags, 0x03U);
    EXPECT_EQ(d.block.memos[0]->flags, MemoFlag::Blob | MemoFlag::Binary);
}

namespace {

// Two drivers that record what reaches them and, asked to import, describe one field.
std::vector<std::string> requests;
DFFile* importing = nullptr;

int Record(char driver, int request, const RequestWord* arguments)
{
    std::string entry = std::string{driver} + ":" + std::to_string(request);
    switch (request) {
    case DriverOp::Send: entry += " " + Pop(); break;
    case DriverOp::GetProperty: entry += " " + Pop() + " " + std::to_string(arguments[0]); break;
    case DriverOp::ImportSql:
        entry += std::string{" "} + reinterpret_cast<const char*>(arguments[0]) + " " + std::to_string(arguments[1]) +
                 " " + std::to_string(arguments[2]);
        break;
    }
    requests.push_back(entry);
    if (request == DriverOp::Send || request == DriverOp::ImportSql)
        static_cast<DFField*>(importing->Fields().Query(0))->Set("Code", nullptr, TypeCode::Long);
    if (request == DriverOp::Send)
        Push("done");
    if (request == DriverOp::GetProperty)
        Push("value");
    return 0;
}

int DriverA(int request, void*, const RequestWord* arguments)
{
    return Record('A', request, arguments);
}

int DriverB(int request, void*, const RequestWord* arguments)
{
    return Record('B', request, arguments);
}

} // namespace

TEST(DynamicFile, SendsTheSpecifiedRequestsToItsDriver)
{
    Declaration d;
    importing = d.file;
    requests.clear();
    Mor_FCBBLK source{};
    source.kind = BlockKind::File;
    source.entry = DriverA;
    EXPECT_EQ(d.Set(DriverByBlock, std::to_string(reinterpret_cast<unsigned long>(&source))), 80);
    d.Set(TextAsString, "100");
    const StackMark mark;

    EXPECT_EQ(d.Do(Import), 0);
    EXPECT_EQ(d.Get(Fields).second, "1");
    EXPECT_EQ(d.file->Populate(), 0) << FileErrorCode();
    EXPECT_EQ(d.block.entry, DriverA);
    EXPECT_EQ(d.Set(Sql, "SELECT 1"), 0);
    source.entry = DriverB;
    EXPECT_EQ(d.file->Populate(), 0) << FileErrorCode();
    EXPECT_EQ(d.block.entry, DriverB);
    EXPECT_EQ(d.block.savedEntry, DriverA);
    EXPECT_EQ(d.Get(DriverInfo, 2), (std::pair<int, std::string>{0, "value"}));
    EXPECT_EQ(d.Set(DriverInfo, "1"), 80);
    EXPECT_TRUE(mark.Reached());
    const std::vector<std::string> expected{"A:60 IMPORTFILE", "A:108", "A:107 SELECT 1 100 0",
                                            "A:104",           "B:108", "B:72 " + std::to_string(DriverInfo) + " 2"};
    EXPECT_EQ(requests, expected);
}

TEST(DynamicFile, EmptiesItsPartsWithOrWithoutTheKeys)
{
    Orders orders;
    orders.Set(Type, "BLOB", -1);
    orders.file->Empty(1);
    EXPECT_EQ(orders.Get(Fields).second, "0");
    EXPECT_EQ(orders.Get(Memos).second, "0");
    EXPECT_EQ(orders.Get(Keys).second, "1");
    orders.file->Empty(0);
    EXPECT_EQ(orders.Get(Keys).second, "0");
}

namespace {

// A driver that, asked to import, describes a file of its own: one field, and names and flags in its file record.
Drv_FCB describedFile{};

int DescribingDriver(int request, void* block, const RequestWord*)
{
    if (request == DriverOp::Send) {
        Pop();
        static_cast<DFField*>(importing->Fields().Query(0))->Set("Code", nullptr, TypeCode::Long);
        describedFile.name = "Imported";
        describedFile.owner = "Secret";
        describedFile.driverString = "/ANSI";
        describedFile.flags = DriverFileFlag::Encrypt | DriverFileFlag::Oem;
        static_cast<Mor_FCBBLK*>(block)->driverFile = &describedFile;
        Push("done");
    }
    return 0;
}

} // namespace

TEST(DynamicFile, TakesTheNamesAndFlagsThatTheDriverDescribes)
{
    Declaration d;
    importing = d.file;
    Mor_FCBBLK source{};
    source.kind = BlockKind::File;
    source.entry = DescribingDriver;
    d.Set(DriverByBlock, std::to_string(reinterpret_cast<unsigned long>(&source)));
    d.Set(Reclaim, "0");
    EXPECT_EQ(d.Do(Import), 0);
    using Answer = std::pair<int, std::string>;
    EXPECT_EQ(d.Get(Name), (Answer{0, "Imported"}));
    EXPECT_EQ(d.Get(Owner), (Answer{0, "Secret"}));
    EXPECT_EQ(d.Get(DriverString), (Answer{0, "/ANSI"}));
    EXPECT_EQ(d.Get(Encrypt), (Answer{0, "1"}));
    EXPECT_EQ(d.Get(Oem), (Answer{0, "1"}));
    EXPECT_EQ(d.Get(Reclaim), (Answer{0, "0"}));
    ASSERT_EQ(d.file->Populate(), 0) << FileErrorCode();
    d.block.driverFile = nullptr;
    EXPECT_EQ(std::string(d.block.name, d.block.nameLength), "Imported");
    EXPECT_EQ(std::string(d.block.owner, d.block.ownerLength), "Secret");
    EXPECT_EQ(d.block.attributes, FileAttribute::Owner | FileAttribute::Encrypt | FileAttribute::Oem);
    EXPECT_EQ(d.block.recordLength, 4U);
}

// This program carries no companion for CHANGE_FILE and CHANGE_DRIVER, and there is no companion library beside it.
TEST(DynamicFile, ChangesAnswerNothingWithoutTheCompanion)
{
    EXPECT_EQ(Mor$CHANGE_FILE(nullptr, 20, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115,
                              116, 117, 118, 119, 120),
              0);
    EXPECT_EQ(FileErrorMessage(), "Dynamic File Support Not Found");
    Mor$clearerror();
    EXPECT_EQ(Mor$CHANGE_DRIVER(nullptr, 1, 7), 0);
    EXPECT_EQ(FileErrorMessage(), "Dynamic File Support Not Found");
    EXPECT_EQ(FindCompanion(), 0);
}
