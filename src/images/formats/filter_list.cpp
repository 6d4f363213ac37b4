/*
 * Holds one process-wide list of image loaders and finds the one that can produce a picture.
 * Loading by name compares the extension of the name with each entry and tries the matches in
 * turn; loading from memory has no extension to go by, so it offers the bytes to each entry that
 * has a memory loader. The register functions fill the list through addfilter while the shared
 * instance is first built.
 */
#include "images/formats/formats.h"

#include "foundation/system/system_settings.h"
#include "images/image/image_name.h"

#include <morvane/resources.h>
#include <morvane/collation.h>

graphicfilterlist::graphicfilterlist()
{
    for (const auto add :
         {BmpRegister, GifRegister, PcxRegister, JpegRegister, PngRegister, IconRegister, EmfRegister, WmfRegister})
        add(*this);
}

graphicfilterlist& graphicfilterlist::Create()
{
    static graphicfilterlist list;
    return list;
}

int graphicfilterlist::addfilter(const char* extension, NameLoader byName, MemoryLoader fromMemory)
{
    // Inserting at the front means the latest registration is tried first, so a filter added after
    // start-up comes before a built-in one with the same extension.
    filters.insert(filters.begin(), {extension, byName, fromMemory});
    return 1;
}

image* graphicfilterlist::ImageFilter::loadbyname(ImageHost* window, HINSTANCE module, const char* name,
                                                  std::uint16_t flags, graphictarget* target) const
{
    const auto from = [&](HINSTANCE place) { return byName(window, place, name, flags, target); };
    // A file request that finds nothing falls through to the resources: first the window's own
    // module, then the shared image instance. Another module is tried once, with no fallback.
    if (module == FileModule) {
        if (image* picture = from(FileModule))
            return picture;
        module = ImageModule;
    }
    if (module == ImageModule && window) {
        const HINSTANCE own = window->ImageTraits().resourceModule;
        // The window's module is skipped when it equals the shared instance, which the last line
        // tries anyway.
        if (image* picture = own && own != systemSettings.imageInstance ? from(own) : nullptr)
            return picture;
    }
    return from(module == ImageModule ? systemSettings.imageInstance : module);
}

image* graphicfilterlist::loadimage(ImageHost* window, HINSTANCE module, const char* name, std::uint16_t flags,
                                    graphictarget* target)
{
    if (!name || !*name)
        return nullptr;
    // The tilde rules out the file system: "~a.bmp" asked of FileModule becomes "a.bmp" looked up
    // in the resources only.
    if (*name == '~') {
        ++name;
        if (module == FileModule)
            module = ImageModule;
    }
    if (NamesNoImage(name))
        flags |= ImageFlag::Empty;

    const std::string extension{ImageFormatExtension(name)};
    for (const ImageFilter& filter : filters) {
        if (!filter.byName || CollatedCompareNoCase(filter.extension.c_str(), extension.c_str()) != 0)
            continue;
        if (image* picture = filter.loadbyname(window, module, name, flags, target))
            return picture;
    }
    return nullptr;
}

image* graphicfilterlist::loadimagedata(ImageHost* window, const void* data, std::uint32_t size, std::uint16_t flags,
                                        graphictarget* target)
{
    if (!data || size == 0)
        return nullptr;
    for (const ImageFilter& filter : filters) {
        ImagePtr picture{filter.fromMemory ? filter.fromMemory(window, data, size, flags, target) : nullptr};
        if (!picture)
            continue;
        const bool keepsSource = picture->keepsdata() || !(flags & ImageFlag::DropSource);
        // The first loader to accept the bytes ends the search. If the source then has to be kept
        // but cannot be copied, the result is null and no later filter is tried.
        return !keepsSource || picture->copydata(data, size) ? picture.release() : nullptr;
    }
    return nullptr;
}
