// The attributes of declaration objects: one property's value, how it is set and read, and the check that copies it
// to where the control-block builder reads it when the file is populated.
#pragma once

#include <morvane/dynamic_files.h>
#include "data/drivers/declaration_errors.h"

#include <morvane/error_codes.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace DfAnswer {
enum : int {
    Done = 0,
    OutOfRange = static_cast<int>(Error::InvalidRecordDeclaration),   // 47
    NotAName = static_cast<int>(Error::InvalidFieldTypeDescriptor),   // 75
    Unsupported = static_cast<int>(Error::UnsupportedDriverFunction), // 80
    CheckFailed = static_cast<int>(Error::FileSystemError),           // 90
};
} // namespace DfAnswer

class DfAttribute : public Counted<IInterface> {
public:
    explicit DfAttribute(const char* name) : name_{name ? name : ""} {}

    virtual int Set(const char* text) = 0;
    virtual int Get(DynStr& value) = 0;
    virtual int Do() { return DfAnswer::Unsupported; }
    // Stores a value that an exported setter gives, as Set would; the attribute then counts as set.
    virtual void Store(const char* text)
    {
        Set(text);
        isSet = true;
    }

    // The owner's check when it has one, else the kind's.
    bool Check() { return check ? check() : KindCheck(); }
    // Reports the message with this attribute's name; answers false.
    bool Fail(unsigned message) const;

    const std::string& Name() const { return name_; }
    void Rename(const char* name) { name_ = name; }

    bool isSet = false;
    DFErrType category = DFErrType::File;
    unsigned component = 0;
    std::function<bool()> check;

protected:
    virtual bool KindCheck() { return Fail(0); }

private:
    std::string name_;
};

// Answers its code to everything.
class ErrorCodeAttribute final : public DfAttribute {
public:
    explicit ErrorCodeAttribute(int code) : DfAttribute{"UNKNOWN"}, code_{code} { isSet = true; }
    int Set(const char*) override { return code_; }
    int Get(DynStr&) override { return code_; }
    void Store(const char*) override {}

private:
    int code_;
};

// A text, copied to a DynStr by the check.
class TextAttribute : public DfAttribute {
public:
    enum class Form { AsGiven, UpperCase, WithoutAt };
    TextAttribute(const char* name, DynStr* target, Form form = Form::AsGiven)
        : DfAttribute{name}, target_{target}, form_{form}
    {
    }
    int Set(const char* text) override;
    int Get(DynStr& value) override;
    const DynStr& Value() const { return value_; }
    // Stores the text in the attribute's form, or exactly as given.
    void Assign(std::string_view text);
    void AssignExactly(std::string_view text)
    {
        value_.kill();
        value_.cat(text);
    }

protected:
    bool KindCheck() override;
    DynStr value_;

private:
    DynStr* target_;
    Form form_;
};

// A text of the control block, with its length.
template <class Length>
class BlockTextAttribute final : public TextAttribute {
public:
    BlockTextAttribute(const char* name, char** text, Length* length)
        : TextAttribute{name, nullptr}, text_{text}, length_{length}
    {
    }

protected:
    bool KindCheck() override;

private:
    char** text_;
    Length* length_;
};

// DRIVER by name: loads the driver unless an entry is already in force.
class DriverNameAttribute final : public TextAttribute {
public:
    DriverNameAttribute(DriverEntry* target) : TextAttribute{"DRIVER", nullptr}, entry_{target} {}

protected:
    bool KindCheck() override;

private:
    DriverEntry* entry_;
};

// DRIVER by the address of another FILE block: stored, though Set answers 80.
class DriverBlockAttribute final : public DfAttribute {
public:
    DriverBlockAttribute(DriverEntry* target) : DfAttribute{"DRIVER"}, entry_{target} {}
    int Set(const char* text) override;
    int Get(DynStr& value) override;

protected:
    bool KindCheck() override;

private:
    DriverEntry* entry_;
    std::int32_t value_ = 0;
};

// A flag: "1" or "0".
class FlagAttribute : public DfAttribute {
public:
    enum class Effect { AddBit, AddBitUnlessExcluded, CopyValue };
    FlagAttribute(const char* name, std::uint8_t* target, std::uint8_t bit, Effect effect = Effect::AddBit,
                  std::uint8_t excluded = 0)
        : DfAttribute{name}, target_{target}, bit_{bit}, excluded_{excluded}, effect_{effect}
    {
    }
    int Set(const char* text) override;
    int Get(DynStr& value) override;
    bool Value() const { return value_ != 0; }

protected:
    bool KindCheck() override;

private:
    std::uint8_t* target_;
    std::uint8_t bit_;
    std::uint8_t excluded_;
    Effect effect_;
    std::uint8_t value_ = 0;
};

