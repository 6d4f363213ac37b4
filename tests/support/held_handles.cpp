/*
 * Points a module's imports of functions that make or free GDI handles at counting replacements.
 * CountGdiHandles goes through one table of library, function name and replacement, whose
 * addresses come from Made, Gone and the Exchanged template. It can be called again for the same
 * module, as an import already diverted is passed over.
 */
#include "held_handles.h"

#include "import_diversion.h"

namespace held_handles {

namespace {

// The replacement's address goes out as void* so that functions of different signatures fit into
// one table.
template <auto function>
void* Made()
{
    return reinterpret_cast<void*>(Counted<function>::Make);
}

template <auto function>
void* Gone()
{
    return reinterpret_cast<void*>(Freed<function>::Call);
}

} // namespace

// Answers null when every import in the table leads to its replacement, or else the name of the
// first function that could not be diverted; those before it stay diverted.
const char* CountGdiHandles(HMODULE module)
{
    struct Diversion {
        const char* library;
        const char* function;
        void* replacement;
    };
    // Each function stands twice in its row, as the import's name and as the template argument,
    // and the two must agree. A maker needs its counterpart here too: DeleteObject for brushes,
    // pens, fonts, bitmaps, palettes and regions, DeleteDC for created DCs, ReleaseDC for fetched
    // ones. Closing a metafile is neither making nor freeing alone, since it ends a DC and yields
    // a metafile handle, so it goes through Exchanged.
    const Diversion diversions[] = {
        {"gdi32.dll", "CreateSolidBrush", Made<&CreateSolidBrush>()},
        {"gdi32.dll", "CreatePatternBrush", Made<&CreatePatternBrush>()},
        {"gdi32.dll", "CreateBrushIndirect", Made<&CreateBrushIndirect>()},
        {"gdi32.dll", "CreatePen", Made<&CreatePen>()},
        {"gdi32.dll", "CreateFontA", Made<&CreateFontA>()},
        {"gdi32.dll", "CreateFontIndirectA", Made<&CreateFontIndirectA>()},
        {"gdi32.dll", "CreateBitmap", Made<&CreateBitmap>()},
        {"gdi32.dll", "CreateCompatibleBitmap", Made<&CreateCompatibleBitmap>()},
        {"gdi32.dll", "CreateDIBitmap", Made<&CreateDIBitmap>()},
        {"gdi32.dll", "CreatePalette", Made<&CreatePalette>()},
        {"gdi32.dll", "CreateRectRgn", Made<&CreateRectRgn>()},
        {"gdi32.dll", "CreateRectRgnIndirect", Made<&CreateRectRgnIndirect>()},
        {"gdi32.dll", "CreateRoundRectRgn", Made<&CreateRoundRectRgn>()},
        {"gdi32.dll", "CreateEllipticRgn", Made<&CreateEllipticRgn>()},
        {"gdi32.dll", "CreateEllipticRgnIndirect", Made<&CreateEllipticRgnIndirect>()},
        {"gdi32.dll", "CreatePolygonRgn", Made<&CreatePolygonRgn>()},
        {"gdi32.dll", "CreateCompatibleDC", Made<&CreateCompatibleDC>()},
        {"gdi32.dll", "CreateDCA", Made<&CreateDCA>()},
        {"gdi32.dll", "CreateICA", Made<&CreateICA>()},
        {"gdi32.dll", "CreateMetaFileA", Made<&CreateMetaFileA>()},
        {"gdi32.dll", "CreateEnhMetaFileA", Made<&CreateEnhMetaFileA>()},
        {"gdi32.dll", "CloseMetaFile", reinterpret_cast<void*>(Exchanged<&CloseMetaFile>::Call)},
        {"gdi32.dll", "CloseEnhMetaFile", reinterpret_cast<void*>(Exchanged<&CloseEnhMetaFile>::Call)},
        {"gdi32.dll", "SetMetaFileBitsEx", Made<&SetMetaFileBitsEx>()},
        {"gdi32.dll", "SetEnhMetaFileBits", Made<&SetEnhMetaFileBits>()},
        {"gdi32.dll", "CopyMetaFileA", Made<&CopyMetaFileA>()},
        {"gdi32.dll", "CopyEnhMetaFileA", Made<&CopyEnhMetaFileA>()},
        {"gdi32.dll", "DeleteObject", Gone<&DeleteObject>()},
        {"gdi32.dll", "DeleteDC", Gone<&DeleteDC>()},
        {"gdi32.dll", "DeleteMetaFile", Gone<&DeleteMetaFile>()},
        {"gdi32.dll", "DeleteEnhMetaFile", Gone<&DeleteEnhMetaFile>()},
        {"user32.dll", "GetDC", Made<&GetDC>()},
        {"user32.dll", "GetDCEx", Made<&GetDCEx>()},
        {"user32.dll", "GetWindowDC", Made<&GetWindowDC>()},
        {"user32.dll", "LoadBitmapA", Made<&LoadBitmapA>()},
        {"user32.dll", "ReleaseDC", Gone<&ReleaseDC>()},
    };
    for (const Diversion& diversion : diversions) {
        // Counted already since an earlier call of the process: the import no longer leads to the system's function.
        if (ImportedFunction(module, diversion.function) == diversion.replacement)
            continue;
        if (!DivertImport(module, diversion.library, diversion.function, diversion.replacement))
            return diversion.function;
    }
    return nullptr;
}

} // namespace held_handles
