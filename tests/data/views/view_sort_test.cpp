// A VIEW whose ORDER no key serves, over a file large enough that the sort goes through temporary files.
#include "declared_view.h"
#include "support/values.h"

#include <morvane/any.h>
#include <morvane/bind.h>
#include <morvane/errors.h>
#include <morvane/files.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <tuple>

using namespace Declare;

namespace {

// The spill files of the view engine's sorts in the temporary folder.
unsigned SpillFiles()
{
    unsigned count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator{std::filesystem::temp_directory_path(), error})
        count += entry.path().filename().string().starts_with("MVS");
    return count;
}

// Reads the file through a VIEW in that ORDER, which must have made spill files beyond the number there were before
// by its first row, and expects the rows whose K the list gives, in its order: the buffers hold row k when isRow(k).
void ExpectRowsThroughSpillFiles(DeclaredFile& file, const char* order, const std::vector<unsigned>& expected,
                                 unsigned spillFilesBefore, const std::function<bool(unsigned)>& isRow)
{
    DeclaredView view{{.file = &file}};
    view.SetOrder(order);
    Mor$FILE_OPEN(view, 0);
    Mor$VIEW_SETvl(view, 0);
    unsigned rows = 0, wrong = 0;
    while (Mor$FILE_NEXT(view), CurrentError() == Error::None) {
        wrong += !isRow(expected[std::min<size_t>(rows, expected.size() - 1)]);
        if (++rows == 1) {
            EXPECT_GT(SpillFiles(), spillFilesBefore) << order;
        }
    }
    EXPECT_EQ(rows, expected.size()) << order;
    EXPECT_EQ(wrong, 0U) << order;
    Mor$FILE_CLOSE(view);
}

class LargeSort : public testing::Test {
protected:
    void Fill(unsigned count)
    {
        file.Create();
        // K runs up, V is K scrambled: every V differs, and V's order is known without sorting.
        for (unsigned k = 0; k < count; ++k) {
            file.Set("K", static_cast<long>(k));
            file.Set("V", static_cast<long>(Scrambled(k, count)));
            Mor$FILE_ADDf(file);
            ASSERT_EQ(CurrentError(), Error::None);
        }
        Mor$PushBind(0);
        Mor$BindG(file.View().get());
    }
    ~LargeSort() override { Mor$PopBind(); }

public:
    // A permutation of 0 to count - 1 for a prime count.
    static unsigned Scrambled(unsigned k, unsigned count)
    {
        return (static_cast<unsigned long long>(k) * 7919) % count;
    }

protected:
    DeclaredFile file{"Large", {Long("K"), Long("V")}, {Declare::Key("ByK", {"K"})}};
};

TEST_F(LargeSort, AMillionRowsGoThroughSpillFilesThatCloseRemoves)
{
    constexpr unsigned count = 1000003; // a prime
    Fill(count);
    const unsigned before = SpillFiles();
    {
        DeclaredView view{{.file = &file}};
        view.SetOrder("V");
        Mor$FILE_OPEN(view, 0);
        Mor$VIEW_SETvl(view, 0);
        std::vector<unsigned> inverse(count);
        for (unsigned k = 0; k < count; ++k)
            inverse[Scrambled(k, count)] = k;
        unsigned rows = 0, wrong = 0;
        while (Mor$FILE_NEXT(view), CurrentError() == Error::None) {
            if (file.Get("V") != std::to_string(rows) || file.Get("K") != std::to_string(inverse[rows]))
                ++wrong;
            ++rows;
            if (rows == 1) {
                EXPECT_GT(SpillFiles(), before);
            }
        }
        EXPECT_EQ(CurrentError(), Error::RecordNotAvailable);
        EXPECT_EQ(rows, count);
        EXPECT_EQ(wrong, 0U);
        EXPECT_EQ(Mor$FILE_RECORDSf(view), static_cast<int>(count));
        Mor$FILE_CLOSE(view);
        EXPECT_EQ(CurrentError(), Error::None);
        EXPECT_EQ(SpillFiles(), before);
    }
}

