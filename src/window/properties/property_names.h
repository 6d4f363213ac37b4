// The names by which a program may address properties at run time: the built-in ones, and those it makes up.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>

// A type code tells tools what kind of value a property has; the library itself gives it no meaning.
struct BuiltInPropName {
    const char* name;
    std::uint16_t number;
    std::uint16_t type;
};

struct PropNameAliasEntry {
    const char* alias;
    const char* existing;
};

std::span<const BuiltInPropName> BuiltInPropNames();
std::span<const PropNameAliasEntry> BuiltInPropNameAliases();

struct PropName {
    static constexpr int UserType = 0x64;

    int number; // -1 for a name of the program's
    int type;
};

// The group in which the built-in names live, with the program's names that are used without an index or with index 1.
inline constexpr int BuiltInPropGroup = 1;

// The text after a leading "PROP:" in any case; otherwise the text itself.
const char* PropStripPrefix(const char* name);

// The entry of a name, which may carry the prefix, in a group; null when there is none.
const PropName* PropNameFind(int group, const char* name);

// Enter a built-in name, and another name for one that is already there (nothing when it is not).
void PropNameAdd(const char* name, int number, int type);
void PropNameAlias(const char* alias, const char* existing);

// The value word of a name: its number in the low 16 bits and its type in the high ones, 0xFFFF for an unknown name.
std::uint32_t PropNameValue(const char* name);
int PropNameType(const char* name);
// Sign-extended: -1 for an unknown name and for one of the program's.
int PropNameNumber(const char* name);

// The entry of one of the program's names under an index, which lives as long as the process. Null for a built-in
// name and, unless it is to be created, for one that has not been used yet.
const PropName* PropNameUser(const char* name, int index, bool create);

// The values that one object holds under names of the program's. Index 0 is the same as index 1.
class NamedPropertyTable {
public:
    // An empty value removes the property. A built-in name is ignored.
    void Set(const char* name, const char* value, int index);
    // Empty when there is none.
    std::string Get(const char* name, int index) const;

private:
    mutable std::mutex mutex_;
    std::map<const PropName*, std::string> values_;
};
