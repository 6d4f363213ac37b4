// Turns the names by which programs know their resources, cursors and icons into those things.
#include <morvane/resources.h>

#include "core/numbers/number_text.h"
#include "foundation/system/system_settings.h"
#include "images/resources/resource_bytes.h"

#include <morvane/collation.h>
#include <morvane/windows_version.h>

#include <string>

namespace {

constexpr char resourceMark = '~';

// ImageModule is a placeholder for the module recorded in the system settings, which loading a
// description image sets to the module where it was found.
HINSTANCE ActualModule(HINSTANCE module)
{
    return module == ImageModule ? systemSettings.imageInstance : module;
}

// Drops the mark of a resource name and settles where the name is to be looked for.
std::string_view ChooseModule(std::string_view name, HINSTANCE* module)
{
    // With FileModule, "~logo" means the resource "logo" of the image module, while "logo" stays
    // the name of a file. The caller's module is changed to match.
    if (name.starts_with(resourceMark)) {
        name.remove_prefix(1);
        if (*module == FileModule)
            *module = ImageModule;
    }
    *module = ActualModule(*module);
    return name;
}

// Brings a name to the spelling used for the lookup: "app.logo" becomes "APP_LOGO".
std::string ResourceName(std::string_view name)
{
    std::string normal{name};
    for (char& character : normal)
        character = character == '.' ? '_' : static_cast<char>(Mor$isftoupper(character));
    return normal;
}

// Encoded identifiers are one higher than the resource number, so 0x7F01 means 0x7F00. Callers
// turn 0 away first.
const char* ResourceNumber(const EncodedImageName& name)
{
    return MAKEINTRESOURCEA(name.identifier - 1);
}

HINSTANCE ModuleOf(const EncodedImageName& name)
{
    // A null module makes Windows look among its own cursors and icons.
    return name.kind == EncodedImageName::Library ? Wsl$GetLibInstance() : nullptr;
}

// Three of the language's standard cursors are no longer what Windows has under their numbers.
const char* SystemCursor(const EncodedImageName& name)
{
    // The case values are encoded identifiers, thus one above the Windows number: 0x7F81 stands
    // for 32640.
    enum : WORD { Size = 0x7F81, Icon = 0x7F82, Spare = 0x7F88, SpareReplacement = 32517 };
    switch (name.identifier) {
    case Size: return IDC_SIZEALL;
    case Icon: return IDC_ARROW;
    case Spare: return MAKEINTRESOURCEA(SpareReplacement);
    default: return ResourceNumber(name);
    }
}

// The system's icons come in these sizes only.
int SystemIconSide(int wanted)
{
    // 20 gives 16, and 40 gives 32; 64 gives 48 from Windows XP on and 32 before.
    if (wanted < 24)
        return 16;
    return wanted > 40 && Wsl$GetWindowsVersion() >= WindowsVersion::WindowsXP ? 48 : 32;
}

HICON LoadSystemIcon(const char* number, UINT flags, int width, int height)
{
    int cx = 0;
    int cy = 0;
    // One missing dimension is enough to leave both to the system's default size, for which cx and
    // cy stay 0.
    if (width == 0 || height == 0)
        flags |= LR_DEFAULTSIZE;
    if (!(flags & LR_DEFAULTSIZE)) {
        cx = SystemIconSide(width);
        cy = SystemIconSide(height);
        EqualiseIconSize(&cx, &cy, width, height);
    }
    // LR_SHARED leaves the icon with the system, so the receiver must not destroy it.
    return static_cast<HICON>(LoadImageA(nullptr, number, IMAGE_ICON, cx, cy, flags | LR_SHARED));
}

HCURSOR LoadSharedCursor(HINSTANCE module, const char* name, UINT flags)
{
    return static_cast<HCURSOR>(LoadImageA(module, name, IMAGE_CURSOR, 0, 0, flags | LR_SHARED | LR_DEFAULTSIZE));
}

constexpr int noIndex = -1;

// Takes "[index]" off the end of a name.
int CutIndex(std::string_view& name)
{
    // "icons.dll[3]" gives 3 and leaves "icons.dll". Without a closing bracket at the end or an
    // opening one before it, the name stays whole and the result is noIndex.
    const std::size_t bracket = name.rfind('[');
    if (!name.ends_with(']') || bracket == name.npos)
        return noIndex;
    const int index = ReadLong(name.data() + bracket + 1);
    name = name.substr(0, bracket);
    return index;
}

} // namespace

