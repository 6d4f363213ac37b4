#include <morvane/running_programs.h>

#include "core/stack/stack_text.h"
#include "foundation/errors/unwinding.h"
#include "foundation/process/library_init.h"

#include <morvane/hash_table.h>

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <utility>

namespace {

constexpr size_t kLongestName = MAX_PATH - 1;
constexpr int kNoSuchEntry = -1;
// What a failed load reports when the system gives no reason.
constexpr int kUnexplainedLoadFailure = ERROR_INVALID_DATA;

class LoadedDll final : public HashElement {
public:
    ~LoadedDll() override
    {
        if (module)
            FreeLibrary(module);
    }

    HMODULE module = nullptr;
};

// The DLLs that CALL holds, by the name that the program gave, with a use for each CALL that keeps it loaded.
class LoadedDllTable final : public ProtectedHashTable {
public:
    LoadedDllTable() : ProtectedHashTable(kTextKeys) {}
    ~LoadedDllTable() { Kill(false); }

    // Loads the DLL unless the table has it, and takes a use of it. Answers 0 or the system's error.
    int Take(const std::string& name, HMODULE& module)
    {
        Lock();
        const Finally unlock{[this] { Release(); }};
        if (auto* loaded = static_cast<LoadedDll*>(HFind(name.c_str()))) {
            loaded->HLink();
            module = loaded->module;
            return 0;
        }
        module = LoadLibraryA(name.c_str());
        if (!module) {
            const DWORD error = GetLastError();
            return error ? static_cast<int>(error) : kUnexplainedLoadFailure;
        }
        // Without its element nothing would hold the module for the call.
        auto* added = static_cast<LoadedDll*>(HAdd(name.c_str()));
        if (!added) {
            FreeLibrary(std::exchange(module, nullptr));
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        added->module = module;
        return 0;
    }

    void Drop(const std::string& name)
    {
        Lock();
        const Finally unlock{[this] { Release(); }};
        HDelete(HFind(name.c_str()));
    }

protected:
    HashElement* MOR_CDECL NewHashElement() const override { return new (std::nothrow) LoadedDll; }
};

LoadedDllTable* loadedDlls = nullptr;

void CreateTable()
{
    loadedDlls = new LoadedDllTable;
}

void DestroyTable()
{
    delete std::exchange(loadedDlls, nullptr);
}

const LibraryInit init{{.priority = InitPriority::Default, .processInit = CreateTable, .processTerm = DestroyTable}};

std::string PopName()
{
    return PopClipped().substr(0, kLongestName);
}

FARPROC FindEntry(HMODULE module, const std::string& entry)
{
    if (!entry.empty() && std::isdigit(static_cast<unsigned char>(entry[0])))
        return GetProcAddress(module, MAKEINTRESOURCEA(std::strtoul(entry.c_str(), nullptr, 10)));
    return GetProcAddress(module, entry.c_str());
}

} // namespace

MOR_API int Mor$CALL(int flags)
{
    const std::string name = PopName();
    const std::string entry = PopName();
    HMODULE module = nullptr;
    if (const int error = loadedDlls->Take(name, module))
        return error;
    int result = kNoSuchEntry;
    if (const auto procedure = reinterpret_cast<void (*)()>(FindEntry(module, entry))) {
        procedure();
        result = 0;
    }
    if ((flags & 1) == 0)
        loadedDlls->Drop(name);
    return result;
}

MOR_API void Mor$UNLOAD()
{
    loadedDlls->Drop(PopName());
}
