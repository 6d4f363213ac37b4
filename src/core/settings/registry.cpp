#include <morvane/registry.h>

#include "core/settings/registry_data.h"
#include "core/stack/stack_text.h"
#include "foundation/os/system_function.h"
#include "foundation/support/owned.h"

#include <morvane/errors.h>
#include <morvane/queue.h>
#include <morvane/ufo.h>

namespace {

constexpr DWORD kNameRoom = 256;
constexpr REGSAM kReadValues = READ_CONTROL | KEY_QUERY_VALUE;
constexpr REGSAM kReadSubKeys = READ_CONTROL | KEY_ENUMERATE_SUB_KEYS;

Error MapRegistryError(LSTATUS status)
{
    switch (status) {
    case ERROR_SUCCESS: return Error::None;
    case ERROR_FILE_NOT_FOUND: return Error::FileNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS: return Error::AccessDenied;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES: return Error::InsufficientMemory;
    default: return Error::EntryNotFound;
    }
}

std::string PopPath()
{
    const std::string path = PopClipped();
    return path.substr(0, std::min<size_t>(path.find('\0'), kNameRoom - 1));
}

// Opens the key for the work, and answers the status of whichever of the two failed.
template <typename Work>
LSTATUS WithKey(HKEY parent, const std::string& path, REGSAM access, Work work)
{
    HKEY opened = nullptr;
    if (const LSTATUS status = RegOpenKeyExA(parent, path.c_str(), 0, access, &opened))
        return status;
    const Owned<HKEY> key{opened};
    return work(key.get());
}

LSTATUS ReadValue(HKEY key, const std::string& name, DWORD& type, std::string& data)
{
    DWORD size = 0;
    LSTATUS status = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
    if (status != ERROR_SUCCESS || size == 0)
        return status;
    data.resize(size);
    status = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    data.resize(status == ERROR_SUCCESS ? size : 0);
    return status;
}

LSTATUS ValueName(HKEY key, DWORD index, char (&name)[kNameRoom])
{
    DWORD size = kNameRoom;
    return RegEnumValueA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS SubKeyName(HKEY key, DWORD index, char (&name)[kNameRoom])
{
    DWORD size = kNameRoom;
    return RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS DeleteKeyTree(HKEY parent, const std::string& name)
{
    const LSTATUS emptied = WithKey(parent, name, KEY_ALL_ACCESS, [](HKEY key) {
        for (char child[kNameRoom];;) {
            if (const LSTATUS status = SubKeyName(key, 0, child))
                return status == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : status;
            if (const LSTATUS status = DeleteKeyTree(key, child))
                return status;
        }
    });
    return emptied == ERROR_SUCCESS ? RegDeleteKeyA(parent, name.c_str()) : emptied;
}

bool DeleteKeyByShell(HKEY parent, const std::string& name)
{
    const Owned<HMODULE> shell{LoadLibraryA("SHLWAPI.DLL")};
    LSTATUS(WINAPI * deleteKey)(HKEY, const char*) = nullptr;
    return FindFunction(deleteKey, shell.get(), "SHDeleteKeyA") && deleteKey(parent, name.c_str()) == ERROR_SUCCESS;
}

// An empty key name would stand for the parent itself, and wipe out all that is in it.
LSTATUS DeleteKey(HKEY root, std::string path)
{
    path.erase(path.find_last_not_of('\\') + 1);
    if (path.empty())
        return ERROR_FILE_NOT_FOUND;
    const size_t separator = path.rfind('\\');
    const std::string name = path.substr(separator + 1);
    path.resize(separator == path.npos ? 0 : separator);
    return WithKey(root, path, KEY_ALL_ACCESS, [&](HKEY parent) {
        return DeleteKeyByShell(parent, name) ? ERROR_SUCCESS : DeleteKeyTree(parent, name);
    });
}

void ListNames(HKEY root, QueueBlock* queue, REGSAM access, LSTATUS (*readName)(HKEY, DWORD, char (&)[kNameRoom]))
{
    const std::string path = PopPath();
    if (!queue)
        return;
    Mor$FREEqueue(queue);
    SetError(MapRegistryError(WithKey(root, path, access, [&](HKEY key) {
        const UfoPtr field{Mor$WHATqueue(queue, 1, 0)};
        char name[kNameRoom];
        for (DWORD index = 0;; ++index) {
            if (const LSTATUS status = readName(key, index, name))
                return status == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : status;
            if (field) {
                Mor$PushCString(name);
                field->Pop();
            }
            Mor$ADDqueue(queue);
        }
    })));
}

} // namespace

MOR_API void Mor$GETREG(HKEY root, Ufo* type)
{
    const std::string path = PopPath();
    const std::string name = PopClipped();
    DWORD storedType = REG_NONE;
    std::string data;
    const LSTATUS status =
        WithKey(root, path, kReadValues, [&](HKEY key) { return ReadValue(key, name, storedType, data); });
    PushText(RegistryDataToText(storedType, data));
    if (type)
        type->Assign(static_cast<long>(status == ERROR_FILE_NOT_FOUND ? REG_NONE : storedType));
    SetError(MapRegistryError(status));
}

MOR_API long Mor$PUTREG(HKEY root, long type)
{
    const std::string path = PopPath();
    const std::string name = PopClipped();
    const std::string data = TextToRegistryData(type, PopClipped());
    HKEY created = nullptr;
    LSTATUS status =
        RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &created, nullptr);
    if (status == ERROR_SUCCESS) {
        const Owned<HKEY> key{created};
        status =
            RegSetValueExA(key.get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()), data.size());
    }
    SetError(MapRegistryError(status));
    return status;
}

MOR_API void Mor$DELETEREG(HKEY root)
{
    const std::string path = PopPath();
    const std::string name = PopClipped();
    const auto deleteValue = [&](HKEY key) { return RegDeleteValueA(key, name.c_str()); };
    SetError(MapRegistryError(name.empty() ? DeleteKey(root, path) : WithKey(root, path, KEY_SET_VALUE, deleteValue)));
}

MOR_API void Mor$GETREGVALUES(HKEY root, QueueBlock* queue)
{
    ListNames(root, queue, kReadValues, ValueName);
}

MOR_API void Mor$GETREGSUBKEYS(HKEY root, QueueBlock* queue)
{
    ListNames(root, queue, kReadSubKeys, SubKeyName);
}
