// Drawing into a memory DC in the target's own coordinates, and using the result.
#pragma once

#include "images/dib/mem_dc.h"

// Makes the memory DC for the area, on the given bitmap or a new one. A height other than 0 replaces the area's own.
void MemDC_Begin(MemDC* holder, HDC reference, const RECT* area, int height = 0, HBITMAP bitmap = nullptr);

// Copies a part to the same place in the target.
void MemDC_Blit(const MemDC* holder, HDC target, const RECT* part);

// An empty rectangle does not clip.
void MemDC_ClipRect(MemDC* holder, const RECT* clip);

// A brush that repeats the bitmap, or the null brush when there is none. The caller deletes it.
HBRUSH MemDC_PatternBrush(const MemDC* holder);
