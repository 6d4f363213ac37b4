// A memory device context with its bitmap, and the ways of copying it to a target.
//
// A mask is black where the picture is opaque and white where it is transparent. The copying functions answer false
// when there is no memory DC or no target, or the target cannot take bitmaps.
#pragma once

#include "foundation/support/scopes.h"

#include <windows.h>

#include <cstdint>

struct MemDC;

// Sets the reference DC and, unless it is empty, the area; then as MemDC_CreateMem.
void MemDC_Create(MemDC* holder, HDC reference, const RECT* area, HBITMAP bitmap);
void MemDC_Release(MemDC* holder);

// It must go before its reference DC does, and on the same thread.
struct MemDC : Pinned {
    MemDC() = default;
    MemDC(HDC reference, const RECT& area, HBITMAP bitmap = nullptr) { MemDC_Create(this, reference, &area, bitmap); }
    ~MemDC() { MemDC_Release(this); }

    int Width() const { return area.right - area.left; }
    int Height() const { return area.bottom - area.top; }

    RECT area{}; // what the bitmap stands for, in the reference DC's coordinates
    HDC reference = nullptr;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    bool borrowed = false; // the bitmap is the caller's
};

// Empty the holder and give it a reference DC, or the reference DC and area of another.
void MemDC_Init(MemDC* holder, HDC reference);
void MemDC_InitLike(MemDC* holder, const MemDC* other);

// Gives a memory DC the mapping mode, colours, brush and palette of the DC it stands in for.
void MemDC_CopyState(HDC from, HDC to);

// Makes the memory DC, in the state of the reference, with the caller's bitmap or, given none, a new one.
void MemDC_CreateMem(MemDC* holder, HBITMAP bitmap);
void MemDC_CreateFrom(MemDC* holder, const MemDC* other, HBITMAP bitmap);

// As MemDC_CreateMem, with a new bitmap unless one is given, on which drawing uses the coordinates of the area.
void MemDC_CreateAtOrigin(MemDC* holder, HBITMAP bitmap = nullptr);
HBITMAP MemDC_DetachBitmap(MemDC* holder);

bool MemDC_BlitTo(const MemDC* holder, HDC target, const RECT* box, DWORD operation);
bool MemDC_BlitToRef(const MemDC* holder, DWORD operation);
bool MemDC_BlitToMemDC(const MemDC* holder, MemDC* target, DWORD operation);

// Copy through a mask. Only MemDC_TransparentBlt spoils its mask; BlitMasked, DrawMasked and StretchDraw need none.
bool MemDC_TransparentBlt(const MemDC* holder, HDC target, const RECT* box, MemDC* mask);
bool MemDC_BlitMaskBitmap(const MemDC* holder, HDC target, const RECT* box, HBITMAP mask);
bool MemDC_BlitMasked(const MemDC* holder, HDC target, const RECT* box, HBITMAP mask);
bool MemDC_DrawMasked(const MemDC* holder, HDC target, const RECT* box, const MemDC* mask);
bool MemDC_StretchMasked(const MemDC* holder, HDC target, const RECT* box, HBITMAP mask);
bool MemDC_StretchDraw(const MemDC* holder, HDC target, const RECT* box, HBITMAP mask);

// The pixels must be premultiplied. A target that cannot blend gets an opaque copy.
bool CanAlphaBlend(HDC target);
bool MemDC_AlphaBlend(const MemDC* holder, HDC target, const RECT* box, std::uint8_t alpha);
bool MemDC_AlphaBlendToRef(const MemDC* holder, std::uint8_t alpha);
