// A module as the compiler would lay it out: descriptor, init table and THREAD variables.
#pragma once

#include <morvane/modules.h>

#include <vector>

class CompiledModule {
public:
    explicit CompiledModule(std::vector<ModuleInitRecord> initTable = {});
    CompiledModule(const CompiledModule&) = delete;
    ~CompiledModule();

    // As a DLL that the program loads at run time. It is unloaded at the latest by the destructor.
    bool Load();
    // The same for a module whose image is the one given.
    bool LoadAs(HINSTANCE image);
    void Unload();

    // As the program's EXE, which the close-down unregisters.
    bool RegisterAsProgram();

    // Unless LoadAs gave one, no real image is behind this handle.
    HINSTANCE Instance() { return image ? image : reinterpret_cast<HINSTANCE>(&marked.descriptor.build); }
    ModuleDescriptor& Descriptor() { return marked.descriptor; }

    alignas(4) MarkedModuleDescriptor marked;

protected:
    void UseTemplate(ThreadDataHeader& header, const void* end);

private:
    std::vector<ModuleInitRecord> initTable;
    ThreadDataHeader emptyTemplate;
    bool loaded = false;
    HINSTANCE image = nullptr;
};

// A module whose THREAD variables are the members of a plain structure, with their initial values.
template <typename Variables>
class ModuleWithThreadData : public CompiledModule {
public:
    explicit ModuleWithThreadData(std::vector<ModuleInitRecord> initTable = {}) : CompiledModule{std::move(initTable)}
    {
        UseTemplate(data.header, &data + 1);
    }

    ~ModuleWithThreadData() { Unload(); }

    Variables& Template() { return data.variables; }

    // The calling thread's variables.
    Variables& Own() { return *static_cast<Variables*>(THR$GetInstance(&data.variables, &data)); }

private:
    struct {
        ThreadDataHeader header;
        Variables variables{};
    } data;
};
