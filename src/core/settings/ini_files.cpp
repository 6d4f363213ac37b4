#include <morvane/ini_files.h>

#include "core/stack/stack_text.h"

#include <morvane/introspection.h>

#include <windows.h>

namespace {

constexpr size_t kLongestValue = 1023;

std::string PopValue()
{
    return PopClipped().substr(0, kLongestValue);
}

class IniFile {
public:
    // Pops the file's name.
    IniFile() : name{PopClipped().substr(0, MAX_PATH - 1)} {}

    void PushEntry(const std::string& section, const std::string& entry, const std::string& missing) const
    {
        ForgetKeptCopy();
        char value[kLongestValue + 1] = "";
        if (name.empty())
            GetProfileStringA(section.c_str(), entry.c_str(), missing.c_str(), value, sizeof value);
        else
            GetPrivateProfileStringA(section.c_str(), entry.c_str(), missing.c_str(), value, sizeof value,
                                     name.c_str());
        Mor$PushCString(value);
    }

    // A null entry removes the section, a null value the entry.
    void Write(const std::string& section, const char* entry, const char* value) const
    {
        ForgetKeptCopy();
        if (name.empty())
            WriteProfileStringA(section.c_str(), entry, value);
        else
            WritePrivateProfileStringA(section.c_str(), entry, value, name.c_str());
    }

private:
    // The system keeps a copy of the file that it read last, and trusts it while the file's time is unchanged. A file
    // that another program replaced with one of the same time (a copy, a restore) would then be read wrongly, and a
    // write would put the old copy back or be skipped as making no change.
    void ForgetKeptCopy() const
    {
        if (name.empty())
            WriteProfileStringA(nullptr, nullptr, nullptr);
        else
            WritePrivateProfileStringA(nullptr, nullptr, nullptr, name.c_str());
    }

    std::string name;
};

// Visits each named field of the GROUP, or each of its elements, with the name of its entry.
template <typename Visit>
void ForEachEntry(void* record, const void* descriptor, Visit visit)
{
    for (unsigned number = 0; const UfoPtr field{Mor$WHAT(record, descriptor, number, 0)}; ++number) {
        Mor$WHO(record, descriptor, number);
        const std::string name = PopClipped();
        if (name.empty())
            continue;
        if (field->Max() == 0)
            visit(name, *field);
        for (int index = 1; index <= field->Max(); ++index) {
            if (const UfoPtr element{field->Select(index)})
                visit(name + '_' + std::to_string(index), *element);
        }
    }
}

} // namespace

MOR_API void Mor$GETINI()
{
    const std::string section = PopClipped();
    const std::string entry = PopClipped();
    const std::string missing = PopValue();
    IniFile{}.PushEntry(section, entry, missing);
}

MOR_API void Mor$PUTINI(unsigned char noEntry, unsigned char noValue)
{
    const std::string section = PopClipped();
    const std::string entry = PopClipped();
    const std::string value = PopValue();
    IniFile{}.Write(section, noEntry ? nullptr : entry.c_str(), noValue ? nullptr : value.c_str());
}

MOR_API int Mor$GETINIGROUP(void* record, const void* descriptor)
{
    const std::string section = PopClipped();
    const IniFile file;
    bool found = false;
    ForEachEntry(record, descriptor, [&](const std::string& entry, Ufo& field) {
        file.PushEntry(section, entry, "");
        found |= Mor$StackLen2() != 0;
        field.Pop();
    });
    return found;
}

MOR_API void Mor$PUTINIGROUP(void* record, const void* descriptor)
{
    const std::string section = PopClipped();
    const IniFile file;
    ForEachEntry(record, descriptor, [&](const std::string& entry, Ufo& field) {
        field.Push();
        file.Write(section, entry.c_str(), PopText().substr(0, kLongestValue).c_str());
    });
}
