#pragma once

// Intrusive singly linked lists. A list never allocates and takes no lock; it frees a link only through its Free.

#include <morvane/api.h>
#include <morvane/simple_object.h>

#include <cstddef>

class MOR_CLASS IWxSLink {
public:
    virtual void* MOR_CDECL Data() const = 0;
    virtual IWxSLink* MOR_CDECL Next() const = 0;
    virtual void MOR_CDECL LinkTo(IWxSLink* next) = 0;
    virtual void MOR_CDECL Free() = 0;

protected:
    ~IWxSLink() = default;
};

// Any interface that begins with the two operations that count its uses.
class Ix {
public:
    virtual long MOR_CDECL Link() = 0;
    virtual long MOR_CDECL Release() = 0;

protected:
    ~Ix() = default;
};

// A link that is its own item; Free deletes it.
class MOR_CLASS SLinkBase : public IWxSLink {
public:
    SLinkBase();
    SLinkBase(const SLinkBase&) = delete;
    SLinkBase& operator=(const SLinkBase&) = delete;

    void* MOR_CDECL Data() const override;
    IWxSLink* MOR_CDECL Next() const override;
    void MOR_CDECL LinkTo(IWxSLink* next) override;
    void MOR_CDECL Free() override;
    virtual ~SLinkBase();

private:
    IWxSLink* next_ = nullptr;
};

// A link that points to its item. It comes from a process-wide pool, so a derived class may add no fields.
class MOR_CLASS SLink : public SLinkBase {
public:
    SLink();
    explicit SLink(void* data);

    void* MOR_CDECL Data() const override;

    // Raises the Windows exception 8 when there is no memory, and answers null when that is continued.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* link);

private:
    void* data_ = nullptr;
};

// A link that is its own item and counts its uses; Free drops one.
class MOR_CLASS SLinkData : public SLinkBase, public SimpleObject {
public:
    SLinkData();

    void MOR_CDECL Free() override;
};

// A link that holds a use of an interface.
class MOR_CLASS SLinkRef : public SLink {
public:
    explicit SLinkRef(Ix* object);

    void MOR_CDECL Free() override;
};

// Adds at the head. A `chain` is one link or several joined by LinkTo; a null `previous` stands for the head.
class MOR_CLASS SLIST {
public:
    using LinkTest = bool (*)(IWxSLink* link, long argument);

    SLIST();
    SLIST(const SLIST&) = delete;
    SLIST& operator=(const SLIST&) = delete;
    virtual ~SLIST();

    // Frees every link for which `keep` answers false.
    virtual void Filter(LinkTest keep, long argument);
    virtual void Add(IWxSLink* chain);
    virtual void Insert(IWxSLink* chain, IWxSLink* previous);
    // Frees the link after `previous`; false when there is none.
    virtual bool Delete(IWxSLink* previous);
    // Hands the link after `previous` to the caller.
    virtual IWxSLink* Detach(IWxSLink* previous);
    // Hands the whole chain to the caller.
    virtual IWxSLink* Clear();
    // Frees that link; false when it is not in the list.
    virtual bool Remove(IWxSLink* link);
    virtual void Expand(unsigned links);
    virtual void Shrink(unsigned links);

    // The first link for which `proceed` answers false, or null.
    IWxSLink* Play(LinkTest proceed, long argument) const;
    // Frees every link.
    void Purge();

    IWxSLink* Head() const { return head_; }
    unsigned Count() const { return count_; }

    // For Filter: these drop the link that is the argument, and the links whose item is the argument.
    static bool ItemFilter(IWxSLink* link, long argument);
    static bool StdFilter(IWxSLink* link, long argument);

protected:
    // Joins the chain in and answers its last link.
    IWxSLink* Splice(IWxSLink* chain, IWxSLink* previous);
    // Takes the link out without freeing it; false when it is not in the list.
    bool Unlink(const IWxSLink* link);

private:
    IWxSLink* After(const IWxSLink* previous) const;
    void Join(IWxSLink* previous, IWxSLink* next);

    IWxSLink* head_ = nullptr;
    unsigned count_ = 0;
};

// Adds at the tail: for Insert a null `previous` stands for the tail.
class MOR_CLASS FIFO : public SLIST {
public:
    FIFO();

    void Insert(IWxSLink* chain, IWxSLink* previous) override;
    IWxSLink* Detach(IWxSLink* previous) override;
    IWxSLink* Clear() override;

    // Move a link of the list to that end, or add a new link there.
    void ToHead(IWxSLink* link);
    void ToTail(IWxSLink* link);

    IWxSLink* Tail() const { return tail_; }

private:
    IWxSLink* tail_ = nullptr;
};

class MOR_CLASS LIFO : public SLIST {
public:
    // Frees the first links, as far as there are any.
    void Pop(unsigned links);
};
