/*
 * Loads enhanced metafiles as images and plays them through GDI. The loader checks the type and
 * signature of the header; the constructor then takes the size from the bounds, has PlayableEmf
 * rebuild the bytes and makes the metafile handle from the result. If that fails the image stays
 * empty, and the methods that use the handle do nothing. The palette is read once at loading and
 * selected for each drawing.
 */
#include "foundation/support/clipboard.h"
#include "images/formats/formats.h"
#include "images/formats/metafile_image.h"
#include "images/formats/metafile_records.h"
#include "images/image/image_source.h"

namespace {

constexpr std::uint32_t smallestEmfFile = 109;
constexpr WORD paletteVersion = 0x300;

// The bounds include both edges, so 0 to 99 spans 100. The 64-bit sum cannot overflow, and the
// clamp brings it back into an int.
int Span(std::int64_t low, std::int64_t high)
{
    return std::clamp<std::int64_t>(high - low + 1, INT_MIN, INT_MAX);
}

class EmfImage : public MetafileImage {
public:
    EmfImage(Bytes bytes, const ENHMETAHEADER& header, std::uint16_t flags);

    static image* LoadFromMemory(ImageHost*, const void* data, std::uint32_t size, std::uint16_t flags, graphictarget*);

    void defaultext(char* out) override { std::strcpy(out, ".emf"); }
    int isempty() override { return !metafile; }
    int gethandle(ImageHandle* out) override;
    void copytoclipboard(HWND owner) override;
    void drawat(HDC dc, int x, int y, int cx, int cy) override;

private:
    void ReadPalette(WORD count);

    Owned<HENHMETAFILE> metafile;
    std::vector<PALETTEENTRY> palette; // a LOGPALETTE, whose header takes the room of one entry
};

image* EmfImage::LoadFromMemory(ImageHost*, const void* data, std::uint32_t size, std::uint16_t flags, graphictarget*)
{
    // The limit is above the 108 bytes of ENHMETAHEADER, so the read below has a value.
    if (size < smallestEmfFile)
        return nullptr;
    const Bytes bytes = BytesAt(data, size);
    const ENHMETAHEADER header = *ReadAt<ENHMETAHEADER>(bytes, 0);
    if (header.iType != EMR_HEADER || header.dSignature != ENHMETA_SIGNATURE)
        return nullptr;
    return new EmfImage{bytes, header, flags};
}

EmfImage::EmfImage(Bytes bytes, const ENHMETAHEADER& header, std::uint16_t flags) : MetafileImage{flags}
{
    width = Span(header.rclBounds.left, header.rclBounds.right);
    height = Span(header.rclBounds.top, header.rclBounds.bottom);
    if (IsEmptyImage())
        return;
    const std::vector playable = PlayableEmf(bytes);
    // PlayableEmf answers with an empty vector for a metafile that it rejects.
    if (playable.size() < sizeof header)
        return;
    metafile.reset(SetEnhMetaFileBits(playable.size(), playable.data()));
    const std::uint32_t entries = *ReadAt<std::uint32_t>(playable, offsetof(ENHMETAHEADER, nPalEntries));
    // The count has to fit the WORD of a LOGPALETTE, and a palette cannot have more entries than
    // the metafile has room for.
    const std::size_t mostEntries = std::min<std::size_t>(UINT16_MAX, playable.size() / sizeof(PALETTEENTRY));
    if (metafile && entries > 0 && entries <= mostEntries)
        ReadPalette(entries);
}

void EmfImage::ReadPalette(WORD count)
{
    // The version and the count are two WORDs, as large as one entry: 16 colours take 17 elements,
    // with the colours from index 1 on.
    palette.resize(1 + count);
    const WORD head[] = {paletteVersion, count};
    std::memcpy(palette.data(), head, sizeof head);
    // With the vector cleared, drawat plays with the palette that the DC already has.
    if (GetEnhMetaFilePaletteEntries(metafile.get(), count, &palette[1]) == GDI_ERROR)
        palette.clear();
}

int EmfImage::gethandle(ImageHandle* out)
{
    if (!metafile)
        return 0;
    out->kind = ImageHandle::EnhancedMetafile;
    // The image still owns this handle; no copy is made.
    out->handle = metafile.get();
    return 1;
}

void EmfImage::copytoclipboard(HWND owner)
{
    if (!metafile)
        return;
    if (const OpenedClipboard clipboard{owner}) {
        EmptyClipboard();
        // The clipboard becomes the owner of what it is given, so it gets a copy.
        clipboard.Put(CF_ENHMETAFILE, Owned<HENHMETAFILE>{CopyEnhMetaFileA(metafile.get(), nullptr)});
    }
}

void EmfImage::drawat(HDC dc, int x, int y, int cx, int cy)
{
    if (!metafile)
        return;
    const Owned<HPALETTE> own{palette.empty() ? nullptr : CreatePalette(reinterpret_cast<LOGPALETTE*>(palette.data()))};
    const HPALETTE previous = own ? SelectPalette(dc, own.get(), TRUE) : nullptr;
    if (own)
        RealizePalette(dc);

    // The player leaves a layout that the records set on the DC.
    const RECT box{x, y, x + cx, y + cy};
    const int mapMode = SetMapMode(dc, MM_ANISOTROPIC);
    const DWORD layout = GetLayout(dc);
    PlayEnhMetaFile(dc, metafile.get(), &box);
    SetLayout(dc, layout);
    SetMapMode(dc, mapMode);

    if (own) {
        // Puts the old palette back before `own` deletes its palette at the end of the scope.
        SelectPalette(dc, previous, TRUE);
        RealizePalette(dc);
    }
}

} // namespace

void EmfRegister(graphicfilterlist& list)
{
    list.addfilter(".EMF", LoadByName<EmfImage::LoadFromMemory>, EmfImage::LoadFromMemory);
}
