// The convention by which objects are handed to compiled programs and companion DLLs, and the two simplest of them.
// A new object has one use, its creator's. Get operations answer an object with a use for the caller, Query
// operations without. The factories answer null when there is no memory.
#pragma once

#include <morvane/api.h>
#include <morvane/dynstr.h>

#include <windows.h>

#include <atomic>
#include <memory>

class IInterface {
public:
    // Adds a use and answers the new count.
    virtual unsigned MOR_CDECL Link() = 0;
    // Drops a use and answers the count left; at 0 the object is gone.
    virtual unsigned MOR_CDECL Release() = 0;
    virtual unsigned MOR_CDECL GetUsage() const = 0;

protected:
    ~IInterface() = default;
};

struct ReleaseInterface {
    void operator()(IInterface* object) const { object->Release(); }
};

// Holds one use.
template <class Interface>
using InterfacePtr = std::unique_ptr<Interface, ReleaseInterface>;

// The object, which may be null, with one more use.
template <class Interface>
Interface* Linked(Interface* object)
{
    if (object)
        object->Link();
    return object;
}

// The usage count of an interface object. Any thread may change it; the object's contents are not guarded by it.
// Program code derives from this class and embeds it, so its fields and its first three slots keep their places:
// the destructor, BeforeDispose and the deleting destructor. A class derived from it adds its own operations from
// the fourth slot on, so the C++ destructor is not virtual here: ThreadedObject adds one, after those slots.
class MOR_CLASS ThreadedCInterface {
protected:
    // Ends the whole object's life without freeing its memory.
    virtual void MOR_CDECL DestroyInPlace();
    // Runs before the destructor when the last use goes.
    virtual void MOR_CDECL BeforeDispose();
    virtual void MOR_CDECL DeleteThis();

public:
    ThreadedCInterface();
    ThreadedCInterface(const ThreadedCInterface&) = delete;
    ThreadedCInterface& operator=(const ThreadedCInterface&) = delete;

    unsigned AddUse();
    // The last use deletes the object.
    unsigned DropUse();
    // The uses beyond the first.
    unsigned GetCount() const;

protected:
    // A derived class that does not add a virtual destructor ends its life through the first and third slots.
    ~ThreadedCInterface();

private:
    friend struct InterfaceLayout;

    std::atomic<unsigned> count_ = 0;
    // Owned by the object for code built to this layout; the library's own objects guard themselves otherwise.
    CRITICAL_SECTION lock_;
};

// A ThreadedCInterface whose first and third slots run the C++ destructor of the class behind it, which follows them.
class MOR_CLASS ThreadedObject : public ThreadedCInterface {
public:
    ThreadedObject() = default;
    virtual ~ThreadedObject();

protected:
    void MOR_CDECL DestroyInPlace() override;
    void MOR_CDECL DeleteThis() override;
};

// Answers the first three operations of an interface from a ThreadedCInterface, or from a class derived from it.
template <class Interface, class Base = ThreadedObject>
class Counted : public Interface, public Base {
public:
    using Base::Base;

    unsigned MOR_CDECL Link() override { return Base::AddUse(); }
    unsigned MOR_CDECL Release() override { return Base::DropUse(); }
    unsigned MOR_CDECL GetUsage() const override { return Base::GetCount() + 1; }
};

// A text. Positions are 1-based and are kept within it. The texts answered stay valid until the object changes.
class IStringVal : public IInterface {
public:
    virtual const char* MOR_CDECL GetValue() const = 0;
    virtual const char* MOR_CDECL GetValue1(unsigned from) const = 0;
    // Up to but not including `to`; null when that is below `from`.
    virtual const char* MOR_CDECL GetValue2(unsigned from, unsigned to) = 0;
    virtual void MOR_CDECL SetValue(const char* text) = 0;
    virtual void MOR_CDECL SetValueI(const IStringVal* other) = 0;
    // These two pop their text from the value stack.
    virtual void MOR_CDECL SetMorValue() = 0;
    virtual void MOR_CDECL AppendMorValue() = 0;
    virtual void MOR_CDECL AppendValueS(const char* text) = 0;
    virtual void MOR_CDECL AppendValueUL(unsigned long value) = 0;
    virtual void MOR_CDECL AppendValueL(long value) = 0;
    virtual void MOR_CDECL AppendValueC(char character) = 0;
    virtual void MOR_CDECL AppendValueI(const IStringVal* other) = 0;
    virtual void MOR_CDECL AppendValue(const char* bytes, unsigned count) = 0;
    virtual void MOR_CDECL ClearValue() = 0;
    virtual unsigned MOR_CDECL Length() const = 0;
    // Upper-cases the text in place.
    virtual const char* MOR_CDECL Upper() = 0;
    // These compare by the language's collation; nothing equals null.
    virtual int MOR_CDECL Equals(const char* text) const = 0;
    virtual int MOR_CDECL EqualsNoCase(const char* text) const = 0;
    virtual int MOR_CDECL EqualsI(const IStringVal* other) const = 0;
    virtual int MOR_CDECL EqualsNoCaseI(const IStringVal* other) const = 0;
    // As AppendMorValue.
    virtual void MOR_CDECL PopString() = 0;
    // Pushes a copy of the text.
    virtual void MOR_CDECL PushString() const = 0;

protected:
    ~IStringVal() = default;
};

