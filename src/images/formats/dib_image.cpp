/*
 * Loads BMP pictures and does the drawing, turning, palette and clipboard work shared by images
 * that are shown as a DIB. An operation that needs the pixels makes a LockedDib, which takes the
 * image's own block or else its source bytes and asks the virtual Picture what to show. Turning
 * and palette reduction build a new block and hand it to setdib. Such locks are kept in narrow
 * scopes, so that they are gone before the block is replaced or the image released.
 */
#include "images/formats/dib_image.h"

#include "foundation/support/clipboard.h"
#include "images/dib/colour_math.h"
#include "images/dib/turning.h"
#include "images/formats/formats.h"

#include <morvane/palette.h>
#include <morvane/value_stack.h>

namespace {

constexpr std::uint32_t smallestBmpFile = 59;
constexpr std::size_t largestPushedDib = 0xFFF0;
constexpr int fullTurn = 3600;

// A picture must not take the system palette away from the active window.
void KeepPaletteInBackground(HDC dc)
{
    // SelectPalette is the way to learn the current palette, so the default one goes in for a
    // moment. The DC ends with the palette that it had, now selected as a background one.
    const HPALETTE previous = SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), TRUE);
    SelectPalette(dc, previous, TRUE);
}

// Compares the angle without its whole turns, so 4500 is looked up as 900. An angle that equals
// none of the three listed turns gives nothing.
std::optional<Turn> TurnOf(std::int64_t angle)
{
    for (const Turn turn : {Turn::Quarter, Turn::Half, Turn::ThreeQuarters}) {
        if (angle % fullTurn == static_cast<int>(turn))
            return turn;
    }
    return std::nullopt;
}

} // namespace

// The image's DIB and the picture that it shows; an empty image has neither.
class DibImage::LockedDib {
public:
    explicit LockedDib(DibImage& owner) : source{owner}, block{owner.dibBlock.get()}
    {
        if (owner.IsEmptyImage())
            return;
        // The image's own block goes first, as it holds the result of a turn or a reduction. The
        // bytes are a view of locked memory, to be used only while this object lives.
        bytes = block ? block.bytes() : source.bytes;
        picture = owner.Picture(bytes);
    }

    Bytes bytes;
    std::optional<DibPicture> picture;

private:
    LockedSource source;
    LockedGlobal block;
};

void BmpRegister(graphicfilterlist& list)
{
    list.addfilter(".BMP", LoadByNameKeepingSource<DibImage::LoadFromMemory>, DibImage::LoadFromMemory);
}

image* DibImage::LoadFromMemory(ImageHost* window, const void* data, std::uint32_t size, std::uint16_t flags,
                                graphictarget*)
{
    return size < smallestBmpFile ? nullptr : LoadAs<DibImage>(window, BytesAt(data, size), flags);
}

DibImage* DibImage::createsized(int width, int height, std::uint16_t flags)
{
    auto* picture = new DibImage{flags};
    picture->width = width;
    picture->height = height;
    return picture;
}

DibImage::~DibImage()
{
    // The record is borrowed, so it is told of the change and not freed.
    if (palette)
        palette->MarkChanged();
}

bool DibImage::load(Bytes bytes, ImageHost* window)
{
    // Decoding goes first: an image that fails here has no palette record yet, and its destructor
    // then leaves the window's palette alone.
    if (!decode(bytes, window && window->ImageTraits().isReport))
        return false;
    attach(window);
    return true;
}

void DibImage::attach(ImageHost* window)
{
    fitreport(window);
    palette = window ? window->ImageTraits().palette : nullptr;
    if (palette)
        palette->MarkChanged();
}

// Keeps only the size. The picture is parsed again from the bytes whenever a LockedDib is made.
bool DibImage::decode(Bytes bytes, bool)
{
    const std::optional picture = DibPicture::FromBmpFile(bytes);
    if (!picture)
        return false;
    width = picture->Width();
    height = picture->Height();
    return true;
}

int DibImage::pushdata()
{
    if (image::pushdata())
        return 1;
    const LockedDib dib{*this};
    // A DIB of 65520 bytes is still pushed; a larger one gives 0, as an empty one does.
    if (dib.bytes.empty() || dib.bytes.size() > largestPushedDib)
        return 0;
    PushBytes(dib.bytes);
    return 1;
}

int DibImage::pushhandle()
{
    // The handle on the stack still belongs to the image.
    if (!image::pushhandle())
        Mor$PushLong(reinterpret_cast<std::intptr_t>(dibBlock.get()));
    return 1;
}

void DibImage::defaultext(char* out)
{
    std::strcpy(out, extension);
}

int DibImage::gethandle(ImageHandle* out)
{
    const LockedDib dib{*this};
    if (!dib.picture)
        return 0;
    const BITMAPINFO* info = dib.picture->Info();
    out->kind = ImageHandle::Bitmap;
    // Makes a new bitmap at each call, and the image keeps no record of it.
    out->handle =
        CreateDIBitmap(WindowDC{}.get(), &info->bmiHeader, CBM_INIT, dib.picture->pixels.data(), info, DIB_RGB_COLORS);
    out->xExtent = 0;
    return 1;
}

