// Interned texts in a chained table, and a dictionary of named groups of named values built on them.
#pragma once

#include <morvane/chained_hash_table.h>

// An atom that shares its creator's text and lives as long as its table.
class MOR_CLASS WxStaticAtom : public StringHashElement {
public:
    explicit WxStaticAtom(const char* text);

    // The object when it is a static or a dynamic atom, else null.
    static WxStaticAtom* __cast(const IIAm* object);

    using StringHashElement::Compare;
    unsigned long MOR_CDECL Size() const override;
    ClassToken MOR_CDECL Guard() const override;
    int MOR_CDECL Compare(const ISortable& other) const override;
    long MOR_CDECL HLink() override;
    long MOR_CDECL HRelease() override;
    IHashElement* MOR_CDECL CopyTo(void* where) const override;
    ClassToken MOR_CDECL __cid() const override;
    const char* MOR_CDECL Key() const override;

protected:
    const char* text_;
};

// An atom whose stored copy has its own text and counts its uses.
class MOR_CLASS WxDynamicAtom : public WxStaticAtom {
public:
    using WxStaticAtom::WxStaticAtom;

    unsigned long MOR_CDECL Size() const override;
    long MOR_CDECL HLink() override;
    long MOR_CDECL HRelease() override;
    IHashElement* MOR_CDECL CopyTo(void* where) const override;
};

class MOR_CLASS WxAtomTable : public StringHashTable {
public:
    explicit WxAtomTable(unsigned buckets = 0, ISynchro* lock = nullptr);

    using StringHashTable::HAdd;
    // The atom of the name; null for a null name. The first addition decides whether it is static, in which case
    // the name must outlive the table.
    virtual WxStaticAtom* MOR_CDECL HAdd(const char* name, unsigned char isStatic);
};

// A name within a group. Its value, once it is not 0, is never replaced.
class MOR_CLASS WxNamedValue : public WxStaticAtom {
public:
    WxNamedValue(long group, const char* name, bool ignoreCase);

    using WxStaticAtom::Compare;
    unsigned long MOR_CDECL Size() const override;
    ClassToken MOR_CDECL Guard() const override;
    int MOR_CDECL Compare(const ISortable& other) const override;
    unsigned long MOR_CDECL HashValue() const override;
    IHashElement* MOR_CDECL CopyTo(void* where) const override;
    void MOR_CDECL Associate(long value) override;

    long Group() const { return group_; }

private:
    long group_;
    bool ignoreCase_;
};

// The names of the groups form group 0, and their values are the group numbers 1, 2, 3 ...
class MOR_CLASS WxNamedValues : public WxAtomTable {
public:
    explicit WxNamedValues(unsigned char caseSensitive, unsigned buckets = 0, ISynchro* lock = nullptr);

    // The element at that address when it is a named value, else null.
    static WxNamedValue* __cast(long element);

    // All answer null for a null name.
    WxNamedValue* Add(long group, const char* name, long value);
    WxNamedValue* Find(long group, const char* name) const;

    using WxAtomTable::HAdd;
    using WxAtomTable::HFind;
    // Adds the group too. With a null group the name becomes a group itself.
    WxNamedValue* HAdd(const char* group, const char* name, long value);
    // A null or empty group searches the names of the groups.
    WxNamedValue* HFind(const char* group, const char* name) const;

private:
    volatile LONG lastGroup_ = 0;
    bool ignoreCase_;
};
