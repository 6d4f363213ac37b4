// Declares records and their type descriptors, as the compiler would:
//
//     using namespace Declare;
//     DeclaredRecord customer{Long("Id"), String("Name", 20), Group("Phone", {String("Number", 12)}).Dim(2)};
//     customer.Set("Name", "Ada");
#pragma once

#include <morvane/class_desc.h>

#include <string>
#include <string_view>
#include <vector>

struct FieldDeclaration {
    uint8_t type;
    std::string label;
    unsigned size = 0; // 0 for the type's own size, or the picture's.
    unsigned places = 0;
    std::string picture{};
    std::vector<FieldDeclaration> members{};
    std::string externalName{};
    std::string overlaid{};
    std::vector<unsigned> dimensions{};

    // The attributes DIM (once for each dimension), OVER and NAME.
    FieldDeclaration Dim(unsigned count) const;
    FieldDeclaration Over(std::string otherLabel) const;
    FieldDeclaration Name(std::string name) const;
};

// The commonest types; for any other write FieldDeclaration{TypeCode::Date, "Born"}. Sizes are in bytes.
namespace Declare {
FieldDeclaration Byte(std::string label);
FieldDeclaration Short(std::string label);
FieldDeclaration Long(std::string label);
FieldDeclaration Real(std::string label);
FieldDeclaration Decimal(std::string label, unsigned size, unsigned places);
FieldDeclaration String(std::string label, unsigned size);
FieldDeclaration Cstring(std::string label, unsigned size);
FieldDeclaration Pstring(std::string label, unsigned size);
FieldDeclaration Pictured(std::string label, std::string picture);
FieldDeclaration Group(std::string label, std::vector<FieldDeclaration> members);
} // namespace Declare

// The descriptor of a GROUP as a structure of its own.
std::vector<uint8_t> DescriptorOf(const FieldDeclaration& structure);

// A cleared record buffer with its descriptor. Fields are named by label; elements count from 1. As in a compiled
// program, declarations of the same structure share one descriptor, which lives as long as the process: the library
// keeps what it has decoded of a descriptor by its address.
class DeclaredRecord {
public:
    DeclaredRecord(std::initializer_list<FieldDeclaration> fields);
    explicit DeclaredRecord(const FieldDeclaration& structure);

    char* data() { return buffer_.data(); }
    unsigned size() const { return buffer_.size(); }
    const uint8_t* descriptor() const { return descriptor_; }
    const ClassDesc& layout() const { return layout_; }

    // These throw for an unknown label.
    unsigned Number(std::string_view label) const;
    char* AddressOf(std::string_view label);
    VarUfoPtr View(std::string_view label, unsigned element = 0);
    void Set(std::string_view label, std::string_view text, unsigned element = 0);
    void Set(std::string_view label, long number, unsigned element = 0);
    // The value as text, without trailing blanks.
    std::string Get(std::string_view label, unsigned element = 0);

    // The whole record as a GROUP.
    VarUfoPtr View();

private:
    const uint8_t* descriptor_;
    ClassDesc layout_;
    std::vector<char> buffer_;
};
