#include <morvane/interface_table.h>

#include "core/interfaces/object_support.h"
#include "core/stack/stack_text.h"

#include <morvane/hash_table.h>
#include <morvane/interface_array.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kFirstByteThenText = -1;

struct Entry;

// The contents, which the table and its iterators share.
class Storage final : public Counted<IInterface>, public HashTable {
public:
    using HashTable::HashTable;
    ~Storage() override { DropStorage(); }

    Entry* Find(const void* key) const;
    Entry* After(const Entry* entry) const;

    CriticalSection section;
    // Where the iterators keep their current entries.
    std::vector<Entry**> cursors;

private:
    HashElement* MOR_CDECL NewHashElement() const override;
};

struct Entry final : HashElement {
    explicit Entry(const Storage& storage) : storage(storage) {}

    ~Entry() override
    {
        for (Entry** cursor : storage.cursors) {
            if (*cursor == this)
                *cursor = nullptr;
        }
    }

    const Storage& storage;
    InterfacePtr<IInterface> value;
};

Entry* Storage::Find(const void* key) const
{
    return static_cast<Entry*>(HFind(key));
}

Entry* Storage::After(const Entry* entry) const
{
    return static_cast<Entry*>(HNext(entry));
}

HashElement* MOR_CDECL Storage::NewHashElement() const
{
    return new (std::nothrow) Entry(*this);
}

IInterface* ValueOf(const Entry* entry)
{
    return entry ? entry->value.get() : nullptr;
}

class Iterator final : public Counted<IHashIterator> {
public:
    explicit Iterator(Storage& storage) : storage_(Linked(&storage))
    {
        const auto hold = Holding(storage_->section);
        storage_->cursors.push_back(&current_);
    }

    ~Iterator() override
    {
        const auto hold = Holding(storage_->section);
        std::erase(storage_->cursors, &current_);
    }

    int MOR_CDECL First() override
    {
        const auto hold = Holding(storage_->section);
        current_ = storage_->After(nullptr);
        return IsValid();
    }

    int MOR_CDECL Next() override
    {
        const auto hold = Holding(storage_->section);
        if (current_)
            current_ = storage_->After(current_);
        return IsValid();
    }

    int MOR_CDECL IsValid() const override { return current_ != nullptr; }

    IInterface* MOR_CDECL GetCurrent() const override
    {
        const auto hold = Holding(storage_->section);
        return Linked(ValueOf(current_));
    }

    IInterface* MOR_CDECL QueryCurrent() const override
    {
        const auto hold = Holding(storage_->section);
        return ValueOf(current_);
    }

    const void* MOR_CDECL QueryKey() const override
    {
        const auto hold = Holding(storage_->section);
        return current_ ? current_->key : nullptr;
    }

private:
    InterfacePtr<Storage> storage_;
    Entry* current_ = nullptr;
};

enum class Keys { OfKind, Texts, TextsIgnoringCase };

class Table final : public Counted<IHashTable> {
public:
    Table(int keyKind, Keys keys, ISyncObject* lock) : storage_(new Storage(keyKind)), keys_(keys), lock_(lock)
    {
        storage_->SetIgnoreCase(keys == Keys::TextsIgnoringCase);
    }

    unsigned MOR_CDECL Items() const override { return storage_->Count(); }
    ISyncObject* MOR_CDECL GetSyncObject() const override { return lock_.get(); }
    IHashIterator* MOR_CDECL NewIterator() override { return NewOrNull<Iterator>(*storage_); }

    void MOR_CDECL Empty() override
    {
        const auto hold = Holding(storage_->section);
        storage_->Kill();
    }

    int MOR_CDECL ContainsValue(const IInterface* value) const override
    {
        const auto hold = Holding(storage_->section);
        const Entry* entry = storage_->After(nullptr);
        while (entry && entry->value.get() != value)
            entry = storage_->After(entry);
        return entry != nullptr;
    }

    int MOR_CDECL Add(const void* key, IInterface* value, char adopt) override
    {
        const auto holdLock = Holding(lock_.get());
        const auto hold = Holding(storage_->section);
        auto* entry = static_cast<Entry*>(storage_->HAdd(Complete(key)));
        if (entry)
            entry->value.reset(adopt ? value : Linked(value));
        return entry != nullptr;
    }

    IInterface* MOR_CDECL GetValue(const void* key) const override
    {
        const auto hold = Holding(storage_->section);
        return Linked(ValueOf(Find(key)));
    }

    IInterface* MOR_CDECL QueryValue(const void* key) const override
    {
        const auto hold = Holding(storage_->section);
        return ValueOf(Find(key));
    }

    int MOR_CDECL ContainsKey(const void* key) const override
    {
        const auto hold = Holding(storage_->section);
        return Find(key) != nullptr;
    }

    int MOR_CDECL Remove(const void* key) override
    {
        const auto hold = Holding(storage_->section);
        Entry* entry = Find(key);
        const bool wasPresent = entry != nullptr;
        storage_->HDelete(entry);
        return wasPresent;
    }

    int MOR_CDECL AddPopped(IInterface* value, char adopt) override { return Add(PopKey().c_str(), value, adopt); }
    IInterface* MOR_CDECL GetValuePopped() const override { return GetValue(PopKey().c_str()); }
    IInterface* MOR_CDECL QueryValuePopped() const override { return QueryValue(PopKey().c_str()); }
    int MOR_CDECL ContainsKeyPopped() const override { return ContainsKey(PopKey().c_str()); }
    int MOR_CDECL RemovePopped() override { return Remove(PopKey().c_str()); }

private:
    Entry* Find(const void* key) const { return storage_->Find(Complete(key)); }

    // The terminator of the empty text serves as the key's first byte, so it needs another behind it.
    const void* Complete(const void* key) const
    {
        return keys_ != Keys::OfKind && key && *static_cast<const char*>(key) == '\0' ? "\0" : key;
    }

    // A text that is shorter than the kind of key demands is filled with zeros.
    std::string PopKey() const
    {
        std::string key = PopText();
        const int kind = storage_->KeyKind();
        const std::size_t least = kind == kLengthPrefixedKeys ? static_cast<unsigned char>(key[0]) + 1 : std::abs(kind);
        key.resize(std::max(key.size(), least));
        return key;
    }

    InterfacePtr<Storage> storage_;
    Keys keys_;
    GivenOrOwnLock lock_;
};

} // namespace

IHashTable* NewStringHashTable(int caseSensitive, ISyncObject* lock)
{
    return NewOrNull<Table>(kFirstByteThenText, caseSensitive ? Keys::Texts : Keys::TextsIgnoringCase, lock);
}

IHashTable* NewHashTable(int keyKind, ISyncObject* lock)
{
    return NewOrNull<Table>(keyKind, Keys::OfKind, lock);
}
