/*
 * Makes memory DCs that imitate a reference DC and copies their bitmaps to a target plainly,
 * stretched, through a mask or blended. Creation goes through MemDC_CreateMem, which fills in the
 * DC, the bitmap and the object it displaced; MemDC_Release undoes this and also runs before a
 * holder is filled again. Copying falls back from the special to the simple: blending to
 * stretching, and stretching at equal size to a plain copy. Masked copies end in the three raster
 * steps of MemDC_TransparentBlt.
 */
#include "images/dib/mem_dc.h"

#include "foundation/platform/optional_functions.h"
#include "foundation/support/owned.h"

#include <utility>

namespace {

// The bitmap's top-left corner in the logical coordinates of its DC.
POINT Origin(const MemDC& holder)
{
    // Copies must start at device point 0,0 whatever the viewport. After MemDC_CreateAtOrigin with
    // an area at 30,20 in MM_TEXT, that point has the logical coordinates 30,20.
    POINT origin{};
    DPtoLP(holder.dc, &origin, 1);
    return origin;
}

bool CanCopy(const MemDC& holder, HDC target)
{
    return holder.dc && target && (GetDeviceCaps(target, RASTERCAPS) & RC_BITBLT);
}

RECT SizeOf(const RECT& box)
{
    return {0, 0, box.right - box.left, box.bottom - box.top};
}

bool Stretch(const MemDC& holder, HDC target, const RECT& box)
{
    const POINT origin = Origin(holder);
    SetStretchBltMode(target, COLORONCOLOR);
    return StretchBlt(target, box.left, box.top, box.right - box.left, box.bottom - box.top, holder.dc, origin.x,
                      origin.y, holder.Width(), holder.Height(), SRCCOPY);
}

// A one-bit mask takes the text and background colours of the DC that it is copied into.
void UseMaskColours(HDC dc)
{
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
}

} // namespace

void MemDC_CopyState(HDC from, HDC to)
{
    SetMapMode(to, GetMapMode(from));
    SetBkColor(to, GetBkColor(from));
    SetTextColor(to, GetTextColor(from));
    SelectObject(to, GetCurrentObject(from, OBJ_BRUSH));
    SelectPalette(to, static_cast<HPALETTE>(GetCurrentObject(from, OBJ_PAL)), TRUE);
    RealizePalette(to);
}

void MemDC_Init(MemDC* holder, HDC reference)
{
    MemDC_Release(holder);
    holder->reference = reference;
    holder->area = {};
}

void MemDC_InitLike(MemDC* holder, const MemDC* other)
{
    MemDC_Init(holder, other->reference);
    holder->area = other->area;
}

void MemDC_Create(MemDC* holder, HDC reference, const RECT* area, HBITMAP bitmap)
{
    // Copied first, because MemDC_Init clears holder->area and the caller may have passed that
    // very rectangle.
    const RECT kept = IsRectEmpty(area) ? RECT{} : *area;
    MemDC_Init(holder, reference);
    holder->area = kept;
    MemDC_CreateMem(holder, bitmap);
}

void MemDC_CreateMem(MemDC* holder, HBITMAP bitmap)
{
    MemDC_Release(holder);
    holder->dc = CreateCompatibleDC(holder->reference);
    if (!holder->dc)
        return;
    if (holder->reference)
        MemDC_CopyState(holder->reference, holder->dc);
    holder->borrowed = bitmap != nullptr;
    // Compatible with the reference, not with the new memory DC, whose initial bitmap is
    // monochrome and would yield a monochrome one.
    holder->bitmap = bitmap ? bitmap : CreateCompatibleBitmap(holder->reference, holder->Width(), holder->Height());
    holder->previous = SelectObject(holder->dc, holder->bitmap);
}

void MemDC_CreateFrom(MemDC* holder, const MemDC* other, HBITMAP bitmap)
{
    MemDC_Init(holder, other->dc);
    MemDC_CreateMem(holder, bitmap);
}

void MemDC_CreateAtOrigin(MemDC* holder, HBITMAP bitmap)
{
    MemDC_CreateMem(holder, bitmap);
    // Shifts the origin so that the area's corner falls on the bitmap's first pixel.
    SetViewportOrgEx(holder->dc, -holder->area.left, -holder->area.top, nullptr);
}

HBITMAP MemDC_DetachBitmap(MemDC* holder)
{
    // A bitmap cannot be deleted or selected elsewhere while a DC holds it, so the earlier object
    // goes back in first. Unless the bitmap was borrowed, the caller now has to delete it.
    if (holder->previous)
        SelectObject(holder->dc, std::exchange(holder->previous, nullptr));
    return std::exchange(holder->bitmap, nullptr);
}

// The release of the holder, which owns its DC and, unless it was borrowed, its bitmap.
void MemDC_Release(MemDC* holder)
{
    if (!holder->dc)
        return;
    Owned<HBITMAP> bitmap{MemDC_DetachBitmap(holder)};
    if (std::exchange(holder->borrowed, false))
        bitmap.release(); // its lender keeps it
    // Lets go of the reference's brush, which MemDC_CopyState selected, before the DC goes.
    SelectObject(holder->dc, GetStockObject(NULL_BRUSH));
    Discard(std::exchange(holder->dc, nullptr));
}

