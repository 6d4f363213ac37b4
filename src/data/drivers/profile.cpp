// The drivers' settings, read once each from an INI file or from the registry.
#include "core/stack/stack_text.h"
#include "data/drivers/driver_texts.h"
#include "foundation/support/owned.h"
#include "foundation/sync/locked.h"

#include <morvane/file_driver.h>
#include <morvane/string_routines.h>

#include <shlobj.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

template <typename Value>
struct ProfileEntry {
    std::string name;
    Value value{};
};
using ProfileTextEntry = ProfileEntry<std::string>;
using ProfileNumberEntry = ProfileEntry<int>;

struct ProfileSection {
    std::string name;
    std::vector<ProfileTextEntry> texts{};
    std::vector<ProfileNumberEntry> numbers{};
};

// The element with that name; a new one is appended, and filled by `load`, when there is none.
template <typename Element, typename Load>
Element& FindOrLoad(std::vector<Element>& elements, const char* name, Load load)
{
    for (Element& element : elements) {
        if (SameName(element.name.c_str(), name))
            return element;
    }
    load(elements.emplace_back(name));
    return elements.back();
}

Owned<HKEY> OpenKey(HKEY parent, const char* name)
{
    HKEY key;
    return Owned<HKEY>{RegOpenKeyExA(parent, name, 0, KEY_READ, &key) == NO_ERROR ? key : nullptr};
}

Owned<HKEY> OpenRegistryPath(const std::string& path)
{
    static const std::pair<std::string_view, HKEY> roots[] = {
        {"HKEY_CLASSES_ROOT\\", HKEY_CLASSES_ROOT},
        {"HKEY_CURRENT_USER\\", HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE\\", HKEY_LOCAL_MACHINE},
        {"HKEY_USERS\\", HKEY_USERS},
    };
    for (const auto& [name, root] : roots) {
        if (CollatedComparePrefixNoCase(path.c_str(), name.data(), name.size()) == 0)
            return OpenKey(root, path.c_str() + name.size());
    }
    return {};
}

class DriverProfile {
public:
    // The first request for a key decides its default and the size to which it is cut.
    const std::string& Text(const char* section, const char* key, const char* defaultValue, unsigned size)
    {
        const auto load = [&](ProfileTextEntry& entry) {
            std::vector<char> buffer(size);
            _copystring(buffer.data(), defaultValue, size);
            if (UsesRegistry())
                ReadRegistry(section, key, buffer.data(), size);
            else if (enabled)
                GetPrivateProfileStringA(IniSection(section).c_str(), key, std::string{buffer.data()}.c_str(),
                                         buffer.data(), size, IniFile());
            entry.value.assign(buffer.data(), strnlen(buffer.data(), size - 1));
        };
        return FindOrLoad(Section(section).texts, key, load).value;
    }

    int Number(const char* section, const char* key, int defaultValue)
    {
        const auto load = [&](ProfileNumberEntry& entry) {
            entry.value = defaultValue;
            if (UsesRegistry())
                ReadRegistry(section, key, &entry.value, sizeof entry.value);
            else if (enabled)
                entry.value = GetPrivateProfileIntA(IniSection(section).c_str(), key, defaultValue, IniFile());
        };
        return FindOrLoad(Section(section).numbers, key, load).value;
    }

    bool enabled = true;
    std::string iniFileName;
    std::string registryPath;

private:
    ProfileSection& Section(const char* name)
    {
        return FindOrLoad(sections, name, [](ProfileSection&) {});
    }

    static std::string IniSection(const char* section) { return std::string{"MV"} + section; }
    const char* IniFile() const { return iniFileName.empty() ? DriversIniPath() : iniFileName.c_str(); }

    bool UsesRegistry()
    {
        if (enabled && !registryRoot)
            registryRoot = OpenRegistryPath(registryPath);
        return enabled && registryRoot;
    }

    // A value that is missing or does not fit leaves the storage as it is; a shorter one is followed by zeros.
    void ReadRegistry(const char* section, const char* name, void* storage, DWORD size) const
    {
        const Owned<HKEY> key = OpenKey(registryRoot.get(), section);
        std::vector<BYTE> data(size);
        if (key && RegQueryValueExA(key.get(), name, nullptr, nullptr, data.data(), &size) == NO_ERROR)
            std::memcpy(storage, data.data(), data.size());
    }

    Owned<HKEY> registryRoot;
    std::vector<ProfileSection> sections;
};

CriticalSection profileSection;
DriverProfile profile;

// Earlier releases kept the profile in a folder of their own, from which it is moved.
std::string LocateDriversIni()
{
    char applicationData[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, applicationData);
    const std::string folder = std::string{applicationData} + "\\Ambervale\\Morvane\\";
    const std::string versioned = folder + "10.0\\drivers.ini";
    std::string path = folder + "drivers.ini";
    if (CopyFileA(versioned.c_str(), path.c_str(), TRUE))
        DeleteFileA(versioned.c_str());
    return path;
}

} // namespace

const char* DriversIniPath()
{
    static const std::string path = LocateDriversIni();
    return path.c_str();
}

void DrvGetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, unsigned size)
{
    if (size == 0)
        return;
    const Locked locked{profileSection};
    _copystring(buffer, profile.Text(section, key, defaultValue, size).c_str(), size);
}

int DrvGetProfileInt(const char* section, const char* key, int defaultValue)
{
    const Locked locked{profileSection};
    return profile.Number(section, key, defaultValue);
}

void DrvProfileGetProperty(int property)
{
    const Locked locked{profileSection};
    switch (property) {
    case ProfileProperty::IniFile: return PushText(profile.iniFileName);
    case ProfileProperty::RegistryPath: return PushText(profile.registryPath);
    default: return Mor$PushBool(property == ProfileProperty::Enabled && profile.enabled);
    }
}

void DrvProfileSetProperty(int property, const char* value)
{
    if (!value)
        value = "";
    const Locked locked{profileSection};
    switch (property) {
    case ProfileProperty::IniFile: profile.iniFileName = value; break;
    case ProfileProperty::RegistryPath: profile.registryPath = value; break;
    case ProfileProperty::Enabled: profile.enabled = std::atoi(value) != 0; break;
    }
}
