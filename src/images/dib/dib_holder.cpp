#include "images/dib/dib_holder.h"

#include "foundation/support/clipboard.h"
#include "images/dib/dib_picture.h"
#include "images/dib/mem_dc.h"

#include <morvane/errors.h>
#include <morvane/palette.h>

#include <algorithm>

namespace {

constexpr unsigned deepestBitCount = 32;

bool OutOfMemory(DibHolder* dib)
{
    DIB_Free(dib);
    SetError(Error::InsufficientMemory);
    return false;
}

HeapBytes Zeros(std::size_t size)
{
    return HeapBytes{static_cast<std::uint8_t*>(std::calloc(size, 1))};
}

unsigned ChooseBitCount(unsigned wanted, HDC dc)
{
    const unsigned count = wanted == 0 ? deepestBitCount : std::min(wanted, deepestBitCount);
    if (!dc)
        return count;
    const unsigned device = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    return std::min(count, std::max(device, 8u));
}

} // namespace

void DIB_Init(DibHolder* dib, std::uint16_t bitCount)
{
    *dib = {};
    dib->bitCount = bitCount;
}

void DIB_Free(DibHolder* dib)
{
    DIB_Init(dib, 0);
}

bool DIB_AllocHeader(DibHolder* dib, HDC dc, unsigned defaultBitCount)
{
    dib->bitCount = ChooseBitCount(dib->bitCount ? dib->bitCount : defaultBitCount, dc);
    dib->info = Zeros(sizeof(BITMAPINFOHEADER) + FullColourCount(dib->bitCount) * sizeof(RGBQUAD));
    return dib->info || OutOfMemory(dib);
}

bool DIB_Create(DibHolder* dib, int width, int height, unsigned bitCount)
{
    if (!DIB_AllocHeader(dib, nullptr, bitCount))
        return false;
    const std::optional size = DibPixelBytes(width, height, dib->bitCount);
    if (!size || !(dib->bits = Zeros(*size)))
        return OutOfMemory(dib);

    *dib->Header() = DibHeader(width, height, dib->bitCount);
    dib->Header()->biSizeImage = *size;
    dib->height = height;
    return true;
}

bool DIB_Create8(DibHolder* dib, int width, int height)
{
    DIB_Init(dib, 8);
    return DIB_Create(dib, width, height, 8);
}

bool DIB_FromBitmap(DibHolder* dib, HDC dc, HBITMAP bitmap)
{
    BITMAP shape{};
    if (!GetObjectA(bitmap, sizeof shape, &shape))
        return false;
    const unsigned depth = ChooseBitCount(dib->bitCount ? dib->bitCount : shape.bmPlanes * shape.bmBitsPixel, nullptr);
    DIB_Init(dib, depth <= 8 ? 8 : depth <= 16 ? 16 : deepestBitCount);
    return DIB_Create(dib, shape.bmWidth, std::abs(shape.bmHeight), 0) &&
           GetDIBits(dc, bitmap, 0, dib->height, dib->bits.get(), dib->Info(), DIB_RGB_COLORS) > 0;
}

bool DIB_FromMemDC(DibHolder* dib, const MemDC* source)
{
    return DIB_FromBitmap(dib, source->dc, source->bitmap);
}

bool DIB_SetBits(const DibHolder* dib, HDC dc, HBITMAP bitmap)
{
    return SetDIBits(dc, bitmap, 0, dib->height, dib->bits.get(), dib->Info(), DIB_RGB_COLORS) != 0;
}

bool DIB_ToMemDC(const DibHolder* dib, const MemDC* target)
{
    return DIB_SetBits(dib, target->dc, target->bitmap);
}

bool DIB_StretchTo(const DibHolder* dib, HDC dc, const RECT* box, DWORD operation)
{
    return DibPicture{*dib}.StretchTo(dc, *box, operation);
}

bool DIB_StretchToMemDC(const DibHolder* dib, const MemDC* target, DWORD operation)
{
    RECT box{0, 0, target->Width(), target->Height()};
    DPtoLP(target->dc, reinterpret_cast<POINT*>(&box), 2);
    return DIB_StretchTo(dib, target->dc, &box, operation);
}

