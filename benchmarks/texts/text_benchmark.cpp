// The value stack, searching and matching, each against the standard library.
#include "benchmark.h"

#include <morvane/patterns.h>
#include <morvane/strings.h>
#include <morvane/value_stack.h>

#include <regex>
#include <string>

namespace {

void PushView(std::string_view text)
{
    Mor$PushString(text.data(), text.size());
}

// Runs the step many times.
auto Times(int count, auto step)
{
    return [=] {
        for (int round = 0; round < count; ++round)
            step();
    };
}

void JoinShortTexts()
{
    std::string_view first = "Lovelace", second = ", Ada King";
    char libraryField[24], baselineField[24];
    const auto library = [&] {
        PushView(first);
        PushView(second);
        Mor$StackConcat();
        Mor$PopString(libraryField, sizeof libraryField);
    };
    const auto baseline = [&] {
        Keep(first);
        Keep(second);
        std::string text{first};
        text += second;
        std::fill(baselineField + text.copy(baselineField, sizeof baselineField), std::end(baselineField), ' ');
        Keep(baselineField);
    };
    const auto joined = [&] {
        constexpr std::string_view expected = "Lovelace, Ada King      ";
        return std::string_view{libraryField, sizeof libraryField} == expected &&
               std::string_view{baselineField, sizeof baselineField} == expected;
    };
    Compare("push, join and pop short texts / std::string", 3, Times(200'000, library), Times(200'000, baseline),
            joined);
}

// INSTRING counts from 1 and answers 0 for a text not found; both sides count the rounds that found the right place.
void Search(const char* what, std::string_view text, std::string_view sought)
{
    constexpr int Rounds = 2000;
    const int expected = static_cast<int>(text.find(sought)) + 1;
    int libraryRight = 0, baselineRight = 0;
    const auto library = [&] {
        PushView(text);
        PushView(sought);
        libraryRight += Mor$StackINSTRING(1, 1) == expected;
    };
    const auto baseline = [&] {
        Keep(text);
        baselineRight += static_cast<int>(text.find(sought)) + 1 == expected;
    };
    Compare(what, 1.5, Times(Rounds, library), Times(Rounds, baseline),
            [&] { return expected > 0 && libraryRight == baselineRight && libraryRight % Rounds == 0; });
}

// Both sides count the rounds that matched; afterwards a text without an address must match on neither side.
void MatchAnAddress()
{
    constexpr int Rounds = 2000;
    const std::string text = "Please write to ada.king@example.org before Friday";
    const std::regex standard{"[a-z.]+@[a-z]+\\.(com|org)"};
    const auto matches = [](std::string_view text) {
        PushView("[a-z.]+@[a-z]+\\.{com|org}");
        PushView(text);
        return Mor$MATCH(MatchMode::Regular) != 0;
    };
    int libraryMatched = 0, baselineMatched = 0;
    const auto library = [&] { libraryMatched += matches(text); };
    const auto baseline = [&] { baselineMatched += std::regex_search(text, standard); };
    Compare("MATCH, regular / std::regex", 1, Times(Rounds, library), Times(Rounds, baseline), [&] {
        constexpr std::string_view noAddress = "Please write to ada.king at example.org before Friday";
        return libraryMatched != 0 && libraryMatched == baselineMatched && libraryMatched % Rounds == 0 &&
               !matches(noAddress) && !std::regex_search(noAddress.begin(), noAddress.end(), standard);
    });
}

// Answers the length of the text made, which it pops.
unsigned Append(unsigned size)
{
    Mor$PushNull();
    for (unsigned length = 0; length < size; length += 10) {
        PushView("0123456789");
        Mor$StackConcat();
    }
    return Mor$StackLen();
}

} // namespace

int main()
{
    JoinShortTexts();

    std::string prose;
    while (prose.size() < 4000)
        prose += "the quick brown fox jumps over the lazy dog ";
    prose += "the end!";
    Search("INSTRING of a word / string_view::find", prose, "the end");
    Search("INSTRING of a character / string_view::find", prose, "!");

    MatchAnAddress();
    unsigned longLength = 0, shortLengths = 0;
    Compare(
        "appending up to 1 MB / ten times up to 100 KB", 1.5, [&] { longLength = Append(1'000'000); },
        [&] {
            shortLengths = 0;
            for (int time = 0; time < 10; ++time)
                shortLengths += Append(100'000);
        },
        [&] { return longLength == 1'000'000 && shortLengths == 1'000'000; });
}
