// Type descriptors in decoded form, and the tools that work on a record field by field.
#pragma once

#include <morvane/api.h>
#include <morvane/ufo.h>

#include <memory>
#include <vector>

class ByteReader;

constexpr unsigned kMaxDimensions = 20;

// One decoded element. Number 0 is the structure itself; its fields follow from 1 in declaration order, the members of
// a nested GROUP directly after the group.
struct MOR_CLASS field_descriptor {
    unsigned offset = 0; // From the start of the structure.
    unsigned size = 0;   // Of one element.
    unsigned places = 0; // For a GROUP, the length of its part of the descriptor.
    const char* label = "";
    const char* externalName = "";
    const char* picture = "";
    unsigned descendants = 0;                 // The elements inside a GROUP, at every depth.
    const uint8_t* groupDescriptor = nullptr; // Describes a nested GROUP as a structure of its own.
    unsigned dimensions[kMaxDimensions] = {};
    uint8_t dimensionCount = 0;
    uint8_t level = 0;
    uint8_t type = TypeCode::End;

    // The product of the dimensions; 1 without any.
    unsigned ElementCount() const;
    unsigned TotalSize() const { return size * ElementCount(); }
    // A new view of the whole field (element 0) or of one element, counted from 1 in storage order.
    VarUfo* field2ufo(void* record, unsigned element) const;
};
static_assert(offsetof(field_descriptor, places) == 8 && offsetof(field_descriptor, label) == 12);
static_assert(offsetof(field_descriptor, descendants) == 24 && offsetof(field_descriptor, dimensions) == 32);
static_assert(offsetof(field_descriptor, dimensionCount) == 112 && offsetof(field_descriptor, type) == 114);
static_assert(sizeof(field_descriptor) == 116);

// An element number out of range gives null, 0 or the empty text. Program code calls and implements the two virtual
// operations by slot.
class MOR_CLASS field_list {
public:
    virtual unsigned MOR_CDECL NFields() const = 0;
    virtual const field_descriptor* MOR_CDECL Field(unsigned n) const = 0;

    const char* FieldLabel(unsigned n) const;
    // The external name.
    const char* FieldComment(unsigned n) const;
    // The external name, or else the label.
    const char* FieldName(unsigned n) const;
    // The first field with that FieldName, ignoring case.
    unsigned FieldNum(const char* name) const;
    VarUfo* Field2Ufo(unsigned n, void* record, unsigned element) const;

protected:
    ~field_list() = default;
};

// Never changes once built, so threads may share it. Bytes that do not start with a GROUP give no elements at all.
class MOR_CLASS ClassDesc : public field_list {
public:
    enum class Ownership : uint8_t {
        Borrowed = 0,  // The bytes must outlive the object.
        Owned = 1,     // They are a heap block, freed together with its entry in the ClassDescTable.
        Shared = 0xFF, // They are the table's own copy.
    };

    explicit ClassDesc(const void* descriptor, int owned = 0);
    ClassDesc(const void* descriptor, Ownership ownership);
    ClassDesc(const ClassDesc&) = delete;
    ClassDesc& operator=(const ClassDesc&) = delete;
    virtual ~ClassDesc();

    unsigned MOR_CDECL NFields() const final { return count_ == 0 ? 0 : count_ - 1; }
    const field_descriptor* MOR_CDECL Field(unsigned n) const final { return n < count_ ? &fields_[n] : nullptr; }
    // Stores a heap copy of the descriptor, which the caller frees, or null.
    void Definition(void*& copy) const;
    const uint8_t* Bytes() const { return count_ == 0 ? nullptr : bytes_; }

private:
    void Build(const void* descriptor, Ownership ownership);

    // Program code finds these after the table pointer. The stand-alone descriptor of each nested GROUP belongs to
    // its field's groupDescriptor.
    const uint8_t* bytes_ = nullptr;
    field_descriptor* fields_ = nullptr; // count_ of them, the structure first
    unsigned count_ = 0;
    Ownership ownership_ = Ownership::Borrowed;

    friend struct ClassDescLayout;
};

// The length in bytes of a descriptor; 0 for null and for bytes that do not start with a GROUP.
MOR_CLASS unsigned DescriptorLength(const void* descriptor);
// The descriptor of element n when it is a nested GROUP, else null.
MOR_CLASS const uint8_t* GroupDescriptor(const field_list& fields, unsigned n);
// Whether two elements agree in type, size, places, dimensions and number of members. False when one is null.
MOR_CLASS bool SameFieldLayout(const field_descriptor* a, const field_descriptor* b);

// The process-wide ClassDescs, one for each descriptor address, so that a static descriptor is decoded only once.
class MOR_CLASS ClassDescTable {
public:
    // Null when DescriptorLength is 0. The answer lives until Drop, or until Get finds other bytes at the address.
    static const ClassDesc* Get(const void* descriptor);
    static void Drop(const void* descriptor);
};

// Views of the fields of one record, made on first use and owned by the cache.
class MOR_CLASS FieldUfoCache {
public:
    FieldUfoCache(const field_list& fields, void* record);
    FieldUfoCache(const FieldUfoCache&) = delete;
    FieldUfoCache& operator=(const FieldUfoCache&) = delete;
    ~FieldUfoCache();

    // Element 0 is the whole field. Null when there is no such field or element.
    VarUfo* FieldUfo(unsigned n, unsigned element = 0);
    // Moves every view to another record of the same layout.
    void Rebase(void* record);
    char* Record() const { return record_; }

private:
    const field_list& fields_;
    char* record_;
    std::vector<std::vector<VarUfo*>> slots_; // By field, then by element.
    std::vector<VarUfoPtr> views_;
};

// Makes the bytes after the text of long CSTRING and PSTRING fields uniform, so that equal records have equal bytes and
// pack well. Overlaid fields and the members of nested groups are left alone.
class MOR_CLASS StringTailNormaliser {
public:
    // Lack of memory sets error 8 and leaves the normaliser empty.
    void Build(const field_list& fields);
    void Apply(void* record) const;
    bool Empty() const { return strings_.empty(); }

private:
    struct StringField {
        unsigned offset;
        unsigned size;
        unsigned count;
        uint8_t type;
    };

    std::vector<StringField> strings_;
};
