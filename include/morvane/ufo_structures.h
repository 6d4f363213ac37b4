// The views of arrays and records. With `copy`, a view works on a private copy of the variable.
#pragma once

#include <morvane/class_desc.h>
#include <morvane/ufo_strings.h>

// A run of equal elements. It has no single value; assigning one sets every element.
class MOR_CLASS ArrayUfo final : public VarUfo {
public:
    // Takes over the view of the first element.
    ArrayUfo(VarUfo* element, unsigned count, char copy);

    using Ufo::Assign;
    using Ufo::Select;
    int Type() const override;
    void Free() override;
    void Clear(char mode) override;
    void Assign(long value) override;
    void Assign(double value) override;
    // Another array is assigned element by element, as far as the shorter goes.
    void Assign(const Ufo& source) override;
    VarUfo* AClone(char own) const override;
    // Out of range: typing error 8, and then the first element.
    Ufo* Select(unsigned n) const override;
    Ufo* Designate(unsigned n) const override;
    int Max() const override;
    unsigned Size() const override;
    int BaseType() const override;
    int Cleared() const override;
    void SetAddress(char* address) override;
    int MatchesField(const field_list& fields, unsigned n) const override;
    bool HoldsResources() const override;

private:
    char* ElementAddress(unsigned index) const;
    template <class Write>
    void WriteEveryElement(Write write);

    VarUfoPtr element_;
    unsigned count_;
};

// A GROUP, record or QUEUE buffer: one string as a whole, with fields that are reached by number. Its clone is a plain
// string view.
class MOR_CLASS GroupUfo final : public StringUfo {
public:
    // The descriptor must outlive the view.
    GroupUfo(void* address, const void* descriptor, char copy);

    using StringUfo::Select;
    void FromMem(vmem& stream) override;
    void Free() override;
    void Clear(char mode) override;
    // An element of the group's first dimension.
    Ufo* Select(unsigned n) const override;
    Ufo* Designate(unsigned n) const override;
    int Max() const override;
    int Cleared() const override;
    void OEMANSITRANS() override;
    void ANSIOEMTRANS() override;
    void Bind() override;
    unsigned Hash() const override;
    void SetAddress(char* address) override;
    int MatchesField(const field_list& fields, unsigned n) const override;
    unsigned CopyOut(void* buffer) const override;
    bool HoldsResources() const override;

private:
    GroupUfo(std::unique_ptr<ClassDesc> layout, void* address, char copy);
    void ConvertTexts(void (Ufo::*convert)());

    std::unique_ptr<ClassDesc> layout_;
    std::unique_ptr<FieldUfoCache> views_;
};
