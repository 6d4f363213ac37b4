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
    int Type() const override;
    void ToMem(vmem& stream) const override;
    void FromMem(vmem& stream) override;
    void Pop() override;
    void Push() const override;
    void DPop() override;
    void DPush() const override;
    double Real() const override;
    long Long() const override;
    void Clear(char mode) override;
    void Assign(long value) override;
    void Assign(double value) override;
    void Assign(const Ufo& source) override;
    VarUfo* AClone(char own) const override;
    Ufo* Select(unsigned n) const override;
    // Slices the bytes of storage as they lie, without copying them.
    Ufo* Select(unsigned first, unsigned last) const override;
    unsigned SliceLimit() const override { return size_; }
    unsigned Size() const override;
    int BaseType() const override;
    int Distincts(const Ufo& other) const override;
    int Distincts(long number) const override;
    int Null() const override;
    void OEMANSITRANS() override;
    void ANSIOEMTRANS() override;
    unsigned Hash() const override;
    int CompareFast(const Ufo& other) const override;

protected:
    // The text in storage of this view's type and size.
    virtual std::string_view TextAt(const char* storage) const;
    // FromMem, into storage of at least that many bytes.
    void ReadSerialised(vmem& stream, unsigned leastSize);

private:
    unsigned size_;
};

// The text ends at its NUL, or after size - 1 bytes when there is none.
class MOR_CLASS CstringUfo final : public StringUfo {
public:
    CstringUfo(void* address, unsigned size, char copy);

    int Type() const override;
    void Pop() override;
    void Push() const override;
    void DPush() const override;
    double Real() const override;
    void Clear(char mode) override;
    VarUfo* AClone(char own) const override;
    unsigned Hash() const override;
    unsigned CopyOut(void* buffer) const override;

protected:
    std::string_view TextAt(const char* storage) const override;
};

// The text follows its length byte, which is believed up to size - 1.
class MOR_CLASS PstringUfo final : public StringUfo {
public:
    PstringUfo(void* address, unsigned size, char copy);

    int Type() const override;
    void Pop() override;
    void Clear(char mode) override;
    VarUfo* AClone(char own) const override;
    unsigned Hash() const override;
    unsigned CopyOut(void* buffer) const override;

protected:
    std::string_view TextAt(const char* storage) const override;
};

// The raw bytes of a reference or ANY variable.
class MOR_CLASS RefUfo final : public StringUfo {
public:
    RefUfo(void* address, unsigned size, char copy);

    int Type() const override;
    void Clear(char mode) override;
    VarUfo* AClone(char own) const override;
    int CompareFast(const Ufo& other) const override;
};

class MOR_CLASS AStringUfo final : public StringUfo {
public:
    AStringUfo(void* address, char copy);

    using StringUfo::Select;
    int Type() const override;
    void ToMem(vmem& stream) const override;
    void FromMem(vmem& stream) override;
    void Pop() override;
    void Push() const override;
    void Clear(char mode) override;
    VarUfo* AClone(char own) const override;
    // The slice views the interned text itself.
    Ufo* Select(unsigned first, unsigned last) const override;
    unsigned SliceLimit() const override;
    int Null() const override;
    void OEMANSITRANS() override;
    void ANSIOEMTRANS() override;
    unsigned Hash() const override;
    unsigned CopyOut(void* buffer) const override;

protected:
    std::string_view TextAt(const char* storage) const override;
};

class MOR_CLASS BStringUfo final : public StringUfo {
public:
    BStringUfo(void* address, char copy);
    ~BStringUfo() override;

    using StringUfo::Select;
    int Type() const override;
    void ToMem(vmem& stream) const override;
    void FromMem(vmem& stream) override;
    void Pop() override;
    void Push() const override;
    void Free() override;
    void Clear(char mode) override;
    VarUfo* AClone(char own) const override;
    Ufo* Select(unsigned first, unsigned last) const override;
    unsigned SliceLimit() const override { return 0; }
    int Null() const override;
    void OEMANSITRANS() override;
    void ANSIOEMTRANS() override;
    unsigned Hash() const override;
    int CompareFast(const Ufo& other) const override;
    // The characters as UTF-16, which may be many more bytes than Size().
    unsigned CopyOut(void* buffer) const override;
    bool HoldsResources() const override;
};

class MOR_CLASS VariantUfo final : public VarUfo {
public:
    VariantUfo(void* address, char copy);
    ~VariantUfo() override;

    using Ufo::Assign;
    using Ufo::Distincts;
    int Type() const override;
    void ToMem(vmem& stream) const override;
    void FromMem(vmem& stream) override;
    void Pop() override;
    void Push() const override;
    void DPop() override;
    void DPush() const override;
    double Real() const override;
    long Long() const override;
    void Free() override;
    // Zeroes the storage without reading it, so it also serves for a variable that was never initialised.
    void Clear(char mode) override;
    void Assign(long value) override;
    void Assign(double value) override;
    void Assign(const Ufo& source) override;
    VarUfo* AClone(char own) const override;
    unsigned Size() const override;
    int BaseType() const override;
    int Distincts(const Ufo& other) const override;
    // 1 only when the text form is empty: the number 0 is not null.
    int Null() const override;
    unsigned Hash() const override;
    // The serialised image, which may be many more bytes than Size().
    unsigned CopyOut(void* buffer) const override;
    bool HoldsResources() const override;

private:
    // Releases the old value and takes over the new one.
    void Replace(const tagVARIANT& value);
};
