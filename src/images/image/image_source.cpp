/*
 * Finds the bytes of an image by name, first among a module's resources and then on disk, and
 * passes them to the loader of a format. The resulting image receives the size and date of the
 * source and, unless the request drops it, the source itself. A resource stays with its module,
 * whereas a file's global block passes to the image.
 */
#include "images/image/image_source.h"

#include "foundation/support/owned.h"
#include "foundation/system/system_settings.h"

#include <morvane/resources.h>
#include <morvane/os_files.h>

namespace {

struct LoadRequest {
    ImageHost* window;
    std::uint16_t flags;
    graphictarget* target;
    graphicfilterlist::MemoryLoader load;

    image* From(const void* bytes, std::uint32_t size) const { return load(window, bytes, size, flags, target); }
    bool KeepsSource() const { return !(flags & ImageFlag::DropSource); }
};

image* LoadFromResource(const LoadRequest& request, HINSTANCE module, const char* name)
{
    const HRSRC resource = FindNamedResource(module, name, "IMAGE");
    const HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    if (!loaded)
        return nullptr;
    const DWORD size = SizeofResource(module, resource);
    image* picture = request.From(LockResource(loaded), size);
    if (!picture)
        return nullptr;
    picture->setdatainfo(size, 0);
    if (request.KeepsSource()) {
        picture->module = module;
        picture->source = loaded;
        // Tells freedata not to free the handle, so it must be set together with `source`.
        picture->flags |= ImageFlag::FromResource;
    }
    return picture;
}

image* LoadFromFile(const LoadRequest& request, const char* name)
{
    OsHandle handle = 0;
    if (__OsOpenFile(name, &handle, OpenMode::Read | OpenMode::DenyNone) != 0)
        return nullptr;
    Owned<HANDLE> file{reinterpret_cast<HANDLE>(handle)};
    LARGE_INTEGER length{};
    // A length with a high part is 4 GB or more, which the 32-bit sizes used from here on cannot
    // express.
    if (!GetFileSizeEx(file.get(), &length) || length.HighPart != 0)
        return nullptr;
    OwnedGlobal block{GlobalAlloc(GMEM_MOVEABLE, length.LowPart)};
    // Declared after `block` and so destroyed before it: the memory is unlocked before the block
    // can be freed on an early return.
    const LockedGlobal locked{block.get()};
    unsigned long size = 0, date = 0;
    if (!locked || __OsReadFile(handle, length.LowPart, locked.data(), &size) != 0)
        return nullptr;
    __OsFileDate(handle, &date);
    // The date had to be read while the handle was open. Closing it here means the file is not
    // held during decoding.
    file.reset();

    image* picture = request.From(locked.data(), size);
    if (!picture)
        return nullptr;
    picture->setdatainfo(size, date);
    picture->flags &= ~ImageFlag::FromResource;
    if (request.KeepsSource())
        picture->source = block.release();
    return picture;
}

} // namespace

image* LoadImageSource(ImageHost* window, HINSTANCE module, const char* name, std::uint16_t flags,
                       graphictarget* target, graphicfilterlist::MemoryLoader load)
{
    const LoadRequest request{window, flags, target, load};
    if (module == ImageModule)
        module = systemSettings.imageInstance;
    // A resource that exists but is rejected by the loader also gives null, so the file is tried
    // in that case too.
    image* picture = module == FileModule ? nullptr : LoadFromResource(request, module, name);
    if (!picture)
        picture = LoadFromFile(request, name);
    if (picture)
        picture->name = name;
    return picture;
}