// The form is four bytes: the mark, the kind, then the identifier with its low byte first, so 01
// 7F gives 0x7F01. The name must not be null; ordinary names give nullopt.
std::optional<EncodedImageName> DecodeImageName(const char* name)
{
    if (name[0] != EncodedImageName::Mark ||
        (name[1] != EncodedImageName::System && name[1] != EncodedImageName::Library))
        return std::nullopt;
    return EncodedImageName{static_cast<EncodedImageName::Kind>(name[1]), MAKEWORD(name[2], name[3])};
}

HRSRC FindNamedResource(HINSTANCE module, const char* name, const char* type)
{
    if (!name || module == FileModule)
        return nullptr;
    // ChooseModule changes only this function's copy of the module.
    const std::string normal = ResourceName(ChooseModule(name, &module));
    return normal.size() < MAX_PATH ? FindResourceA(module, normal.c_str(), type) : nullptr;
}

void* WslUtil$LoadNamedResource(HINSTANCE module, const char* name, const char* type, std::uint32_t* size)
{
    // Resolved here as well, because ResourceBytes needs the real module and FindNamedResource
    // does not pass its own back.
    module = ActualModule(module);
    const Bytes bytes = ResourceBytes(module, FindNamedResource(module, name, type));
    // On failure `size` keeps its old value, so callers have to test the pointer.
    if (bytes.data() && size)
        *size = bytes.size();
    return const_cast<std::uint8_t*>(bytes.data());
}

// Empty because LoadNamedResource allocates no copy that would have to be freed.
void WslUtil$FreeResourcePtr(void*) {}

// An encoded name that cannot be loaded gives null, whereas any other name that fails falls back
// to the arrow. `module` is both input and output: it ends as the module that was searched.
HCURSOR LoadNamedCursor(const char* name, HINSTANCE* module, UINT loadFlags)
{
    if (!name || !*name)
        return nullptr;
    if (const std::optional encoded = DecodeImageName(name)) {
        if (encoded->identifier == 0)
            return nullptr;
        *module = ModuleOf(*encoded);
        const bool isSystem = encoded->kind == EncodedImageName::System;
        return LoadSharedCursor(*module, isSystem ? SystemCursor(*encoded) : ResourceNumber(*encoded), loadFlags);
    }

    const std::string_view text = ChooseModule(name, module);
    // The module is still FileModule only if the name had no mark, so `name` is the plain file
    // name here.
    const HCURSOR cursor = *module == FileModule ? LoadCursorFromFileA(name)
                                                 : LoadSharedCursor(*module, ResourceName(text).c_str(), loadFlags);
    return cursor ? cursor : LoadCursorA(nullptr, IDC_ARROW);
}

// Tries the meanings of a name in order: an encoded number, a resource, then a file with or
// without an icon index. `module` is updated as in LoadNamedCursor.
HICON WslUtil$LoadNamedIcon(const char* name, HINSTANCE* module, UINT loadFlags, int width, int height)
{
    if (!name)
        return nullptr;
    if (const std::optional encoded = DecodeImageName(name)) {
        if (encoded->identifier == 0)
            return nullptr;
        *module = ModuleOf(*encoded);
        if (encoded->kind == EncodedImageName::System)
            return LoadSystemIcon(ResourceNumber(*encoded), loadFlags, width, height);
        return LoadSizedIconImage(*module, ResourceNumber(*encoded), IMAGE_ICON, width, loadFlags, height);
    }

    std::string_view text = name;
    if (text.size() >= MAX_PATH)
        return nullptr;
    // Cut off before the module is known; for a resource the index is then ignored.
    const int index = CutIndex(text);
    // A copy, because the shortened view no longer ends in a null character, which the calls below
    // need.
    const std::string plain{ChooseModule(text, module)};
    if (*module != FileModule)
        return LoadSizedIconImage(*module, ResourceName(plain).c_str(), IMAGE_ICON, width, loadFlags, height);
    if (index == noIndex) {
        // An icon from a file is not loaded as shared, even if the caller asks for that.
        const UINT fileFlags = (loadFlags & ~LR_SHARED) | LR_LOADFROMFILE;
        return LoadSizedIconImage(systemSettings.imageInstance, plain.c_str(), IMAGE_ICON, width, fileFlags, height);
    }
    const HICON icon = ExtractFileIcon(plain.c_str(), index, width, height);
    // 1 is no handle: the Windows function ExtractIcon returns it for a file that is no program,
    // library or icon file. Callers get null instead.
    return icon == reinterpret_cast<HICON>(1) ? nullptr : icon;
}
