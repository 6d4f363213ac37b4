#include <morvane/slist.h>

#include <utility>

// The sizes that program classes derive from. The virtual-table pointer of a list stands first, before the head and
// the count, where every class of the library has it.
static_assert(sizeof(SLIST) == 12 && sizeof(FIFO) == 16 && sizeof(LIFO) == 12);
static_assert(sizeof(SLinkBase) == 8 && sizeof(SLink) == 12 && sizeof(SLinkData) == 16 && sizeof(SLinkRef) == 12);

SLinkBase::SLinkBase() = default;

SLinkBase::~SLinkBase() = default;

void* SLinkBase::Data() const
{
    return const_cast<SLinkBase*>(this);
}

IWxSLink* SLinkBase::Next() const
{
    return next_;
}

void SLinkBase::LinkTo(IWxSLink* next)
{
    next_ = next;
}

void SLinkBase::Free()
{
    delete this;
}

SLink::SLink() = default;

SLink::SLink(void* data) : data_(data) {}

void* SLink::Data() const
{
    return data_;
}

SLinkData::SLinkData() = default;

void SLinkData::Free()
{
    Release();
}

SLinkRef::SLinkRef(Ix* object) : SLink(object)
{
    if (object)
        object->Link();
}

void SLinkRef::Free()
{
    if (auto* object = static_cast<Ix*>(Data()))
        object->Release();
    SLink::Free();
}

// Every removal goes through Detach and every addition through Insert, so FIFO keeps its tail in those two.

SLIST::SLIST() = default;

SLIST::~SLIST()
{
    Purge();
}

IWxSLink* SLIST::After(const IWxSLink* previous) const
{
    return previous ? previous->Next() : head_;
}

void SLIST::Join(IWxSLink* previous, IWxSLink* next)
{
    if (previous)
        previous->LinkTo(next);
    else
        head_ = next;
}

IWxSLink* SLIST::Splice(IWxSLink* chain, IWxSLink* previous)
{
    IWxSLink* last = chain;
    unsigned links = 1;
    for (; last->Next(); last = last->Next())
        ++links;
    Expand(links);
    last->LinkTo(After(previous));
    Join(previous, chain);
    return last;
}

bool SLIST::Unlink(const IWxSLink* link)
{
    for (IWxSLink* previous = nullptr; IWxSLink* current = After(previous); previous = current) {
        if (current == link)
            return Detach(previous) != nullptr;
    }
    return false;
}

void SLIST::Filter(LinkTest keep, long argument)
{
    IWxSLink* previous = nullptr;
    while (IWxSLink* link = After(previous)) {
        if (keep(link, argument))
            previous = link;
        else
            Delete(previous);
    }
}

void SLIST::Add(IWxSLink* chain)
{
    Insert(chain, nullptr);
}

void SLIST::Insert(IWxSLink* chain, IWxSLink* previous)
{
    if (chain)
        Splice(chain, previous);
}

bool SLIST::Delete(IWxSLink* previous)
{
    IWxSLink* link = Detach(previous);
    if (!link)
        return false;
    link->Free();
    return true;
}

IWxSLink* SLIST::Detach(IWxSLink* previous)
{
    IWxSLink* link = After(previous);
    if (link) {
        Join(previous, link->Next());
        link->LinkTo(nullptr);
        Shrink(1);
    }
    return link;
}

IWxSLink* SLIST::Clear()
{
    count_ = 0;
    return std::exchange(head_, nullptr);
}

bool SLIST::Remove(IWxSLink* link)
{
    if (!Unlink(link))
        return false;
    link->Free();
    return true;
}

void SLIST::Expand(unsigned links)
{
    count_ += links;
}

void SLIST::Shrink(unsigned links)
{
    count_ -= links;
}

IWxSLink* SLIST::Play(LinkTest proceed, long argument) const
{
    IWxSLink* link = head_;
    while (link && proceed(link, argument))
        link = link->Next();
    return link;
}

void SLIST::Purge()
{
    while (head_)
        Delete(nullptr);
}

bool SLIST::ItemFilter(IWxSLink* link, long argument)
{
    return link != reinterpret_cast<IWxSLink*>(argument);
}

bool SLIST::StdFilter(IWxSLink* link, long argument)
{
    return !link || link->Data() != reinterpret_cast<void*>(argument);
}

FIFO::FIFO() = default;

void FIFO::Insert(IWxSLink* chain, IWxSLink* previous)
{
    if (!chain)
        return;
    if (!previous || previous == tail_)
        tail_ = Splice(chain, tail_);
    else
        Splice(chain, previous);
}

IWxSLink* FIFO::Detach(IWxSLink* previous)
{
    IWxSLink* link = SLIST::Detach(previous);
    if (link && link == tail_)
        tail_ = previous;
    return link;
}

IWxSLink* FIFO::Clear()
{
    tail_ = nullptr;
    return SLIST::Clear();
}

void FIFO::ToHead(IWxSLink* link)
{
    if (!link)
        return;
    Unlink(link);
    if (Head())
        Splice(link, nullptr);
    else
        Add(link);
}

void FIFO::ToTail(IWxSLink* link)
{
    if (!link || link == tail_)
        return;
    Unlink(link);
    Add(link);
}

void LIFO::Pop(unsigned links)
{
    while (links > 0 && Delete(nullptr))
        --links;
}
