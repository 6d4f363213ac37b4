#include "benchmark.h"

#include <morvane/hash_table.h>
#include <morvane/interface_table.h>
#include <morvane/named_values.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

int main()
{
    constexpr int kTexts = 10'000;
    constexpr int kRounds = 20;
    constexpr double kGoal = 2;

    std::vector<std::string> texts;
    for (int number = 0; number < kTexts; ++number)
        texts.push_back("Customer:Field" + std::to_string(number));

    std::unordered_map<std::string_view, int> baseline;
    AtomTable open;
    WxAtomTable chained{kTexts};
    const InterfacePtr<IHashTable> objects{NewStringHashTable(1, nullptr)};
    for (const std::string& text : texts) {
        baseline[text] = 1;
        open.HAdd(text.c_str());
        chained.HAdd(text.c_str(), 0);
        objects->Add(text.c_str(), nullptr, false);
    }

    // Every text is there, so every look-up must find it.
    const auto lookingUp = [&texts](auto find, int& found) {
        return [&texts, find, &found] {
            found = 0;
            for (int round = 0; round < kRounds; ++round) {
                for (const std::string& text : texts)
                    found += find(text.c_str());
            }
        };
    };
    int plainFound = 0, found = 0;
    const auto plain = lookingUp([&](const char* text) { return baseline.find(text) != baseline.end(); }, plainFound);
    const auto allFound = [&] { return found == kTexts * kRounds && plainFound == kTexts * kRounds; };
    Compare("HashTable look-up / unordered_map", kGoal,
            lookingUp([&](const char* text) { return open.HFind(text) != nullptr; }, found), plain, allFound);
    Compare("WxAtomTable look-up / unordered_map", kGoal,
            lookingUp([&](const char* text) { return chained.HFind(text) != nullptr; }, found), plain, allFound);
    Compare("IHashTable look-up / unordered_map", kGoal,
            lookingUp([&](const char* text) { return objects->ContainsKey(text) != 0; }, found), plain, allFound);
}
