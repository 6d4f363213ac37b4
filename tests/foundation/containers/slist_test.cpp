/*
 * Checks a plain list, a stack and a queue, whose links carry one character each in place of a
 * data pointer, and a pool that hands out links in blocks. Names turns a list into text and
 * compares its length with Count(), so a comparison of names also checks the count; the queue test
 * adds the tail's name after a slash.
 */
#include "foundation/containers/link_pool.h"

#include "support/in_parallel.h"

#include <morvane/slist.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

SLink* Link(char name)
{
    return new SLink(reinterpret_cast<void*>(name));
}

char NameOf(const IWxSLink* link)
{
    return link ? static_cast<char>(reinterpret_cast<long>(link->Data())) : '-';
}

std::string Names(const SLIST& list)
{
    std::string names;
    for (const IWxSLink* link = list.Head(); link; link = link->Next())
        names += NameOf(link);
    EXPECT_EQ(list.Count(), names.size());
    return names;
}

std::string NamesAndTail(const FIFO& list)
{
    return Names(list) + '/' + NameOf(list.Tail());
}

struct CountedObject final : Ix {
    // Counts only and never deletes itself, so a test can keep the object on the stack.
    long MOR_CDECL Link() override { return ++uses; }
    long MOR_CDECL Release() override { return --uses; }
    long uses = 0;
};

} // namespace

TEST(Lists, AStackAddsAtItsHead)
{
    LIFO list;
    SLink* chain = Link('a');
    chain->LinkTo(Link('b'));
    list.Add(Link('c'));
    list.Add(chain);
    // The chain a-b added in front of c gives abc; the new link goes in behind a, which gives
    // acbc.
    list.Insert(Link('c'), chain);
    EXPECT_EQ(Names(list), "acbc");
    EXPECT_EQ(NameOf(list.Play(SLIST::StdFilter, 'b')), 'b');
    list.Filter(SLIST::StdFilter, 'c');
    EXPECT_EQ(Names(list), "ab");
    list.Pop(5);
    EXPECT_EQ(Names(list), "");
    EXPECT_EQ(list.Detach(nullptr), nullptr);
}

TEST(Lists, AQueueKeepsItsTailRight)
{
    FIFO list;
    SLink* const links[] = {Link('a'), Link('b'), Link('c')};
    for (SLink* link : links)
        list.Add(link);
    list.ToTail(links[0]);
    EXPECT_EQ(NamesAndTail(list), "bca/a");
    list.ToHead(links[0]);
    list.ToHead(Link('d'));
    EXPECT_EQ(NamesAndTail(list), "dabc/c");
    EXPECT_TRUE(list.Remove(links[2]));
    list.Filter(SLIST::ItemFilter, reinterpret_cast<long>(links[1]));
    EXPECT_EQ(NamesAndTail(list), "da/a");
    EXPECT_FALSE(list.Delete(links[0]));
    list.Add(list.Clear());
    list.Delete(nullptr);
    list.ToHead(links[0]);
    EXPECT_EQ(NamesAndTail(list), "a/a");
    list.Remove(links[0]);
    EXPECT_EQ(NamesAndTail(list), "/-");
}

TEST(Lists, EachKindOfLinkFreesInItsOwnWay)
{
    CountedObject object;
    auto* shared = new SLinkData;
    // This use is the test's own and outlives the list, so the last Release must bring the count
    // to exactly 0.
    shared->Link();
    {
        SLIST list;
        list.Add(new SLinkRef(&object));
        list.Add(shared);
        EXPECT_EQ(object.uses, 1);
    }
    EXPECT_EQ(object.uses, 0);
    EXPECT_EQ(shared->Release(), 0);
}

TEST(LinkPool, TakesAndReturnsBlocksOfEightyFourLinks)
{
    SLinkPool pool{nullptr};
    std::vector<void*> links;
    while (pool.BlockCount() == 1)
        links.push_back(pool.Allocate());
    // The first block holds 84 links, so the 85th allocation opens the second block and ends the
    // loop.
    EXPECT_EQ(links.size(), 85U);
    // An address that the pool never handed out must leave its links alone.
    pool.Deallocate(&links);
    for (void* link : links)
        pool.Deallocate(link);
    EXPECT_EQ(pool.BlockCount(), 1U);
    void* reused = pool.Allocate();
    // The second block went away with links[84]; links[83] was the last to return to the first
    // block and is the first to be reused.
    EXPECT_EQ(reused, links[83]);
    pool.Deallocate(reused);
}

TEST(LinkPool, ServesManyThreads)
{
    InParallel([](int thread) {
        const auto name = static_cast<char>('a' + thread);
        for (int round = 0; round < 20; ++round) {
            FIFO list;
            while (list.Count() < 200)
                list.Add(Link(name));
            EXPECT_EQ(Names(list), std::string(200, name));
        }
    });
}