PixelView DIB_View(const DibHolder* dib)
{
    const unsigned depth = DIB_BitCount(dib);
    if (depth <= 8)
        return {reinterpret_cast<std::uint8_t*>(dib->Colours()), 1, DIB_ColourTableBytes(dib), PixelView::FourBytes};
    const PixelView::Kind kind = depth == 16   ? PixelView::Packed555
                                 : depth == 24 ? PixelView::ThreeBytes
                                               : PixelView::FourBytes;
    return {dib->bits.get(), static_cast<std::uint32_t>(dib->height), dib->Header()->biSizeImage / dib->height, kind};
}

SIZE DIB_GetSize(const DibHolder* dib)
{
    return {dib->Header()->biWidth, dib->Header()->biHeight};
}

unsigned DIB_BitCount(const DibHolder* dib)
{
    return dib->Header()->biBitCount;
}

unsigned DIB_ColourCount(const DibHolder* dib)
{
    return dib->Header()->biClrUsed ? dib->Header()->biClrUsed : FullColourCount(DIB_BitCount(dib));
}

unsigned DIB_ColourTableBytes(const DibHolder* dib)
{
    return DIB_ColourCount(dib) * sizeof(RGBQUAD);
}

std::uint8_t* DIB_RowPointer(const DibHolder* dib, unsigned y)
{
    if (y >= static_cast<unsigned>(dib->height))
        return nullptr;
    return dib->bits.get() + (dib->height - 1 - y) * DibStride(dib->Header()->biWidth, DIB_BitCount(dib));
}

void DIB_SetColourTable(DibHolder* dib, const std::uint8_t* triples, unsigned count)
{
    const PixelView view = DIB_View(dib);
    if (const std::uint32_t used = View_SetColours(&view, triples, count))
        dib->Header()->biClrUsed = dib->Header()->biClrImportant = used;
    dib->flags = 0;
}

void DIB_MakeGreyPalette(DibHolder* dib)
{
    if (DIB_BitCount(dib) != 8)
        return;
    const PixelView view = DIB_View(dib);
    View_GreyRamp(&view);
    dib->flags |= DibHolder::GreyTable;
}

void DIB_AddColoursToPalette(const DibHolder* dib, WindowPalette* palette)
{
    if (DIB_BitCount(dib) <= 8)
        palette->AddColours(dib->Colours(), DIB_ColourCount(dib));
}

SavedColourTable DIB_SaveColourTable(const DibHolder* dib)
{
    return {dib->flags, {dib->Colours(), dib->Colours() + DIB_ColourCount(dib)}};
}

void DIB_RestoreColourTable(DibHolder* dib, const SavedColourTable& saved)
{
    dib->flags = saved.flags;
    dib->Header()->biClrUsed = saved.colours.size();
    std::ranges::copy(saved.colours, dib->Colours());
}

bool DIB_HasAlpha(DibHolder* dib)
{
    if (!(dib->flags & (DibHolder::HasAlpha | DibHolder::NoAlpha))) {
        const PixelView view = DIB_View(dib);
        dib->flags |= View_HasAlpha(&view) ? DibHolder::HasAlpha : DibHolder::NoAlpha;
    }
    return dib->flags & DibHolder::HasAlpha;
}

void DIB_Premultiply(DibHolder* dib)
{
    if (!(dib->flags & DibHolder::Premultiplied) && DIB_HasAlpha(dib)) {
        const PixelView view = DIB_View(dib);
        View_Premultiply(&view);
    }
    dib->flags |= DibHolder::Premultiplied;
}

bool DIB_CopyToClipboard(const DibHolder* dib, HWND owner)
{
    const OpenedClipboard clipboard{owner};
    if (!clipboard)
        return false;
    OwnedGlobal block = DibPicture{*dib}.ToPackedDib();
    if (!block)
        SetError(Error::InsufficientMemory);
    return clipboard.Put(CF_DIB, std::move(block));
}
