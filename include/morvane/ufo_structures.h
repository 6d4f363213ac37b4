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
    int MOR_CDECL Type() const override;
    void MOR_CDECL Free() override;
    void MOR_CDECL Clear(char mode) override;
    void MOR_CDECL Assign(long value) override;
    void MOR_CDECL Assign(double value) override;
    // Another array is assigned element by element, as far as the shorter goes.
    void MOR_CDECL Assign(const Ufo& source) override;
    VarUfo* MOR_CDECL AClone(char own) const override;
    // Out of range: typing error 8, and then the first element.
    Ufo* MOR_CDECL Select(unsigned n) const override;
    Ufo* MOR_CDECL Designate(unsigned n) const override;
    int MOR_CDECL Max() const override;
    unsigned MOR_CDECL Size() const override;
    int MOR_CDECL BaseType() const override;
    int MOR_CDECL Cleared() const override;
    void MOR_CDECL SetAddress(char* address) override;
    int MOR_CDECL MatchesField(const field_list& fields, unsigned n) const override;
    bool MOR_CDECL HoldsResources() const override;

private:
    char* ElementAddress(unsigned index) const;
    template <class Write>
    void WriteEveryElement(Write write);
    // Calls one or the other on every BSTR or VARIANT in the storage; nothing for other elements.
    template <class OnText, class OnVariant>
    void ForEachHandle(OnText onText, OnVariant onVariant);

    VarUfoPtr element_;
    unsigned count_;

    friend struct UfoLayout;
};

// A GROUP, record or QUEUE buffer: one string as a whole, with fields that are reached by number. Its clone is a plain
// string view.
class MOR_CLASS GroupUfo final : public StringUfo {
public:
    // The descriptor must outlive the view.
    GroupUfo(void* address, const void* descriptor, char copy);

    using StringUfo::Select;
    void MOR_CDECL FromMem(vmem& stream) override;
    void MOR_CDECL Free() override;
    void MOR_CDECL Clear(char mode) override;
    // An element of the group's first dimension.
    Ufo* MOR_CDECL Select(unsigned n) const override;
    Ufo* MOR_CDECL Designate(unsigned n) const override;
    int MOR_CDECL Max() const override;
    int MOR_CDECL Cleared() const override;
    void MOR_CDECL OEMANSITRANS() override;
    void MOR_CDECL ANSIOEMTRANS() override;
    void MOR_CDECL Bind() override;
    unsigned MOR_CDECL Hash() const override;
    void MOR_CDECL SetAddress(char* address) override;
    int MOR_CDECL MatchesField(const field_list& fields, unsigned n) const override;
    unsigned MOR_CDECL CopyOut(void* buffer) const override;
    bool MOR_CDECL HoldsResources() const override;

private:
    GroupUfo(std::unique_ptr<ClassDesc> layout, void* address, char copy);
    void ConvertTexts(void (MOR_CDECL Ufo::*convert)());

    std::unique_ptr<ClassDesc> layout_;
    std::unique_ptr<FieldUfoCache> views_;

    friend struct UfoLayout;
};
