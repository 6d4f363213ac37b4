#include <morvane/hash_table.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// An element whose data area follows it in the same heap block.
class alignas(double) DataElement final : public HashElement {
public:
    static DataElement* Make(unsigned dataSize)
    {
        void* block =
            dataSize <= SIZE_MAX - sizeof(DataElement) ? std::calloc(1, sizeof(DataElement) + dataSize) : nullptr;
        return block ? new (block) DataElement : nullptr;
    }

    static void operator delete(void* block) { std::free(block); }
};

void* DataOf(HashElement* element)
{
    return element ? static_cast<DataElement*>(element) + 1 : nullptr;
}

HashElement* ElementOf(void* data)
{
    return data ? static_cast<DataElement*>(data) - 1 : nullptr;
}

class DataTable final : public HashTable {
public:
    DataTable(int keyKind, unsigned dataSize) : HashTable(keyKind), dataSize_(dataSize) {}

private:
    HashElement* MOR_CDECL NewHashElement() const override { return DataElement::Make(dataSize_); }

    unsigned dataSize_;
};

class DataTableHandle final : public HashTableHandle {
public:
    DataTableHandle(int keyKind, unsigned dataSize) : table_(keyKind, dataSize) {}

    void* MOR_CDECL Add(const void* key) override { return DataOf(table_.HAdd(key)); }
    unsigned MOR_CDECL Count() override { return table_.Count(); }
    void MOR_CDECL Delete(void* data) override { table_.HDelete(ElementOf(data)); }
    void* MOR_CDECL Find(const void* key) override { return DataOf(table_.HFind(key)); }
    void* MOR_CDECL Next(void* data) override { return DataOf(table_.HNext(ElementOf(data))); }
    void MOR_CDECL Kill() override { table_.Kill(); }
    void MOR_CDECL SetIgnoreCase(unsigned char ignore) override { table_.SetIgnoreCase(ignore); }
    const void* MOR_CDECL Key(void* data) override { return data ? ElementOf(data)->key : nullptr; }
    unsigned MOR_CDECL Usage(void* data) override { return data ? ElementOf(data)->usage : 0; }
    HashTable* MOR_CDECL Table() override { return &table_; }
    void MOR_CDECL Dispose() override { delete this; }

    void MOR_CDECL Link(void* data) override
    {
        if (data)
            ElementOf(data)->HLink();
    }

private:
    DataTable table_;
};

} // namespace

HashTableHandle* Mor$NewHashTable(int keyKind, unsigned dataSize)
{
    try {
        return new DataTableHandle(keyKind, dataSize);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