TEST_F(LargeSort, ASpillFileThatCannotBeWrittenFailsTheRequest)
{
    Fill(100003);
    char saved[MAX_PATH] = {};
    GetEnvironmentVariableA("TMP", saved, sizeof saved);
    char savedTemp[MAX_PATH] = {};
    GetEnvironmentVariableA("TEMP", savedTemp, sizeof savedTemp);
    SetEnvironmentVariableA("TMP", "Z:\\no\\such\\folder\\");
    SetEnvironmentVariableA("TEMP", "Z:\\no\\such\\folder\\");
    DeclaredView view{{.file = &file}};
    view.SetOrder("V");
    Mor$FILE_OPEN(view, 0);
    Mor$VIEW_SETvl(view, 0);
    Mor$FILE_NEXT(view);
    const Error error = CurrentError();
    SetEnvironmentVariableA("TMP", saved);
    SetEnvironmentVariableA("TEMP", savedTemp);
    EXPECT_EQ(error, Error::FileSystemError);
    // The request fails, and no part of the rows comes as if it were all of them.
    Mor$FILE_NEXT(view);
    EXPECT_NE(CurrentError(), Error::None);
}

// Two integer sort values are compared as one number of 64 bits as long as they differ; the extremes of a LONG, in
// either value, and every direction must keep the order that the values have.
TEST_F(LargeSort, TwoNumbersSortInEitherDirectionThroughSpillFiles)
{
    constexpr unsigned count = 100003;
    constexpr long groups[] = {LONG_MIN, -1, 0, 1, LONG_MAX};
    const auto groupOf = [&](unsigned k) { return groups[Scrambled(k, count) % std::size(groups)]; };
    // Half of them below zero, and four at the ends of a LONG, where a negation leaves the LONGs. K is a key of the
    // file, and so unique.
    constexpr long ends[] = {LONG_MIN, LONG_MIN + 1, LONG_MAX - 1, LONG_MAX};
    const auto keyOf = [&](unsigned k) {
        const unsigned scrambled = Scrambled(k, count);
        if (scrambled < std::size(ends))
            return ends[scrambled];
        return static_cast<long>(scrambled) - static_cast<long>(count / 2);
    };
    file.Create();
    for (unsigned k = 0; k < count; ++k) {
        file.Set("K", keyOf(k));
        file.Set("V", groupOf(k));
        Mor$FILE_ADDf(file);
    }
    Mor$PushBind(0);
    Mor$BindG(file.View().get());
    struct Order {
        const char* text;
        bool groupsDescend, keysDescend;
    };
    for (const Order& order : {Order{"-V, K", true, false}, Order{"V, -K", false, true}, Order{"-V, -K", true, true}}) {
        std::vector<std::pair<long, long>> expected; // group, then K
        for (unsigned k = 0; k < count; ++k)
            expected.emplace_back(groupOf(k), keyOf(k));
        std::ranges::sort(expected, [&](const auto& a, const auto& b) {
            if (a.first != b.first)
                return order.groupsDescend ? a.first > b.first : a.first < b.first;
            return order.keysDescend ? a.second > b.second : a.second < b.second;
        });
        DeclaredView view{{.file = &file}};
        view.SetOrder(order.text);
        Mor$FILE_OPEN(view, 0);
        Mor$VIEW_SETvl(view, 0);
        unsigned rows = 0, wrong = 0;
        while (Mor$FILE_NEXT(view), CurrentError() == Error::None) {
            const auto& [group, k] = expected[std::min<unsigned>(rows, count - 1)];
            wrong += file.Get("V") != std::to_string(group) || file.Get("K") != std::to_string(k);
            ++rows;
        }
        EXPECT_EQ(rows, count) << order.text;
        EXPECT_EQ(wrong, 0U) << order.text;
        Mor$FILE_CLOSE(view);
    }
}

