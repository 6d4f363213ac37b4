#pragma once

#include <morvane/api.h>

// The base of everything that an exp_array holds.
class MOR_CLASS selement {
public:
    virtual ~selement();
};

// A growable array that owns its elements. Entries may be null. Only is_item checks an index.
// Wherever `keep` is 0 the element that leaves the array is destroyed.
class MOR_CLASS exp_array {
public:
    static constexpr unsigned npos = 0xFFFFFFFF;

    exp_array();
    ~exp_array();
    exp_array(const exp_array&) = delete;
    exp_array& operator=(const exp_array&) = delete;

    // Forgets the storage without freeing anything.
    void init();
    // Adds a null last entry. A full array fails as an allocation does and stays as it was.
    void space();
    void append(selement& element);
    // Inserts before `index`; the count appends.
    void add(selement& element, unsigned index);
    void replace(selement& element, unsigned index, int keep);
    void remove(unsigned index, int keep);
    // Removes the first entry of the element; 1 when there was one.
    int zap(selement* element, int keep);
    // Removes all entries of the element, destroying it at most once; 1 when there was one.
    int zapall(selement* element, int keep);
    // The first index of the element, or npos.
    unsigned find(const selement* element) const;
    int is_item(unsigned index) const;
    void swap(unsigned first, unsigned second);
    // Empties the array and destroys no element.
    void clear();
    // Empties the array and destroys the elements, last first. Their destructors already see it empty.
    void kill();

    unsigned capacity() const;
    template <class Element>
    Element* at(unsigned index) const
    {
        return static_cast<Element*>(items[index]);
    }
    selement** begin() const { return items; }
    selement** end() const { return items + count; }

    selement** items;
    unsigned count;

private:
    unsigned char sizeClass_;
};
