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
    // What each table answered when each text was added, for the check after the timing.
    std::vector<const void*> openAdded, chainedAdded, none;
    for (const std::string& text : texts) {
        baseline[text] = 1;
        openAdded.push_back(open.HAdd(text.c_str()));
        chainedAdded.push_back(static_cast<const IHashElement*>(chained.HAdd(text.c_str(), 0)));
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
    // Every look-up found something, each text finds what its addition made, and a text never added finds nothing.
    const auto allFound = [&](auto entry, const std::vector<const void*>& added) {
        return [&, entry, added = &added] {
            if (found != kTexts * kRounds || plainFound != kTexts * kRounds || entry("Customer:Field-1"))
                return false;
            for (std::size_t n = 0; n < texts.size(); ++n) {
                if (const void* answer = entry(texts[n].c_str()); !answer || (!added->empty() && answer != (*added)[n]))
                    return false;
            }
            return true;
        };
    };
    const auto openEntry = [&](const char* text) -> const void* { return open.HFind(text); };
    const auto chainedEntry = [&](const char* text) -> const void* { return chained.HFind(text); };
    // The interface only says whether the text is there.
    const auto objectsEntry = [&](const char* text) -> const void* {
        return objects->ContainsKey(text) ? text : nullptr;
    };
    Compare("HashTable look-up / unordered_map", kGoal,
            lookingUp([&](const char* text) { return open.HFind(text) != nullptr; }, found), plain,
            allFound(openEntry, openAdded));
    Compare("WxAtomTable look-up / unordered_map", kGoal,
            lookingUp([&](const char* text) { return chained.HFind(text) != nullptr; }, found), plain,
            allFound(chainedEntry, chainedAdded));
    Compare("IHashTable look-up / unordered_map", kGoal,
            lookingUp([&](const char* text) { return objects->ContainsKey(text) != 0; }, found), plain,
            allFound(objectsEntry, none));
}