// An unsigned number up to a maximum.
class NumberAttribute final : public DfAttribute {
public:
    NumberAttribute(const char* name, std::uint32_t* target, std::uint32_t maximum)
        : DfAttribute{name}, target_{target}, maximum_{maximum}
    {
    }
    int Set(const char* text) override;
    int Get(DynStr& value) override;
    std::uint32_t Value() const { return value_; }
    void Assign(std::uint32_t value)
    {
        value_ = value;
        isSet = true;
    }
    void Unset()
    {
        value_ = 0;
        isSet = false;
    }

protected:
    bool KindCheck() override;

private:
    std::uint32_t* target_;
    std::uint32_t maximum_;
    std::uint32_t value_ = 0;
};

// A number of 8 bits, such as PLACES.
class SmallNumberAttribute final : public DfAttribute {
public:
    explicit SmallNumberAttribute(const char* name) : DfAttribute{name} {}
    int Set(const char* text) override;
    int Get(DynStr& value) override;
    std::uint8_t Value() const { return value_; }

private:
    std::uint8_t value_ = 0;
};

// One of a list of names, in either case.
class ChoiceAttribute final : public TextAttribute {
public:
    ChoiceAttribute(const char* name, std::initializer_list<const char*> names, const char* initial = nullptr);
    int Set(const char* text) override;
    void Store(const char* text) override;

private:
    std::vector<const char*> names_;
};

// A number that can only be read: a count, or DYNAMICFILE.
class ReadOnlyAttribute final : public DfAttribute {
public:
    explicit ReadOnlyAttribute(const char* name, std::uint32_t value = 0) : DfAttribute{name}, value_{value}
    {
        isSet = true;
    }
    int Set(const char*) override { return DfAnswer::Unsupported; }
    int Get(DynStr& value) override;
    void Store(const char*) override {}
    void Assign(const char* name, std::uint32_t value);

protected:
    bool KindCheck() override { return true; }

private:
    std::uint32_t value_;
};

// Deletes an element of a collection when it is set to an empty text.
class RemoverAttribute final : public DfAttribute {
public:
    explicit RemoverAttribute(DFObjects& collection);
    ~RemoverAttribute() override;
    int Set(const char* text) override;
    int Get(DynStr& value) override;
    void Store(const char*) override {}
    void Prime(unsigned index);

    // What reading it gives, when not 80; what follows a removal.
    std::function<int(unsigned index, DynStr& value)> read;
    std::function<void(unsigned index)> afterRemoval;

private:
    DFObjects& collection_;
    unsigned index_ = 0;
};

// An attribute whose three operations the owner supplies.
class ActionAttribute final : public DfAttribute {
public:
    explicit ActionAttribute(const char* name) : DfAttribute{name} { isSet = true; }
    int Set(const char* text) override { return set ? set(text) : DfAnswer::Unsupported; }
    int Get(DynStr& value) override { return get ? get(value) : DfAnswer::Unsupported; }
    int Do() override { return run ? run() : DfAnswer::Unsupported; }
    void Store(const char*) override {}

    std::function<int(const char*)> set;
    std::function<int(DynStr&)> get;
    std::function<int()> run;

protected:
    bool KindCheck() override { return true; }
};

// The property table of an object.
class DfPropertySet {
public:
    DfPropertySet(DFErrType category, unsigned component);
    ~DfPropertySet();

    // Adopts the attribute's use.
    void Add(int number, DfAttribute* attribute);
    DfAttribute* Find(int number) const;
    DfAttribute* Default() const { return default_; }
    // Checks in the order of addition.
    bool CheckAll() const;
    // The component number that reports give, after the owner moved.
    void Renumber(unsigned component);

private:
    struct Entry {
        int number;
        DfAttribute* attribute;
    };
    std::vector<Entry> entries_;
    DfAttribute* default_;
    DFErrType category_;
    unsigned component_;
};

// The answer of an attribute that was found by number, of the type that its owner created.
template <class Kind>
Kind& AttributeOf(DfAttribute* attribute)
{
    return *static_cast<Kind*>(attribute);
}

// Label characters are the language's letters and digits, every character from 0xC0 up, '_' and ':'.
bool IsLabelCharacter(char character);

// A terminated heap copy with its length, or null for an empty text.
char* DfHeapCopy(const DynStr& text, std::uint32_t& length);

// The language's name of a field type, or null.
const char* DfTypeName(unsigned type);

// The most keys, BLOBs/MEMOs or key components.
inline constexpr unsigned kDfMostElements = 255;

// The largest record, and the largest field.
inline constexpr std::uint32_t kDfMaxRecord = 4194304;
inline constexpr std::uint32_t kDfMaxField = 4190208;

// Checks the fields and writes the record's type descriptor, length and buffer into the block.
bool DfBuildRecord(DFFields& fields, Mor_FCBBLK& block);
