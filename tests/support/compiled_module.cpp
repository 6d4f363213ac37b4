#include "support/compiled_module.h"

namespace {

// Registration clears a module's uninitialised data, because compiled start-up code registers before anything else
// runs. This program is running already, so its sections must no longer count as uninitialised.
void KeepUninitialisedData()
{
    auto* image = reinterpret_cast<char*>(GetModuleHandleA(nullptr));
    auto* headers = reinterpret_cast<IMAGE_NT_HEADERS*>(image + reinterpret_cast<IMAGE_DOS_HEADER*>(image)->e_lfanew);
    DWORD protection;
    VirtualProtect(image, headers->OptionalHeader.SizeOfHeaders, PAGE_READWRITE, &protection);
    for (auto& section : std::span{IMAGE_FIRST_SECTION(headers), headers->FileHeader.NumberOfSections})
        section.Characteristics &= ~IMAGE_SCN_CNT_UNINITIALIZED_DATA;
    VirtualProtect(image, headers->OptionalHeader.SizeOfHeaders, protection, &protection);
}

} // namespace

CompiledModule::CompiledModule(std::vector<ModuleInitRecord> records) : initTable{std::move(records)}
{
    ModuleDescriptor& module = Descriptor();
    module.initTable = initTable.data();
    module.initTableEnd = initTable.data() + initTable.size();
    module.version = morvaneVersion;
    module.release = morvaneRelease;
    module.build = morvaneBuild;
    UseTemplate(emptyTemplate, &emptyTemplate + 1);
}

CompiledModule::~CompiledModule()
{
    Unload();
}

void CompiledModule::UseTemplate(ThreadDataHeader& header, const void* end)
{
    ModuleDescriptor& module = Descriptor();
    header.module = &module;
    module.threadData = &header;
    module.threadDataInitialisedEnd = module.threadDataZeroStart = module.threadDataEnd = end;
}

bool CompiledModule::Load()
{
    const bool registered = __sysinit(Instance(), &Descriptor(), 0);
    loaded |= registered;
    return registered;
}

bool CompiledModule::LoadAs(HINSTANCE loaded)
{
    image = loaded;
    return Load();
}

void CompiledModule::Unload()
{
    if (std::exchange(loaded, false))
        __systerm(Instance(), &Descriptor(), 0);
}

bool CompiledModule::RegisterAsProgram()
{
    KeepUninitialisedData();
    Descriptor().isExe = true;
    return __sysinit(nullptr, &Descriptor(), 0);
}
