// A device-independent bitmap in ordinary memory. Whatever runs out of memory sets ERRORCODE 8 and answers false.
#pragma once

#include "images/dib/pixel_view.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

class WindowPalette;
struct MemDC;

struct FreeBytes {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
};
using HeapBytes = std::unique_ptr<std::uint8_t[], FreeBytes>;

struct DibHolder {
    enum Flag : std::uint16_t {
        GreyTable = 0x0001,
        HasAlpha = 0x0002, // HasAlpha and NoAlpha cache the answer of DIB_HasAlpha
        NoAlpha = 0x0004,
        Premultiplied = 0x0008,
    };

    BITMAPINFOHEADER* Header() const { return reinterpret_cast<BITMAPINFOHEADER*>(info.get()); }
    BITMAPINFO* Info() const { return reinterpret_cast<BITMAPINFO*>(info.get()); }
    RGBQUAD* Colours() const { return reinterpret_cast<RGBQUAD*>(Header() + 1); }

    HeapBytes info; // the header, followed by the colour table
    HeapBytes bits; // bottom-up rows, each padded to 4 bytes
    int height = 0;
    std::uint16_t bitCount = 0; // wanted, or chosen
    std::uint16_t flags = 0;
};

// The bytes of one row of a DIB.
constexpr std::uint64_t DibStride(std::uint64_t width, unsigned bitCount)
{
    return (width * bitCount + 31) / 32 * 4;
}

// Empties the holder. A bit count other than 0 overrides the one given to DIB_Create.
void DIB_Init(DibHolder* dib, std::uint16_t bitCount);
void DIB_Free(DibHolder* dib);

// A zeroed header with room for its colour table. A DC limits the bit count to the device's.
bool DIB_AllocHeader(DibHolder* dib, HDC dc, unsigned defaultBitCount);

// The pixels start as zeros.
bool DIB_Create(DibHolder* dib, int width, int height, unsigned bitCount);
bool DIB_Create8(DibHolder* dib, int width, int height);

bool DIB_FromBitmap(DibHolder* dib, HDC dc, HBITMAP bitmap);
bool DIB_FromMemDC(DibHolder* dib, const MemDC* source);
bool DIB_SetBits(const DibHolder* dib, HDC dc, HBITMAP bitmap);
bool DIB_ToMemDC(const DibHolder* dib, const MemDC* target);
bool DIB_StretchTo(const DibHolder* dib, HDC dc, const RECT* box, DWORD operation);
bool DIB_StretchToMemDC(const DibHolder* dib, const MemDC* target, DWORD operation);

// The colour table of a DIB of up to 8 bits, else the pixels.
PixelView DIB_View(const DibHolder* dib);
SIZE DIB_GetSize(const DibHolder* dib);
unsigned DIB_BitCount(const DibHolder* dib);
unsigned DIB_ColourCount(const DibHolder* dib);
unsigned DIB_ColourTableBytes(const DibHolder* dib);

// Row y counted from the top; null when there is no such row.
std::uint8_t* DIB_RowPointer(const DibHolder* dib, unsigned y);

void DIB_SetColourTable(DibHolder* dib, const std::uint8_t* triples, unsigned count);
void DIB_MakeGreyPalette(DibHolder* dib);
void DIB_AddColoursToPalette(const DibHolder* dib, WindowPalette* palette);

struct SavedColourTable {
    std::uint16_t flags;
    std::vector<RGBQUAD> colours;
};
SavedColourTable DIB_SaveColourTable(const DibHolder* dib);
void DIB_RestoreColourTable(DibHolder* dib, const SavedColourTable& saved);

bool DIB_HasAlpha(DibHolder* dib);
void DIB_Premultiply(DibHolder* dib);

// Adds CF_DIB to what the clipboard already holds.
bool DIB_CopyToClipboard(const DibHolder* dib, HWND owner);