void DibImage::setmonocolours(HDC dc)
{
    std::size_t colourCount = 0;
    // The lock ends with this statement, before the source may be replaced or written below.
    if (LockedDib dib{*this}; dib.picture && dib.picture->BitCount() == 1)
        colourCount = dib.picture->Colours().size();
    if (colourCount == 0 || !(dibBlock || MakeSourcePrivate(*this)))
        return;

    const LockedGlobal file{dibBlock ? dibBlock.get() : source};
    const DWORD headerSize = *ReadAt<DWORD>(file.bytes(), sizeof(BITMAPFILEHEADER));
    // With an info header the table starts at 14 + 40 = 54 and its second entry at 58; with a core
    // header they are at 26 and 29.
    const std::size_t table = sizeof(BITMAPFILEHEADER) + headerSize;
    const std::size_t entrySize = headerSize == sizeof(BITMAPCOREHEADER) ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD);
    // Entry 0 takes the text colour and entry 1 the background colour, as for a monochrome bitmap
    // drawn by GDI.
    const COLORREF colours[] = {GetTextColor(dc), GetBkColor(dc)};
    for (std::size_t index = 0; index < colourCount; ++index)
        ColorToRGB(reinterpret_cast<RGBTriple*>(file.data() + table + index * entrySize), colours[index]);
}

// Only 24-bit pictures are reduced. For other depths `plain` stays empty and the DIB is kept, as
// it is when the conversion yields no block.
void DibImage::ReduceToPalette()
{
    OwnedGlobal plain;
    if (const LockedDib dib{*this}; dib.picture && dib.picture->BitCount() == 24)
        plain = TurnDib(*dib.picture, Turn::None);
    if (const LockedGlobal file{plain.get()}) {
        const DWORD pixelOffset = ReadAt<BITMAPFILEHEADER>(file.bytes(), 0)->bfOffBits;
        if (OwnedGlobal indexed{Palette_ToIndexedDib(file.data(), pixelOffset)})
            setdib(std::move(indexed));
    }
}

void DibImage::usepalette(WindowPalette* record)
{
    if (!record)
        return;
    palette = record;
    // Goes before the colours are added, so that they are taken from the reduced picture.
    ReduceToPalette();
    if (LockedDib dib{*this}; dib.picture && !dib.picture->ImportantColours().empty())
        record->AddColours(dib.picture->ImportantColours().data(), dib.picture->ImportantColours().size());
}

// The angle is absolute, so only the difference from turnedBy is applied: 2700 for a picture
// already at 900 turns it by 1800. Returns this image when there is nothing to turn, null when the
// difference is no listed turn, and otherwise a new image. In the last case the reference to this
// one is released, and the caller must go on with the result.
image* DibImage::rotate(int angle)
{
    const std::optional turn = TurnOf(std::int64_t{angle} - turnedBy);
    OwnedGlobal block;
    SIZE size{};
    {
        const LockedDib dib{*this};
        if (!dib.picture)
            return this;
        if (!turn)
            return nullptr;
        block = TurnDib(*dib.picture, *turn);
        size = {dib.picture->Width(), dib.picture->Height()};
    }
    if (!block)
        return this;

    // A quarter turn either way swaps the sides: 200 by 100 becomes 100 by 200.
    DibImage* turned = turn == Turn::Half ? createsized(size.cx, size.cy, 0) : createsized(size.cy, size.cx, 0);
    turned->setdib(std::move(block));
    turned->turnedBy = (turnedBy + static_cast<int>(*turn)) % fullTurn;
    RefRelease(this);
    return turned;
}

void DibImage::copytoclipboard(HWND owner)
{
    const LockedDib dib{*this};
    // Packed before the clipboard is opened and emptied, so that a failure leaves its contents as
    // they were.
    OwnedGlobal packed = dib.picture ? dib.picture->ToPackedDib() : OwnedGlobal{};
    if (!packed)
        return;
    if (const OpenedClipboard clipboard{owner}) {
        EmptyClipboard();
        clipboard.Put(CF_DIB, std::move(packed));
    }
}

void DibImage::drawat(HDC dc, int x, int y, int cx, int cy)
{
    drawdib(dc, {x, y, x + cx, y + cy}, dc);
}

int DibImage::draw(HDC dc, const RECT* box, HDC paletteDC)
{
    writenamecomment(dc);
    drawdib(dc, *box, paletteDC);
    return 1;
}

void DibImage::drawdib(HDC dc, const RECT& box, HDC paletteDC)
{
    const LockedDib dib{*this};
    if (!dib.picture)
        return;
    // The palette is selected on paletteDC while the painting goes to dc; drawat passes the same
    // DC for both.
    const SavedDC saved{paletteDC};
    KeepPaletteInBackground(paletteDC);
    Paint(dc, box, *dib.picture);
}

std::optional<DibPicture> BitmapImage::Picture(Bytes)
{
    return DibPicture{holder};
}

void BitmapImage::usepalette(WindowPalette* record)
{
    // Unlike the base, this stores a null record too, and it takes the colours from the holder
    // without reducing the pixels.
    palette = record;
    if (record && holder.info)
        DIB_AddColoursToPalette(&holder, record);
}