class MOR_CLASS CStringVal : public Counted<IStringVal> {
public:
    CStringVal();
    explicit CStringVal(const char* text);

    const char* MOR_CDECL GetValue() const override;
    const char* MOR_CDECL GetValue1(unsigned from) const override;
    const char* MOR_CDECL GetValue2(unsigned from, unsigned to) override;
    void MOR_CDECL SetValue(const char* text) override;
    void MOR_CDECL SetValueI(const IStringVal* other) override;
    void MOR_CDECL SetMorValue() override;
    void MOR_CDECL AppendMorValue() override;
    void MOR_CDECL AppendValueS(const char* text) override;
    void MOR_CDECL AppendValueUL(unsigned long value) override;
    void MOR_CDECL AppendValueL(long value) override;
    void MOR_CDECL AppendValueC(char character) override;
    void MOR_CDECL AppendValueI(const IStringVal* other) override;
    void MOR_CDECL AppendValue(const char* bytes, unsigned count) override;
    void MOR_CDECL ClearValue() override;
    unsigned MOR_CDECL Length() const override;
    const char* MOR_CDECL Upper() override;
    int MOR_CDECL Equals(const char* text) const override;
    int MOR_CDECL EqualsNoCase(const char* text) const override;
    int MOR_CDECL EqualsI(const IStringVal* other) const override;
    int MOR_CDECL EqualsNoCaseI(const IStringVal* other) const override;
    void MOR_CDECL PopString() override;
    void MOR_CDECL PushString() const override;

private:
    unsigned OffsetOf(unsigned position) const;

    DynStr value_;
    DynStr slice_;
};

// A block of bytes.
class IData : public IInterface {
public:
    // Copies as many of the bytes as there are, and answers how many.
    virtual unsigned MOR_CDECL Read(unsigned count, void* destination, unsigned offset) const = 0;
    // Null when empty.
    virtual void* MOR_CDECL Data() = 0;
    virtual unsigned MOR_CDECL Size() const = 0;
    // Without memory the block stays as it was.
    virtual void MOR_CDECL Append(unsigned count, const void* source) = 0;
    virtual void MOR_CDECL Clear() = 0;

protected:
    ~IData() = default;
};

MOR_API IStringVal* MakeEmptyStringVal();
MOR_API IStringVal* MakeStringVal(const char* text);
MOR_API IData* MakeEmptyData();
MOR_API IData* MakeData(const void* source, unsigned size);

// The operations by name, for callers that link to them instead of going through the table of slots.
MOR_API unsigned ThreadedCInterface$Link(IInterface* object);
MOR_API unsigned ThreadedCInterface$Release(IInterface* object);
MOR_API unsigned ThreadedCInterface$GetUsage(const IInterface* object);
MOR_API const char* CStringVal$GetValue(const IStringVal* string);
MOR_API const char* CStringVal$GetValue1(const IStringVal* string, unsigned from);
MOR_API const char* CStringVal$GetValue2(IStringVal* string, unsigned from, unsigned to);
MOR_API void CStringVal$SetValue(IStringVal* string, const char* text);
MOR_API void CStringVal$SetValueI(IStringVal* string, const IStringVal* other);
MOR_API void CStringVal$SetMorValue(IStringVal* string);
MOR_API void CStringVal$AppendMorValue(IStringVal* string);
MOR_API void CStringVal$AppendValueS(IStringVal* string, const char* text);
MOR_API void CStringVal$AppendValueUL(IStringVal* string, unsigned long value);
MOR_API void CStringVal$AppendValueL(IStringVal* string, long value);
MOR_API void CStringVal$AppendValueC(IStringVal* string, char character);
MOR_API void CStringVal$AppendValueI(IStringVal* string, const IStringVal* other);
MOR_API void CStringVal$AppendValue(IStringVal* string, const char* bytes, unsigned count);
MOR_API void CStringVal$ClearValue(IStringVal* string);
MOR_API unsigned CStringVal$Length(const IStringVal* string);
MOR_API const char* CStringVal$Upper(IStringVal* string);
MOR_API int CStringVal$Equals(const IStringVal* string, const char* text);
MOR_API int CStringVal$EqualsNoCase(const IStringVal* string, const char* text);
MOR_API int CStringVal$EqualsI(const IStringVal* string, const IStringVal* other);
MOR_API int CStringVal$EqualsNoCaseI(const IStringVal* string, const IStringVal* other);
MOR_API void CStringVal$PopString(IStringVal* string);
MOR_API void CStringVal$PushString(const IStringVal* string);
