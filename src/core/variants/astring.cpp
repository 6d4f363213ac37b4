// The table of interned texts, and the values tied to them.
#include "foundation/collation/intl_tables.h"
#include "foundation/sync/locked.h"
#include "foundation/system/system_settings.h"

#include <morvane/astring.h>

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <map>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr int AutomaticIndex = 0;
constexpr int EveryIndex = -1;

// The head of an interned text's heap block. Compiled code finds the length right before the characters.
struct Interned {
    AString upperCase;
    std::uint16_t length;
    char text[];

    static Interned& Of(AString string)
    {
        return *reinterpret_cast<Interned*>(const_cast<char*>(string) - offsetof(Interned, text));
    }
};

static_assert(offsetof(Interned, text) == offsetof(Interned, length) + sizeof(std::uint16_t));

class AStringTable {
public:
    ~AStringTable()
    {
        for (const std::string_view text : texts)
            std::free(&Interned::Of(text.data()));
    }

    // Null when memory is short.
    AString Intern(std::string_view text)
    {
        const Locked locked{section};
        if (const auto found = texts.find(text); found != texts.end())
            return found->data();

        auto* const entry = static_cast<Interned*>(std::calloc(1, sizeof(Interned) + text.size() + 1));
        if (!entry)
            return nullptr;
        entry->length = text.copy(entry->text, text.size());
        texts.emplace(entry->text, entry->length);
        CallInitAStringHook(entry->text);
        return entry->text;
    }

    AString UpperCase(AString string)
    {
        const Locked locked{section};
        Interned& entry = Interned::Of(string);
        if (!entry.upperCase) {
            std::string text{entry.text, entry.length};
            Mor$isfupper(text.data(), text.size());
            if (const AString upperCase = Intern(text))
                entry.upperCase = Interned::Of(upperCase).upperCase = upperCase;
        }
        return entry.upperCase;
    }

private:
    CriticalSection section;
    std::unordered_set<std::string_view> texts;
};

class TiedValues {
public:
    int Tie(AString string, int index, int value)
    {
        const Locked locked{section};
        if (index == AutomaticIndex)
            index = --lastAutomaticIndex;
        if (index != EveryIndex)
            tables[string][index] = value;
        return index;
    }

    int Tied(AString string, int index)
    {
        const Locked locked{section};
        const auto table = tables.find(string);
        if (table == tables.end())
            return 0;
        const auto pair = table->second.find(index);
        return pair == table->second.end() ? 0 : pair->second;
    }

    void Untie(AString string, int index)
    {
        const Locked locked{section};
        if (const auto table = tables.find(string); table != tables.end())
            Remove(table->second, index);
    }

    void UntieFromEveryString(int index)
    {
        const Locked locked{section};
        for (auto& [string, pairs] : tables) {
            if (string)
                Remove(pairs, index);
        }
    }

private:
    using Pairs = std::map<int, int>;

    static void Remove(Pairs& pairs, int index)
    {
        if (index == EveryIndex)
            pairs.clear();
        else
            pairs.erase(index);
    }

    CriticalSection section;
    std::unordered_map<AString, Pairs> tables;
    int lastAutomaticIndex = -100;
};

AStringTable aStringTable;
TiedValues tiedValues;

} // namespace

MOR_API AString AStringIntern(const char* text, unsigned length, int keepSource)
{
    constexpr unsigned MaxLength = std::numeric_limits<decltype(Interned::length)>::max();
    const std::string_view clipped = Clipped({text, text ? std::min(length, MaxLength) : 0});
    const AString string = clipped.empty() ? nullptr : aStringTable.Intern(clipped);
    if (!keepSource)
        std::free(const_cast<char*>(text));
    return string;
}

MOR_API void Mor$MakeAString(AString* result, const char* text, unsigned length)
{
    *result = AStringIntern(text, length, true);
}

MOR_API AString Mor$CString2AString(const char* text)
{
    return text ? AStringIntern(text, std::strlen(text), true) : nullptr;
}

MOR_API unsigned Mor$AStringLen(AString string)
{
    return string ? Interned::Of(string).length : 0;
}

MOR_API AString Mor$AStringUPPER(AString string)
{
    return string ? aStringTable.UpperCase(string) : nullptr;
}

MOR_API void AStringSlot(HeapText* pair, AString string)
{
    *pair = {const_cast<char*>(string), Mor$AStringLen(string)};
}

MOR_API int Mor$TIE(AString string, int index, int value)
{
    return tiedValues.Tie(string, index, value);
}

MOR_API int Mor$TIED(AString string, int index)
{
    return tiedValues.Tied(string, index);
}

MOR_API void Mor$UNTIE(AString string, unsigned char everyString, int index)
{
    if (everyString)
        tiedValues.UntieFromEveryString(index);
    else
        tiedValues.Untie(string, index);
}
