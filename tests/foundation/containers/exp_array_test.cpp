/*
 * Checks an array of heap elements that owns what it holds. Each element's destructor appends its
 * name and the array's count at that moment to one string in the fixture, so a test can read from
 * that string which elements died, in what order, and whether the array had already shrunk.
 */
#include <morvane/exp_array.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ExpArray : public testing::Test {
protected:
    struct Element : selement {
        Element(ExpArray& test, char name) : test(test), name(name) {}
        ~Element() override { test.destroyed += name + std::to_string(test.array.count); }

        ExpArray& test;
        char name;
    };

    Element& New(char name) { return *new Element(*this, name); }

    std::string Names() const
    {
        std::string names;
        for (unsigned index = 0; array.is_item(index); ++index)
            names += array.at<Element>(index)->name;
        return names;
    }

    std::string destroyed; // each name with the count that its destructor saw
    exp_array array;
};

} // namespace

TEST_F(ExpArray, GrowsByItsOwnSteps)
{
    std::vector<unsigned> steps{array.capacity()};
    // Counting to 65001 goes one past the step of 65000, which forces the last growth to 130000.
    // The loop ends only because space() raises count.
    while (array.count < 65'001) {
        array.space();
        if (array.capacity() != steps.back())
            steps.push_back(array.capacity());
    }
    EXPECT_EQ(steps, (std::vector<unsigned>{0, 2, 4, 8, 16, 32, 64, 128, 256, 1024, 2048, 4096, 8192, 16'000, 32'000,
                                            65'000, 130'000}));
}

TEST_F(ExpArray, DestroysWhatLeavesItUnlessKept)
{
    Element& twice = New('t');
    array.append(New('a'));
    array.append(twice);
    array.add(New('b'), 0);
    array.add(New('c'), 3);
    array.append(twice);
    array.swap(0, 1);
    EXPECT_EQ(Names(), "abtct");
    EXPECT_EQ(array.find(&twice), 2U);

    EXPECT_EQ(array.zapall(&twice, 0), 1);
    array.replace(New('d'), 0, 0);
    Element* kept = array.at<Element>(1);
    EXPECT_EQ(array.zap(kept, 1), 1);
    EXPECT_EQ(array.zap(kept, 0), 0);
    array.append(*kept);
    EXPECT_EQ(Names(), "dcb");
    array.kill();
    // zapall destroys twice once for its two slots, while count is still 5; replace destroys a at
    // 3; zap with 1 keeps b; kill sets count to 0 and destroys from the end.
    EXPECT_EQ(destroyed, "t5a3b0c0d0");
}

TEST_F(ExpArray, AnElementMayTakeItselfOutWhileItIsDestroyed)
{
    struct Leaver : Element {
        using Element::Element;
        // Changes the array in the middle of remove, whose neighbouring entry must survive.
        ~Leaver() override { array->zap(this, 1); }
        exp_array* array = nullptr;
    };
    auto* leaver = new Leaver(*this, 'l');
    leaver->array = &array;
    array.append(*leaver);
    array.append(New('a'));
    array.remove(0, 0);
    EXPECT_EQ(Names(), "a");
}
