// The object behind every value whose type compiled code does not fix: ANY variables, untyped parameters, fields
// reached by number, USE variables. The concrete classes are in ufo_values.h and ufo_views.h, the built-ins in any.h.
#pragma once

#include <morvane/api.h>
#include <morvane/type_codes.h>

#include <memory>
#include <utility>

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
//
// Compiled code calls the virtual operations by their place in the table, cdecl with the object first: the order of
// the declarations below is that table, so nothing may be added, removed or moved among them, and there is no virtual
// destructor. A derived class adds operations only after those of its base. A pointer to one of these operations
// must be declared MOR_CDECL as well: the compiler accepts one without it and then calls the operation wrongly.
class MOR_CLASS Ufo {
public:
    Ufo(const Ufo&) = delete;
    Ufo& operator=(const Ufo&) = delete;

    virtual int MOR_CDECL Type() const = 0;
    virtual void MOR_CDECL ToMem(vmem& stream) const = 0;
    // A view reads into a private copy, never into the variable that it was made over.
    virtual void MOR_CDECL FromMem(vmem& stream) = 0;
    virtual void MOR_CDECL OldFromMem(vmem& stream);
    // Pop and Push work on the value stack, DPop and DPush on the decimal stack.
    virtual void MOR_CDECL Pop();
    virtual void MOR_CDECL Push() const;
    virtual void MOR_CDECL DPop();
    virtual void MOR_CDECL DPush() const;
    virtual double MOR_CDECL Real() const;
    virtual long MOR_CDECL Long() const;
    // Releases everything that the object owns, since discarding it runs no destructor. May be called again.
    virtual void MOR_CDECL Free() = 0;
    // Mode 0 gives blanks or zero, a negative mode the lowest value, a positive one the highest.
    virtual void MOR_CDECL Clear(char mode) = 0;
    // Null for a value without storage in memory.
    virtual char* MOR_CDECL Address() const = 0;
    virtual void MOR_CDECL Assign(long value) = 0;
    virtual void MOR_CDECL Assign(double value) = 0;
    virtual void MOR_CDECL Assign(const Ufo& source) = 0;
    virtual Ufo* MOR_CDECL AClone(char own) const;
    // Characters, elements and fields count from 1.
    virtual Ufo* MOR_CDECL Select(unsigned n) const;
    virtual Ufo* MOR_CDECL Select(unsigned first, unsigned last) const;
    virtual Ufo* MOR_CDECL Designate(unsigned n) const;
    // The number of elements; 0 for anything but an array.
    virtual int MOR_CDECL Max() const;
    virtual unsigned MOR_CDECL Size() const = 0;
    // The kind in which the value is computed: Long, Real, Decimal, String or Picture.
    virtual int MOR_CDECL BaseType() const = 0;
    // The comparisons answer below, at or above 0 as this value is less, equal or greater. DistinctU ignores case.
    virtual int MOR_CDECL DistinctU(const Ufo& other) const;
    virtual int MOR_CDECL Distincts(const Ufo& other) const;
    virtual int MOR_CDECL Distincts(long number) const;
    virtual int MOR_CDECL Cleared() const;
    // 1 for a blank text or a zero number.
    virtual int MOR_CDECL Null() const;
    virtual void MOR_CDECL OEMANSITRANS();
    virtual void MOR_CDECL ANSIOEMTRANS();
    // Makes the value's fields known to EVALUATE by name.
    virtual void MOR_CDECL Bind();
    virtual void MOR_CDECL Add(const Ufo& other);
    virtual void MOR_CDECL Divide(const Ufo& other);
    virtual unsigned MOR_CDECL Hash() const;

    void Assign(int value) { Assign(long{value}); }
    int Distincts(int number) const { return Distincts(long{number}); }
    // Numbers that differ by a rounding error are equal.
    int Distincts(double number) const;
    Ufo* Clone(char mode) const;
    // The kind in which this value and another are compared or computed: String, Long, Real or Decimal.
    uint8_t CommonKind(const Ufo& other) const;
    // The base type, except that a held BSTRING or VARIANT counts as what it contains.
    int ComparisonType() const;
    static void TypingError(int code);

protected:
    Ufo() = default;
    // Not virtual, and so out of reach of a plain delete: a UfoPtr discards a Ufo.
    ~Ufo() = default;

    int CompareAsText(const Ufo& other) const;
    int CompareAsDecimal(const Ufo& other) const;
    bool IsBlankText() const;
    // Reads the byte that starts a serialised value and raises the typing error unless it is Type().
    void CheckSerialisedType(vmem& stream) const;
};

// A typed view of a variable in memory, or of a private copy of one.
class MOR_CLASS VarUfo : public Ufo {
public:
    void MOR_CDECL ToMem(vmem& stream) const override;
    void MOR_CDECL FromMem(vmem& stream) override;
    void MOR_CDECL Free() override;
    char* MOR_CDECL Address() const final { return address_; }
    VarUfo* MOR_CDECL AClone(char own) const override = 0;

    // Points the view at other storage of the same size.
    virtual void MOR_CDECL SetAddress(char* address);
    // 1 when field n is declared as this view would be.
    virtual int MOR_CDECL MatchesField(const field_list& fields, unsigned n) const;
    // The order of sort keys: as Distincts, but quick and exact for two views of one type and size.
    virtual int MOR_CDECL CompareFast(const Ufo& other) const;
    // Copies the bytes that make up the value and answers their number.
    virtual unsigned MOR_CDECL CopyOut(void* buffer) const;
    // True when the storage owns a BSTR or a VARIANT, so that its bytes must not be copied as they are.
    virtual bool MOR_CDECL HoldsResources() const;
    // The last position that a slice may include; 0 for a view that cannot be sliced.
    virtual unsigned MOR_CDECL SliceLimit() const;

    bool OwnsStorage() const { return (flags_ & kOwnsStorage) != 0; }

protected:
    VarUfo(void* source, unsigned size, char copy);
    // Factories answer a VarUfo*, and a plain delete through it would skip the Free of the class behind it.
    ~VarUfo();

    // Views the source itself, or a private copy of it; the copy of a null source is zero-filled.
    void Init(char* source, unsigned size, char copy);
    // Leaves the present storage for a zero-filled private block.
    void TakePrivateStorage(unsigned size);
    char* PrivateStorage() const { return OwnsStorage() ? address_ : nullptr; }

private:
    // Values of flags_.
    static constexpr uint8_t kOwnsStorage = 1; // address_ is a private block of this view's

    void ReleaseStorage();

    char* address_ = nullptr;
    uint8_t flags_ = 0;
    // Compiled code places the fields of a derived view after the whole of these, padding included.
    uint8_t padding_[3] = {};

    friend struct UfoLayout;
};

// Discards a Ufo as compiled code does: Free, then the library's plain delete of the object's storage.
struct MOR_CLASS UfoDeleter {
    void operator()(Ufo* value) const;
};

using UfoPtr = std::unique_ptr<Ufo, UfoDeleter>;
using VarUfoPtr = std::unique_ptr<VarUfo, UfoDeleter>;

// A new Ufo of one class, already in its holder.
template <class Kind, class... Arguments>
std::unique_ptr<Kind, UfoDeleter> NewUfo(Arguments&&... arguments)
{
    return std::unique_ptr<Kind, UfoDeleter>{new Kind(std::forward<Arguments>(arguments)...)};
}
