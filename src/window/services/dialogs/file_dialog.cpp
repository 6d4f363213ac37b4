#include <morvane/common_dialogs.h>

#include "core/stack/stack_text.h"
#include "foundation/os/os_version.h"
#include "foundation/system/system_settings.h"
#include "window/builtins/targets.h"
#include "window/services/dialogs/dialog_support.h"
#include "window/services/dialogs/file_dialog_parts.h"

#include <morvane/os_files.h>
#include <morvane/system.h>

#include <commdlg.h>

namespace {

constexpr size_t kLongestTitle = 79;
constexpr size_t kLeastNameRoom = MAX_PATH;
constexpr DWORD kOldStructureSize = 76; // without the fields that Windows 2000 added
constexpr int kOldStructureVersion = 6;
constexpr DWORD kLongNames = 0x00200000; // OFN_LONGNAMES
constexpr DWORD kAlways = OFN_SHAREAWARE | OFN_HIDEREADONLY;
constexpr DWORD kChooseDirectory =
    OFN_NOTESTFILECREATE | OFN_PATHMUSTEXIST | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
constexpr char kDirectoryFilter[] = "*.*\0*.*\0";
// The classic dialog wants a file name before OK; what comes back is cut to its directory.
constexpr char kPlaceholderName[] = "XXYZZY.NIG";

DWORD FlagsFromBits(unsigned flags)
{
    DWORD chosen = 0;
    if (flags & FileDialogFlag::KeepDirectory)
        chosen |= OFN_NOCHANGEDIR;
    if (flags & FileDialogFlag::MultiSelect)
        chosen |= OFN_ALLOWMULTISELECT;
    if (flags & FileDialogFlag::Explorer)
        chosen |= OFN_EXPLORER;
    if ((flags & FileDialogFlag::CreatePrompt) && !(flags & FileDialogFlag::Directory))
        chosen |= OFN_CREATEPROMPT;
    return chosen;
}

DWORD LongNames()
{
    return Wsl$GetLFNEnabled() ? kLongNames : 0;
}

bool IsDirectory(const std::string& name)
{
    unsigned long attributes = 0;
    return !name.empty() && __OsGetFileAttributes(name.c_str(), &attributes) == ERROR_SUCCESS &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The name must make a full path in the file system's code page.
std::string UsableInitialName(const std::string& name)
{
    std::string system = name;
    if (!AreFileApisANSI() && !system.empty())
        CharToOemA(name.c_str(), system.data());
    char full[MAX_PATH];
    if (system.empty() || GetFullPathNameA(system.c_str(), sizeof full, full, nullptr) == 0)
        return {};
    return name;
}

std::string CurrentDirectory()
{
    char directory[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof directory, directory);
    return directory;
}

class FileDialog {
public:
    FileDialog(Ufo* file, unsigned flags, int* index) : file{file}, flags{flags}, index{index}
    {
        title = PopClipped().substr(0, kLongestTitle);
        filter = FilterList(PopText());
        defaultExtension = (flags & 0xA8) == FileDialogFlag::DefaultExtension
                               ? DefaultExtensionOf(filter, index ? *index : 1)
                               : std::string{};
        initialName = UsableInitialName(VariableText(file));
        name.assign(std::max<size_t>(kLeastNameRoom, (file ? file->Size() : 0) + 1), '\0');
    }

    int Run()
    {
        if ((flags & FileDialogFlag::Explorer) && (flags & FileDialogFlag::Directory)) {
            initialName.copy(name.data(), name.size() - 1);
            return Store(BrowseForFolder(name, title, !(flags & FileDialogFlag::KeepDirectory)));
        }
        OPENFILENAMEA request = Request();
        int result = 0;
        {
            const ThreadLockReleased unlocked;
            result = (flags & FileDialogFlag::Directory) ? ChooseDirectory(request) : ChooseFile(request);
        }
        if (result && (flags & 0x38) == (FileDialogFlag::Explorer | FileDialogFlag::MultiSelect))
            JoinSelection(name);
        return Store(result);
    }

private:
    OPENFILENAMEA Request()
    {
        OPENFILENAMEA request{};
        request.lStructSize = WindowsVersionCode() <= kOldStructureVersion ? kOldStructureSize : sizeof request;
        request.hwndOwner = TargetWindowHandle();
        request.lpstrFilter = filter.c_str();
        request.nFilterIndex = index ? *index : 1;
        request.lpstrFile = name.data();
        request.nMaxFile = name.size();
        request.Flags = kAlways | FlagsFromBits(flags) | LongNames();
        request.lpstrTitle = title.empty() ? nullptr : title.c_str();
        request.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
        return request;
    }

    int ChooseDirectory(OPENFILENAMEA& request)
    {
        request.lpstrFilter = kDirectoryFilter;
        request.nFilterIndex = 1;
        request.lpstrInitialDir = initialName.c_str();
        std::string{kPlaceholderName}.copy(name.data(), name.size() - 1);
        request.lpstrTitle = title.c_str();
        request.hInstance = systemSettings.libraryInstance;
        request.lpTemplateName = "CHOOSEDIR";
        request.lpfnHook = ChooseDirHook;
        request.Flags = kChooseDirectory | LongNames() | (request.Flags & OFN_NOCHANGEDIR);
        if (!GetSaveFileNameA(&request))
            return 0;
        const size_t separator = std::string_view{name.c_str()}.rfind('\\');
        name.resize(separator == std::string::npos ? 0 : separator + 1);
        return 1;
    }

    int ChooseFile(OPENFILENAMEA& request)
    {
        const std::string saved = CurrentDirectory();
        const bool startsInDirectory = IsDirectory(initialName) || initialName.ends_with('\\');
        if (startsInDirectory) {
            request.lpstrInitialDir = initialName.c_str();
        } else {
            request.lpstrInitialDir = saved.c_str();
            initialName.copy(name.data(), name.size() - 1);
        }
        BOOL chosen = FALSE;
        if (flags & FileDialogFlag::Save) {
            if (!(flags & FileDialogFlag::NoChecks))
                request.Flags |= OFN_OVERWRITEPROMPT;
            chosen = GetSaveFileNameA(&request);
        } else {
            if (!(flags & FileDialogFlag::NoChecks))
                request.Flags |= OFN_FILEMUSTEXIST;
            request.Flags |= OFN_PATHMUSTEXIST;
            chosen = GetOpenFileNameA(&request);
        }
        if (!chosen)
            return 0;
        if (index)
            *index = request.nFilterIndex;
        if (startsInDirectory && (flags & FileDialogFlag::KeepDirectory))
            SetCurrentDirectoryA(saved.c_str());
        return 1;
    }

    int Store(int result) const
    {
        if (result)
            AssignText(file, name.c_str());
        return result;
    }

    Ufo* file;
    unsigned flags;
    int* index;
    std::string title;
    std::string filter;
    std::string defaultExtension;
    std::string initialName;
    std::string name;
};

} // namespace

MOR_API int Mor$FILEDIALOGA(Ufo* file, unsigned flags, int* index)
{
    if (const auto hook = systemSettings.HookAs<int(Ufo*, int*)>(Hook::FileDialogA))
        return hook(file, index);
    if (!CurrentThreadRecord())
        return 0;
    return FileDialog{file, flags, index}.Run();
}

MOR_API int Mor$FILEDIALOG(Ufo* file, unsigned flags)
{
    if (const auto hook = systemSettings.HookAs<int(Ufo*, unsigned)>(Hook::FileDialog))
        return hook(file, flags);
    return Mor$FILEDIALOGA(file, flags, nullptr);
}
