/*
 * Sets up an off-screen DC for an area, limits drawing in it, and copies the result out or turns
 * it into a brush.
 */
#include "images/backgrounds/buffered_drawing.h"

void MemDC_Begin(MemDC* holder, HDC reference, const RECT* area, int height, HBITMAP bitmap)
{
    MemDC_Init(holder, reference);
    // With an empty area, the height is ignored too. Otherwise a top of 10 and a height of 20 give
    // a bottom of 30.
    if (!IsRectEmpty(area)) {
        holder->area = *area;
        if (height != 0)
            holder->area.bottom = area->top + height;
    }
    MemDC_CreateAtOrigin(holder, bitmap);
}

void MemDC_Blit(const MemDC* holder, HDC target, const RECT* part)
{
    BitBlt(target, part->left, part->top, part->right - part->left, part->bottom - part->top, holder->dc, part->left,
           part->top, SRCCOPY);
}

void MemDC_ClipRect(MemDC* holder, const RECT* clip)
{
    if (!IsRectEmpty(clip))
        IntersectClipRect(holder->dc, clip->left, clip->top, clip->right, clip->bottom);
}

HBRUSH MemDC_PatternBrush(const MemDC* holder)
{
    return holder->bitmap ? CreatePatternBrush(holder->bitmap) : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}
