#include "window/properties/property_names.h"

#include <morvane/properties.h>

#include <string_view>
#include <unordered_map>

namespace {

// Names in different groups have nothing to do with each other. A name of the program's lives in the group of the
// index that it is used with.
constexpr int BuiltInGroup = 1;

// Upper case, without the prefix.
std::string KeyOf(const char* name)
{
    constexpr std::string_view Prefix = "PROP:";
    std::string key = name ? name : "";
    for (char& character : key) {
        if (character >= 'a' && character <= 'z')
            character += 'A' - 'a';
    }
    if (key.starts_with(Prefix))
        key.erase(0, Prefix.size());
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
        return &groups_[group].try_emplace(KeyOf(name), value).first->second;
    }

private:
    PropNameTable()
    {
        for (const BuiltInPropName& entry : BuiltInPropNames())
            FindOrAdd(entry.name, BuiltInGroup, {entry.number, entry.type});
    }

    std::mutex mutex_;
    std::map<int, std::unordered_map<std::string, PropName>> groups_;
};

} // namespace

int IProp::Lookup(const char* name)
{
    const PropName* entry = PropNameTable::Instance().Find(name, BuiltInGroup);
    return entry ? entry->number : -1;
}

MOR_API int Wsl$GetPropType(const char* name)
{
    const PropName* entry = PropNameTable::Instance().Find(name, BuiltInGroup);
    return entry ? entry->type : 0;
}

const PropName* PropNameUser(const char* name, int index, bool create)
{
    if (!name || !*name)
        return nullptr;
    PropNameTable& table = PropNameTable::Instance();
    const int group = index == 0 ? BuiltInGroup : index;
    const PropName* entry = create ? table.FindOrAdd(name, group, {-1, PropName::UserType}) : table.Find(name, group);
    return entry && entry->type == PropName::UserType ? entry : nullptr;
}

void NamedPropertyTable::Set(const char* name, const char* value, int index)
{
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
    const PropName* key = PropNameUser(name, index, false);
    const std::lock_guard lock{mutex_};
    const auto found = values_.find(key);
    return found == values_.end() ? std::string{} : found->second;
}