TEST(LargeTextSort, TextsAndNumbersTogetherSortThroughSpillFiles)
{
    // A text before a number and a number before a text: the records of the runs hold both kinds side by side.
    constexpr unsigned count = 60013; // a prime
    const auto textOf = [](unsigned k) {
        std::string text = std::to_string(LargeSort::Scrambled(k, count));
        return std::string(6 - text.size(), '0') + text;
    };
    const auto groupOf = [](unsigned k) { return static_cast<long>(k % 3); };
    DeclaredFile file{"LargeTexts", {Long("K"), Long("G"), String("S", 6)}, {Declare::Key("ByK", {"K"})}};
    file.Create();
    for (unsigned k = 0; k < count; ++k) {
        file.Set("K", static_cast<long>(k));
        file.Set("G", groupOf(k));
        file.Set("S", textOf(k).c_str());
        Mor$FILE_ADDf(file);
    }
    Mor$PushBind(0);
    Mor$BindG(file.View().get());
    struct Order {
        const char* text;
        bool byGroupFirst;
    };
    const unsigned before = SpillFiles();
    for (const Order& order : {Order{"-S, K", false}, Order{"-G, S", true}}) {
        std::vector<unsigned> expected(count);
        for (unsigned k = 0; k < count; ++k)
            expected[k] = k;
        std::ranges::sort(expected, [&](unsigned a, unsigned b) {
            if (order.byGroupFirst && groupOf(a) != groupOf(b))
                return groupOf(a) > groupOf(b);
            return order.byGroupFirst ? textOf(a) < textOf(b) : textOf(a) > textOf(b);
        });
        ExpectRowsThroughSpillFiles(file, order.text, expected, before, [&](unsigned k) {
            return file.Get("K") == std::to_string(k) && file.Get("S") == textOf(k);
        });
    }
    Mor$PopBind();
}

TEST(LargeMixedSort, FourValuesOfBothKindsSortThroughSpillFilesInEitherDirection)
{
    // Four ORDER values, texts and numbers, the last of them beyond the few that a sort record keeps in itself. The
    // records of one run are used again for the next, so a value left over from an earlier row would show here. T is
    // blank in a third of the rows, so that later values decide; K, a key of the file, makes every row distinct.
    constexpr unsigned count = 60013; // a prime
    const auto groupOf = [](unsigned k) { return static_cast<long>(k % 5); };
    const auto textOf = [](unsigned k) {
        const unsigned scrambled = LargeSort::Scrambled(k, count);
        return scrambled % 3 == 0 ? std::string{} : std::to_string(scrambled % 97);
    };
    const auto numberOf = [](unsigned k) { return static_cast<long>(LargeSort::Scrambled(k, count) % 11) - 5; };
    DeclaredFile file{"LargeMixed", {Long("K"), Long("G"), String("T", 4), Long("H")}, {Declare::Key("ByK", {"K"})}};
    file.Create();
    for (unsigned k = 0; k < count; ++k) {
        file.Set("K", static_cast<long>(k));
        file.Set("G", groupOf(k));
        file.Set("T", textOf(k).c_str());
        file.Set("H", numberOf(k));
        Mor$FILE_ADDf(file);
    }
    Mor$PushBind(0);
    Mor$BindG(file.View().get());
    struct Order {
        const char* text;
        bool descending; // every item but K
    };
    const unsigned before = SpillFiles();
    for (const Order& order : {Order{"G, T, H, K", false}, Order{"-G, -T, -H, K", true}}) {
        std::vector<unsigned> expected(count);
        for (unsigned k = 0; k < count; ++k)
            expected[k] = k;
        std::ranges::sort(expected, [&](unsigned a, unsigned b) {
            // Texts compare with trailing blanks ignored, which an empty one and the field's blanks show alike.
            const auto key = [&](unsigned k) { return std::tuple{groupOf(k), textOf(k), numberOf(k)}; };
            if (key(a) != key(b))
                return order.descending ? key(a) > key(b) : key(a) < key(b);
            return a < b;
        });
        ExpectRowsThroughSpillFiles(file, order.text, expected, before,
                                    [&](unsigned k) { return file.Get("K") == std::to_string(k); });
    }
    Mor$PopBind();
}

} // namespace
