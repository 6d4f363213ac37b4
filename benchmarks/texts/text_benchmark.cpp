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
    char field[24];
    const auto library = [&] {
        PushView(first);
        PushView(second);
        Mor$StackConcat();
        Mor$PopString(field, sizeof field);
    };
    const auto baseline = [&] {
        Keep(first);
        Keep(second);
        std::string text{first};
        text += second;
        std::fill(field + text.copy(field, sizeof field), std::end(field), ' ');
        Keep(field);
    };
    Compare("push, join and pop short texts / std::string", 3, Times(200'000, library), Times(200'000, baseline));
}

void Search(const char* what, std::string_view text, std::string_view sought)
{
    const auto library = [&] {
        PushView(text);
        PushView(sought);
        Keep(Mor$StackINSTRING(1, 1));
    };
    const auto baseline = [&] {
        Keep(text);
        Keep(text.find(sought));
    };
    Compare(what, 1.5, Times(2000, library), Times(2000, baseline));
}

void MatchAnAddress()
{
    const std::string text = "Please write to ada.king@example.org before Friday";
    const std::regex standard{"[a-z.]+@[a-z]+\\.(com|org)"};
    const auto library = [&] {
        PushView("[a-z.]+@[a-z]+\\.{com|org}");
        PushView(text);
        Keep(Mor$MATCH(MatchMode::Regular));
    };
    const auto baseline = [&] { Keep(std::regex_search(text, standard)); };
    Compare("MATCH, regular / std::regex", 1, Times(2000, library), Times(2000, baseline));
}

void Append(unsigned size)
{
    Mor$PushNull();
    for (unsigned length = 0; length < size; length += 10) {
        PushView("0123456789");
        Mor$StackConcat();
    }
    Mor$STACKpop();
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
    Compare(
        "appending up to 1 MB / ten times up to 100 KB", 1.5, [] { Append(1'000'000); },
        Times(10, [] { Append(100'000); }));
}
