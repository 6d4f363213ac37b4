/*
 * Loads Windows metafiles that begin with a placeable header, and draws them, lends out their
 * handle or copies them to the clipboard. LoadFromMemory insists on the header's key and cuts out
 * the records; the constructor works out the size in pixels and gives the records to the system
 * only if WmfRecordsFit accepts them. Otherwise metafile stays null, the image counts as empty,
 * and the methods that use the metafile do nothing.
 */
#include "foundation/support/clipboard.h"
#include "images/formats/formats.h"
#include "images/formats/metafile_image.h"
#include "images/formats/metafile_records.h"
#include "images/formats/placeable_header.h"
#include "images/image/image_source.h"

namespace {

constexpr int twipsPerInch = 1440;

SIZE ScreenResolution()
{
    const WindowDC screen;
    return {GetDeviceCaps(screen.get(), LOGPIXELSX), GetDeviceCaps(screen.get(), LOGPIXELSY)};
}

class WmfImage : public MetafileImage {
public:
    WmfImage(const PlaceableHeader& header, Bytes records, SIZE resolution, std::uint16_t flags);

    static image* LoadFromMemory(ImageHost* window, const void* data, std::uint32_t size, std::uint16_t flags,
                                 graphictarget*);

    void defaultext(char* out) override { std::strcpy(out, ".wmf"); }
    int isempty() override { return !metafile; }
    int gethandle(ImageHandle* out) override;
    void copytoclipboard(HWND owner) override;
    void drawat(HDC dc, int x, int y, int cx, int cy) override;

private:
    Owned<HMETAFILE> metafile;
    RECT bounds; // in the metafile's units
};

image* WmfImage::LoadFromMemory(ImageHost* window, const void* data, std::uint32_t size, std::uint16_t flags,
                                graphictarget*)
{
    ByteReader file{BytesAt(data, size)};
    const auto header = file.Read<PlaceableHeader>();
    // mtSize counts 16-bit words. The optional is empty when the data ends before that field.
    const std::optional words = ReadAt<DWORD>(file.Rest(), offsetof(METAHEADER, mtSize));
    if (!words || header.key != PlaceableHeader::expectedKey)
        return nullptr;
    // Takes no more than the data holds: a claim of 500 words with 601 bytes left yields 600
    // bytes. WmfRecordsFit then refuses them, as the claim does not match.
    const Bytes records = file.Take(2 * std::min<std::size_t>(*words, file.Remaining() / 2));
    return new WmfImage{header, records, window ? window->ImageResolution() : ScreenResolution(), flags};
}

WmfImage::WmfImage(const PlaceableHeader& header, Bytes records, SIZE resolution, std::uint16_t flags)
    : MetafileImage{flags}, bounds{header.left, header.top, header.right, header.bottom}
{
    // The bounds become pixels by way of inches: 2880 units at 1440 to the inch and 96 pixels to
    // the inch make 192.
    width = MulDiv(bounds.right - bounds.left, resolution.cx, header.unitsPerInch);
    height = MulDiv(bounds.bottom - bounds.top, resolution.cy, header.unitsPerInch);
    if (!IsEmptyImage() && WmfRecordsFit(records))
        metafile.reset(SetMetaFileBitsEx(records.size(), records.data()));
}

int WmfImage::gethandle(ImageHandle* out)
{
    if (!metafile)
        return 0;
    const SIZE resolution = ScreenResolution();
    out->kind = ImageHandle::Metafile;
    // The image keeps ownership; the handle is valid only as long as the image lives.
    out->handle = metafile.get();
    out->xExtent = MulDiv(bounds.right - bounds.left, twipsPerInch, resolution.cx);
    out->yExtent = MulDiv(bounds.bottom - bounds.top, twipsPerInch, resolution.cy);
    return 1;
}

void WmfImage::copytoclipboard(HWND owner)
{
    if (!metafile)
        return;
    Owned<HMETAFILE> copy{CopyMetaFileA(metafile.get(), nullptr)};
    OwnedGlobal block{GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT))};
    const OpenedClipboard clipboard{owner};
    // Everything that can fail beforehand is checked before the clipboard is emptied, so a failure
    // here leaves its contents alone.
    if (!copy || !block || !clipboard)
        return;
    *reinterpret_cast<METAFILEPICT*>(LockedGlobal{block.get()}.data()) = {MM_ANISOTROPIC, 0, 0, copy.get()};
    EmptyClipboard();
    // Once the clipboard has the block, the metafile named in it belongs to the system too, so
    // copy must let go. If Put fails, copy still deletes it.
    if (clipboard.Put(CF_METAFILEPICT, std::move(block)))
        copy.release();
}

void WmfImage::drawat(HDC dc, int x, int y, int cx, int cy)
{
    if (!metafile)
        return;
    const SavedDC saved{dc};
    // Must come before the extents, which the fixed mapping modes ignore. Together the calls map
    // the bounds onto the box at x, y.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, bounds.left, bounds.top, nullptr);
    SetWindowExtEx(dc, bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr);
    // Shifts the origin instead of setting it, so an offset the DC already has still counts.
    OffsetViewportOrgEx(dc, x, y, nullptr);
    SetViewportExtEx(dc, cx, cy, nullptr);
    // The rectangle is in the metafile's units and so needs the mapping set above.
    IntersectClipRect(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
    PlayMetaFile(dc, metafile.get());
}

} // namespace

void WmfRegister(graphicfilterlist& list)
{
    list.addfilter(".WMF", LoadByName<WmfImage::LoadFromMemory>, WmfImage::LoadFromMemory);
    // Files named .TMP are tried as metafiles when loaded by name; no loader from memory is given
    // for them.
    list.addfilter(".TMP", LoadByName<WmfImage::LoadFromMemory>, nullptr);
}
