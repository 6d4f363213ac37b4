// The views of texts in memory, and of the variables that hold a text or an OLE value by handle. With `copy`, a view
// works on a private copy of the variable.
#pragma once

#include <morvane/ufo.h>

#include <string_view>

struct tagVARIANT;

// A STRING, padded with blanks, and the base of the other text views.
class MOR_CLASS StringUfo : public VarUfo {
public:
    StringUfo(void* address, unsigned size, char copy);

    using Ufo::Distincts;
    void Assign(int value) { Ufo::Assign(value); }
    int MOR_CDECL Type() const override;
    void MOR_CDECL ToMem(vmem& stream) const override;
    void MOR_CDECL FromMem(vmem& stream) override;
    void MOR_CDECL Pop() override;
    void MOR_CDECL Push() const override;
    void MOR_CDECL DPop() override;
    void MOR_CDECL DPush() const override;
    double MOR_CDECL Real() const override;
    long MOR_CDECL Long() const override;
    void MOR_CDECL Clear(char mode) override;
    void MOR_CDECL Assign(long value) override;
    void MOR_CDECL Assign(double value) override;
    void MOR_CDECL Assign(const Ufo& source) override;
    VarUfo* MOR_CDECL AClone(char own) const override;
    Ufo* MOR_CDECL Select(unsigned n) const override;
    // Slices the bytes of storage as they lie, without copying them.
    Ufo* MOR_CDECL Select(unsigned first, unsigned last) const override;
    unsigned MOR_CDECL SliceLimit() const override { return size_; }
    unsigned MOR_CDECL Size() const override;
    int MOR_CDECL BaseType() const override;
    int MOR_CDECL Distincts(const Ufo& other) const override;
    int MOR_CDECL Distincts(long number) const override;
    int MOR_CDECL Null() const override;
    void MOR_CDECL OEMANSITRANS() override;
    void MOR_CDECL ANSIOEMTRANS() override;
    unsigned MOR_CDECL Hash() const override;
    int MOR_CDECL CompareFast(const Ufo& other) const override;

protected:
    // The text in storage of this view's type and size.
    virtual std::string_view MOR_CDECL TextAt(const char* storage) const;
    // FromMem, into storage of at least that many bytes.
    void ReadSerialised(vmem& stream, unsigned leastSize);

private:
    unsigned size_;

    friend struct UfoLayout;
};

// The text ends at its NUL, or after size - 1 bytes when there is none.
class MOR_CLASS CstringUfo final : public StringUfo {
public:
    CstringUfo(void* address, unsigned size, char copy);

    int MOR_CDECL Type() const override;
    void MOR_CDECL Pop() override;
    void MOR_CDECL Push() const override;
    void MOR_CDECL DPush() const override;
    double MOR_CDECL Real() const override;
    void MOR_CDECL Clear(char mode) override;
    VarUfo* MOR_CDECL AClone(char own) const override;
    unsigned MOR_CDECL Hash() const override;
    unsigned MOR_CDECL CopyOut(void* buffer) const override;

protected:
    std::string_view MOR_CDECL TextAt(const char* storage) const override;
};

// The text follows its length byte, which is believed up to size - 1.
class MOR_CLASS PstringUfo final : public StringUfo {
public:
    PstringUfo(void* address, unsigned size, char copy);

    int MOR_CDECL Type() const override;
    void MOR_CDECL Pop() override;
    void MOR_CDECL Clear(char mode) override;
    VarUfo* MOR_CDECL AClone(char own) const override;
    unsigned MOR_CDECL Hash() const override;
    unsigned MOR_CDECL CopyOut(void* buffer) const override;

protected:
    std::string_view MOR_CDECL TextAt(const char* storage) const override;
};

// The raw bytes of a reference or ANY variable.
class MOR_CLASS RefUfo final : public StringUfo {
public:
    RefUfo(void* address, unsigned size, char copy);

    int MOR_CDECL Type() const override;
    void MOR_CDECL Clear(char mode) override;
    VarUfo* MOR_CDECL AClone(char own) const override;
    int MOR_CDECL CompareFast(const Ufo& other) const override;
};

