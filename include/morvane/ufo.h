// The object behind every value whose type compiled code does not fix: ANY variables, untyped parameters, fields
// reached by number, USE variables. The concrete classes are in ufo_values.h and ufo_views.h, the built-ins in any.h.
#pragma once

#include <morvane/api.h>
#include <morvane/type_codes.h>

#include <memory>

class field_list;
class vmem;

// The run-time errors, all with the text "Parameter typing error", that misuse of a value raises.
enum UfoError : int {
    UfoNoSuchField = 6,
    UfoCannotBind = 7,
    UfoCannotSlice = 8,
    UfoWrongPictureClass = 9,
    UfoCannotConvert = 10,
    UfoSerialisedTypeDiffers = 11,
    UfoReadOnly = 12,
};

// The modes of Ufo::Clone.
enum UfoCloneMode : char {
    CloneView = 0,     // The same class over the same storage.
    CloneSnapshot = 1, // A ValueUfo that holds the present value.
    CloneCopy = 2,     // The same class over a private copy of the storage.
};

// Every Ufo that an operation answers is new and belongs to the caller; hold it in a UfoPtr. When the user continues
// after a typing error, the operation answers 0 or no Ufo.
class MOR_CLASS Ufo {
public:
    Ufo(const Ufo&) = delete;
    Ufo& operator=(const Ufo&) = delete;

    virtual int Type() const = 0;
    virtual void ToMem(vmem& stream) const = 0;
    // A view reads into a private copy, never into the variable that it was made over.
    virtual void FromMem(vmem& stream) = 0;
    virtual void OldFromMem(vmem& stream);
    // Pop and Push work on the value stack, DPop and DPush on the decimal stack.
    virtual void Pop();
    virtual void Push() const;
    virtual void DPop();
    virtual void DPush() const;
    virtual double Real() const;
    virtual long Long() const;
    // Releases what the object owns, for a holder that will not run the destructor. May be called again.
    virtual void Free() = 0;
    // Mode 0 gives blanks or zero, a negative mode the lowest value, a positive one the highest.
    virtual void Clear(char mode) = 0;
    // Null for a value without storage in memory.
    virtual char* Address() const = 0;
    virtual void Assign(long value) = 0;
    virtual void Assign(double value) = 0;
    virtual void Assign(const Ufo& source) = 0;
    virtual Ufo* AClone(char own) const;
    // Characters, elements and fields count from 1.
    virtual Ufo* Select(unsigned n) const;
    virtual Ufo* Select(unsigned first, unsigned last) const;
    virtual Ufo* Designate(unsigned n) const;
    // The number of elements; 0 for anything but an array.
    virtual int Max() const;
    virtual unsigned Size() const = 0;
    // The kind in which the value is computed: Long, Real, Decimal, String or Picture.
    virtual int BaseType() const = 0;
    // The comparisons answer below, at or above 0 as this value is less, equal or greater. DistinctU ignores case.
    virtual int DistinctU(const Ufo& other) const;
    virtual int Distincts(const Ufo& other) const;
    virtual int Distincts(long number) const;
    virtual int Cleared() const;
    // 1 for a blank text or a zero number.
    virtual int Null() const;
    virtual void OEMANSITRANS();
    virtual void ANSIOEMTRANS();
    // Makes the value's fields known to EVALUATE by name.
    virtual void Bind();
    virtual void Add(const Ufo& other);
    virtual void Divide(const Ufo& other);
    virtual unsigned Hash() const;

    // The base type, except that a held BSTRING or VARIANT counts as what it contains.
    virtual int ComparisonType() const;
    // The last position that a slice may include; 0 for a value that cannot be sliced.
    virtual unsigned SliceLimit() const { return 0; }
    virtual ~Ufo();

    void Assign(int value) { Assign(long{value}); }
    int Distincts(int number) const { return Distincts(long{number}); }
    // Numbers that differ by a rounding error are equal.
    int Distincts(double number) const;
    Ufo* Clone(char mode) const;
    // The kind in which this value and another are compared or computed: String, Long, Real or Decimal.
    uint8_t CommonKind(const Ufo& other) const;
    static void TypingError(int code);

protected:
    Ufo() = default;

    int CompareAsText(const Ufo& other) const;
    int CompareAsDecimal(const Ufo& other) const;
    bool IsBlankText() const;
    // Reads the byte that starts a serialised value and raises the typing error unless it is Type().
    void CheckSerialisedType(vmem& stream) const;
};

// A typed view of a variable in memory, or of a private copy of one.
class MOR_CLASS VarUfo : public Ufo {
public:
    void ToMem(vmem& stream) const override;
    void FromMem(vmem& stream) override;
    void Free() override;
    char* Address() const final { return address_; }
    VarUfo* AClone(char own) const override = 0;

    // Points the view at other storage of the same size.
    virtual void SetAddress(char* address);
    // 1 when field n is declared as this view would be.
    virtual int MatchesField(const field_list& fields, unsigned n) const;
    // The order of sort keys: as Distincts, but quick and exact for two views of one type and size.
    virtual int CompareFast(const Ufo& other) const;
    // Copies the bytes that make up the value and answers their number.
    virtual unsigned CopyOut(void* buffer) const;
    // True when the storage owns a BSTR or a VARIANT, so that its bytes must not be copied as they are.
    virtual bool HoldsResources() const;

    bool OwnsStorage() const { return privateCopy_ != nullptr; }

protected:
    VarUfo(void* source, unsigned size, char copy);

    // Views the source itself, or a private copy of it; the copy of a null source is zero-filled.
    void Init(char* source, unsigned size, char copy);
    // Leaves the present storage for a zero-filled private block.
    void TakePrivateStorage(unsigned size);
    char* PrivateStorage() const { return privateCopy_.get(); }

private:
    char* address_ = nullptr;
    std::unique_ptr<char[]> privateCopy_;
};

using UfoPtr = std::unique_ptr<Ufo>;
using VarUfoPtr = std::unique_ptr<VarUfo>;
