// ALIAS: keys that act as others.
#include <morvane/keyboard.h>

#include <morvane/synchro.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// A key may have several aliases. The oldest counts.
class KeyAliasTable {
public:
    void Set(KeyCode from, KeyCode to)
    {
        if (from == 0)
            from = to;
        const SpinGuard guard{word};
        if (from == 0)
            aliases.clear();
        else if (to != 0 && to != from)
            aliases.push_back({from, to});
        else
            std::erase_if(aliases, [from](const Alias& alias) { return alias.from == from; });
    }

    std::optional<KeyCode> Lookup(KeyCode key)
    {
        const SpinGuard guard{word};
        const auto found = std::ranges::find(aliases, key, &Alias::from);
        return found == aliases.end() ? std::nullopt : std::optional{found->to};
    }

private:
    struct Alias {
        KeyCode from;
        KeyCode to;
    };

    SpinWord word = 0;
    std::vector<Alias> aliases;
};

KeyAliasTable aliasTable;

} // namespace

void Mor$ALIAS(KeyCode from, KeyCode to)
{
    aliasTable.Set(from, to);
}

bool TranslateAlias(KeyCode virtualKey, LPARAM keyData)
{
    const std::optional alias = aliasTable.Lookup(virtualKey | (CurrentShiftState() & Key::ModifierMask));
    if (alias && !(HIWORD(keyData) & KF_UP))
        KeyInjector::PressKey(*alias);
    return alias.has_value();
}