bool MemDC_BlitTo(const MemDC* holder, HDC target, const RECT* box, DWORD operation)
{
    if (!CanCopy(*holder, target))
        return false;
    const POINT origin = Origin(*holder);
    return BitBlt(target, box->left, box->top, box->right - box->left, box->bottom - box->top, holder->dc, origin.x,
                  origin.y, operation);
}

bool MemDC_BlitToRef(const MemDC* holder, DWORD operation)
{
    return MemDC_BlitTo(holder, holder->reference, &holder->area, operation);
}

bool MemDC_BlitToMemDC(const MemDC* holder, MemDC* target, DWORD operation)
{
    const RECT box = SizeOf(target->area);
    return MemDC_BlitTo(holder, target->dc, &box, operation);
}

bool MemDC_TransparentBlt(const MemDC* holder, HDC target, const RECT* box, MemDC* mask)
{
    // The AND blackens the target where the mask is black, SRCERASE turns the mask into the
    // picture with black where the mask was white, and the OR joins the two. With target 0x55 and
    // picture 0xF0, an opaque pixel becomes 0x00 and then 0xF0; a transparent one keeps 0x55,
    // since the picture there became 0x00.
    MemDC_BlitTo(mask, target, box, SRCAND);
    MemDC_BlitToMemDC(holder, mask, SRCERASE);
    MemDC_BlitTo(mask, target, box, SRCPAINT);
    return true;
}

bool MemDC_DrawMasked(const MemDC* holder, HDC target, const RECT* box, const MemDC* mask)
{
    if (!mask)
        return MemDC_BlitTo(holder, target, box, SRCCOPY);
    if (!CanCopy(*holder, target))
        return false;
    // MemDC_TransparentBlt overwrites its mask, so it gets a copy. The colours are set before
    // copying, because they decide what a one-bit mask turns into.
    MemDC scratch;
    MemDC_InitLike(&scratch, mask);
    MemDC_CreateMem(&scratch, nullptr);
    UseMaskColours(scratch.dc);
    MemDC_BlitToMemDC(mask, &scratch, SRCCOPY);
    return MemDC_TransparentBlt(holder, target, box, &scratch);
}

bool MemDC_BlitMaskBitmap(const MemDC* holder, HDC target, const RECT* box, HBITMAP mask)
{
    const MemDC maskHolder{target, holder->area, mask};
    return MemDC_DrawMasked(holder, target, box, &maskHolder);
}

bool MemDC_BlitMasked(const MemDC* holder, HDC target, const RECT* box, HBITMAP mask)
{
    return mask ? MemDC_BlitMaskBitmap(holder, target, box, mask) : MemDC_BlitTo(holder, target, box, SRCCOPY);
}

bool MemDC_StretchMasked(const MemDC* holder, HDC target, const RECT* box, HBITMAP mask)
{
    // Mask and picture are stretched alike to the size of the box, so they still match pixel for
    // pixel. The temporary holder lets go of the mask at the end of its statement. Given a null
    // mask it would make a new bitmap instead, so callers must pass a real one.
    const RECT size = SizeOf(*box);
    MemDC stretchedMask{target, size};
    UseMaskColours(stretchedMask.dc);
    Stretch(MemDC{holder->dc, holder->area, mask}, stretchedMask.dc, size);
    const MemDC stretched{holder->dc, size};
    Stretch(*holder, stretched.dc, size);
    return MemDC_TransparentBlt(&stretched, target, box, &stretchedMask);
}

bool MemDC_StretchDraw(const MemDC* holder, HDC target, const RECT* box, HBITMAP mask)
{
    if (holder->Width() == box->right - box->left && holder->Height() == box->bottom - box->top)
        return MemDC_BlitMasked(holder, target, box, mask);
    if (!CanCopy(*holder, target))
        return false;
    return mask ? MemDC_StretchMasked(holder, target, box, mask) : Stretch(*holder, target, *box);
}

bool CanAlphaBlend(HDC target)
{
    if (!MsImg().AlphaBlend)
        return false;
    switch (GetDeviceCaps(target, TECHNOLOGY)) {
    case DT_RASDISPLAY: return true;
    case DT_RASPRINTER: return GetDeviceCaps(target, SHADEBLENDCAPS) & (SB_PIXEL_ALPHA | SB_PREMULT_ALPHA);
    default: return false;
    }
}

bool MemDC_AlphaBlend(const MemDC* holder, HDC target, const RECT* box, std::uint8_t alpha)
{
    const POINT origin = Origin(*holder);
    // Premultiplied pixels are scaled by alpha as well: with alpha 128, an opaque red of 200 adds
    // 100 and the target keeps about half of its own. A failed call, like a missing ability, leads
    // to the opaque copy, which ignores alpha.
    const bool blended = CanAlphaBlend(target) &&
                         MsImg().AlphaBlend(target, box->left, box->top, box->right - box->left, box->bottom - box->top,
                                            holder->dc, origin.x, origin.y, holder->Width(), holder->Height(),
                                            BLENDFUNCTION{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA});
    return blended || MemDC_StretchDraw(holder, target, box, nullptr);
}

bool MemDC_AlphaBlendToRef(const MemDC* holder, std::uint8_t alpha)
{
    return MemDC_AlphaBlend(holder, holder->reference, &holder->area, alpha);
}