class MOR_CLASS AStringUfo final : public StringUfo {
public:
    AStringUfo(void* address, char copy);

    using StringUfo::Select;
    int MOR_CDECL Type() const override;
    void MOR_CDECL ToMem(vmem& stream) const override;
    void MOR_CDECL FromMem(vmem& stream) override;
    void MOR_CDECL Pop() override;
    void MOR_CDECL Push() const override;
    void MOR_CDECL Clear(char mode) override;
    VarUfo* MOR_CDECL AClone(char own) const override;
    // The slice views the interned text itself.
    Ufo* MOR_CDECL Select(unsigned first, unsigned last) const override;
    unsigned MOR_CDECL SliceLimit() const override;
    int MOR_CDECL Null() const override;
    void MOR_CDECL OEMANSITRANS() override;
    void MOR_CDECL ANSIOEMTRANS() override;
    unsigned MOR_CDECL Hash() const override;
    unsigned MOR_CDECL CopyOut(void* buffer) const override;

protected:
    std::string_view MOR_CDECL TextAt(const char* storage) const override;
};

class MOR_CLASS BStringUfo final : public StringUfo {
public:
    BStringUfo(void* address, char copy);
    ~BStringUfo();

    using StringUfo::Select;
    int MOR_CDECL Type() const override;
    void MOR_CDECL ToMem(vmem& stream) const override;
    void MOR_CDECL FromMem(vmem& stream) override;
    void MOR_CDECL Pop() override;
    void MOR_CDECL Push() const override;
    void MOR_CDECL Free() override;
    void MOR_CDECL Clear(char mode) override;
    VarUfo* MOR_CDECL AClone(char own) const override;
    Ufo* MOR_CDECL Select(unsigned first, unsigned last) const override;
    unsigned MOR_CDECL SliceLimit() const override { return 0; }
    int MOR_CDECL Null() const override;
    void MOR_CDECL OEMANSITRANS() override;
    void MOR_CDECL ANSIOEMTRANS() override;
    unsigned MOR_CDECL Hash() const override;
    int MOR_CDECL CompareFast(const Ufo& other) const override;
    // The characters as UTF-16, which may be many more bytes than Size().
    unsigned MOR_CDECL CopyOut(void* buffer) const override;
    bool MOR_CDECL HoldsResources() const override;
};

class MOR_CLASS VariantUfo final : public VarUfo {
public:
    VariantUfo(void* address, char copy);
    ~VariantUfo();

    using Ufo::Assign;
    using Ufo::Distincts;
    int MOR_CDECL Type() const override;
    void MOR_CDECL ToMem(vmem& stream) const override;
    void MOR_CDECL FromMem(vmem& stream) override;
    void MOR_CDECL Pop() override;
    void MOR_CDECL Push() const override;
    void MOR_CDECL DPop() override;
    void MOR_CDECL DPush() const override;
    double MOR_CDECL Real() const override;
    long MOR_CDECL Long() const override;
    void MOR_CDECL Free() override;
    // Zeroes the storage without reading it, so it also serves for a variable that was never initialised.
    void MOR_CDECL Clear(char mode) override;
    void MOR_CDECL Assign(long value) override;
    void MOR_CDECL Assign(double value) override;
    void MOR_CDECL Assign(const Ufo& source) override;
    VarUfo* MOR_CDECL AClone(char own) const override;
    unsigned MOR_CDECL Size() const override;
    int MOR_CDECL BaseType() const override;
    int MOR_CDECL Distincts(const Ufo& other) const override;
    // 1 only when the text form is empty: the number 0 is not null.
    int MOR_CDECL Null() const override;
    unsigned MOR_CDECL Hash() const override;
    // The serialised image, which may be many more bytes than Size().
    unsigned MOR_CDECL CopyOut(void* buffer) const override;
    bool MOR_CDECL HoldsResources() const override;

private:
    // Releases the old value and takes over the new one.
    void Replace(const tagVARIANT& value);
};
