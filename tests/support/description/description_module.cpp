#include "foundation/system/system_settings.h"
#include "support/description/description.h"

#include <stdexcept>

DescriptionModule::DescriptionModule(const std::string& name, const std::vector<decl::Node>& structures)
{
    // Any small DLL will do as the container.
    char folder[MAX_PATH];
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, "dsc", 0, path);
    path_ = path;
    GetSystemDirectoryA(folder, MAX_PATH);
    CopyFileA((std::string{folder} + "\\msimg32.dll").c_str(), path, FALSE);

    std::vector<char> bytes = DescriptionResource(name, structures);
    std::string resourceName = name.substr(name.find('$') + 1) + "_RSC";
    const HANDLE update = BeginUpdateResourceA(path, TRUE);
    UpdateResourceA(update, "DABDUMP", CharUpperA(resourceName.data()), LANG_NEUTRAL, bytes.data(), bytes.size());
    module_ = EndUpdateResourceA(update, FALSE) ? LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE) : nullptr;
    if (!module_)
        throw std::runtime_error{"cannot write a description resource"};
    program_ = std::exchange(systemSettings.appInstance, module_);
}

DescriptionModule::~DescriptionModule()
{
    systemSettings.appInstance = program_;
    if (systemSettings.imageInstance == module_)
        systemSettings.imageInstance = program_;
    FreeLibrary(module_);
    DeleteFileA(path_.c_str());
}
