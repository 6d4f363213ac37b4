/*
 * Maps property names to their numbers and types, and stores the values an object holds under
 * names of the program's own. One table for the whole process, made on first use, keeps an entry
 * for each name in each group. NamedPropertyTable uses the address of such an entry as its key,
 * which works because entries never move or go away. Each table has its own lock.
 */
#include "window/properties/property_names.h"

#include <morvane/properties.h>

#include <string_view>
#include <unordered_map>

namespace {

constexpr std::uint32_t unknownValue = 0xFFFF;

// Upper case, without the prefix.
std::string KeyOf(const char* name)
{
    // Spellings that differ in the prefix or in the case of a to z share one key: "prop:myTag" and
    // "MYTAG" both give "MYTAG". Other letters stay as they are.
    std::string key = PropStripPrefix(name ? name : "");
    for (char& character : key) {
        if (character >= 'a' && character <= 'z')
            character += 'A' - 'a';
    }
    return key;
}

// Nothing is ever removed, so an entry may be used after the lock is released.
class PropNameTable {
public:
    static PropNameTable& Instance()
    {
        static PropNameTable table;
        return table;
    }

    const PropName* Find(const char* name, int group)
    {
        const std::lock_guard lock{mutex_};
        const auto names = groups_.find(group);
        if (names == groups_.end())
            return nullptr;
        const auto entry = names->second.find(KeyOf(name));
        return entry == names->second.end() ? nullptr : &entry->second;
    }

    const PropName* FindOrAdd(const char* name, int group, PropName value)
    {
        const std::lock_guard lock{mutex_};
        // A name that is already there keeps its first value; the new one is dropped.
        return &groups_[group].try_emplace(KeyOf(name), value).first->second;
    }

    // The built-in names are entered while the table is made, so that no caller sees it without them.
    static PropNameTable& ToFill() { return building ? *building : Instance(); }

private:
    static inline PropNameTable* building = nullptr;

    PropNameTable()
    {
        // The functions called below find the table through this pointer, because Instance() must
        // not be entered again while its static is still being initialised. Names come before
        // aliases, since an alias for a missing name is ignored.
        building = this;
        for (const BuiltInPropName& entry : BuiltInPropNames())
            PropNameAdd(entry.name, entry.number, entry.type);
        for (const PropNameAliasEntry& entry : BuiltInPropNameAliases())
            PropNameAlias(entry.alias, entry.existing);
        building = nullptr;
    }

    std::mutex mutex_;
    std::map<int, std::unordered_map<std::string, PropName>> groups_;
};

} // namespace

const char* PropStripPrefix(const char* name)
{
    constexpr std::string_view prefix = "PROP";
    for (std::size_t index = 0; index < prefix.size(); ++index) {
        // Clearing bit 0x20 turns a small letter into its capital. A short name stops at its
        // terminating zero, which matches no letter of the prefix.
        if ((name[index] & ~0x20) != prefix[index])
            return name;
    }
    return name[prefix.size()] == ':' ? name + prefix.size() + 1 : name;
}

const PropName* PropNameFind(int group, const char* name)
{
    return name ? PropNameTable::Instance().Find(name, group) : nullptr;
}

void PropNameAdd(const char* name, int number, int type)
{
    PropNameTable::ToFill().FindOrAdd(name, BuiltInPropGroup,
                                      {static_cast<std::int16_t>(number), static_cast<std::uint16_t>(type)});
}

void PropNameAlias(const char* alias, const char* existing)
{
    PropNameTable& table = PropNameTable::ToFill();
    if (const PropName* entry = table.Find(existing, BuiltInPropGroup))
        table.FindOrAdd(alias, BuiltInPropGroup, *entry);
}

std::uint32_t PropNameValue(const char* name)
{
    const PropName* entry = PropNameFind(BuiltInPropGroup, name);
    // The cast to 16 bits keeps a negative number out of the type half: a program's name, with -1
    // and type 0x64, gives 0x0064FFFF.
    return entry ? static_cast<std::uint16_t>(entry->number) | static_cast<std::uint32_t>(entry->type) << 16
                 : unknownValue;
}

int PropNameType(const char* name)
{
    return static_cast<int>(PropNameValue(name) >> 16);
}

int PropNameNumber(const char* name)
{
    return static_cast<std::int16_t>(PropNameValue(name) & 0xFFFF);
}

int IProp::Lookup(const char* name)
{
    return PropNameNumber(name);
}

MOR_API int Wsl$GetPropType(const char* name)
{
    return PropNameType(name);
}

const PropName* PropNameUser(const char* name, int index, bool create)
{
    if (!name || !*name)
        return nullptr;
    PropNameTable& table = PropNameTable::Instance();
    const int group = index == 0 ? BuiltInPropGroup : index;
    const PropName* entry = create ? table.FindOrAdd(name, group, {-1, PropName::UserType}) : table.Find(name, group);
    // For a built-in name FindOrAdd returns the existing entry, whose type rejects it here.
    // Built-in names live in group 1 only, so under index 2 the same spelling is the program's
    // own.
    return entry && entry->type == PropName::UserType ? entry : nullptr;
}

void NamedPropertyTable::Set(const char* name, const char* value, int index)
{
    // The shared table's lock is released again before this object's lock is taken, so the two are
    // never held together.
    const PropName* key = PropNameUser(name, index, true);
    if (!key)
        return;
    const std::lock_guard lock{mutex_};
    if (value && *value)
        values_[key] = value;
    else
        values_.erase(key);
}

std::string NamedPropertyTable::Get(const char* name, int index) const
{
    // The key is null for a name not yet used, and as Set stores nothing under null, the search
    // then ends in an empty string.
    const PropName* key = PropNameUser(name, index, false);
    const std::lock_guard lock{mutex_};
    const auto found = values_.find(key);
    return found == values_.end() ? std::string{} : found->second;
}
