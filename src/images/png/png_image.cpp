/*
 * Makes PNG an image format of the program: registration hands out loaders by name and from
 * memory, and both come to LoadFromMemory. That probes and decodes the bytes into the picture's
 * DIB, from which the drawing and clipboard methods then work.
 */
#include "images/dib/mem_dc.h"
#include "images/formats/formats.h"
#include "images/image/image_source.h"
#include "images/png/png_decoder.h"

namespace {

class PngImage : public image {
public:
    using image::image;

    static image* LoadFromMemory(ImageHost* window, const void* data, std::uint32_t size, std::uint16_t flags,
                                 graphictarget*);

    void defaultext(char* out) override { std::strcpy(out, ".png"); }
    void copytoclipboard(HWND owner) override { DIB_CopyToClipboard(&dib, owner); }
    int isopaque() override { return !DIB_HasAlpha(&dib); }
    void drawat(HDC dc, int x, int y, int cx, int cy) override;
    int draw(HDC dc, const RECT* box, HDC paletteDC) override;

private:
    DibHolder dib;
};

image* PngImage::LoadFromMemory(ImageHost* window, const void* data, std::uint32_t size, std::uint16_t flags,
                                graphictarget*)
{
    if (!data || !PngProbe(BytesAt(data, size)))
        return nullptr;
    // Holds the picture until release() hands it to the caller, so a failed decode does not leak
    // it.
    Counted<PngImage> picture{new PngImage{flags}};
    // An empty image keeps just the header and a copy of the file; drawat accordingly draws
    // nothing for it.
    if (!PngDecode(BytesAt(data, size), &picture->dib, picture->IsEmptyImage()))
        return nullptr;
    const SIZE pixels = DIB_GetSize(&picture->dib);
    picture->width = pixels.cx;
    picture->height = pixels.cy;
    picture->fitreport(window);
    return picture.release();
}

void PngImage::drawat(HDC dc, int x, int y, int cx, int cy)
{
    if (IsEmptyImage())
        return;
    const RECT box{x, y, x + cx, y + cy};
    if (!DIB_HasAlpha(&dib)) {
        DIB_StretchTo(&dib, dc, &box, SRCCOPY);
        return;
    }
    // Alpha blending in Windows expects colours already multiplied by their alpha: 200 at alpha
    // 128 becomes about 100. The picture is scaled off screen first and then blended onto the
    // target.
    DIB_Premultiply(&dib);
    const MemDC stretched{dc, box};
    DIB_StretchToMemDC(&dib, &stretched, SRCCOPY);
    MemDC_AlphaBlendToRef(&stretched, 255);
}

int PngImage::draw(HDC dc, const RECT* box, HDC)
{
    writenamecomment(dc);
    // Unlike drawat, this copies the pixels without blending, even when the picture has alpha.
    DIB_StretchTo(&dib, dc, box, SRCCOPY);
    return 1;
}

} // namespace

void PngRegister(graphicfilterlist& list)
{
    list.addfilter(".PNG", LoadByNameKeepingSource<PngImage::LoadFromMemory>, PngImage::LoadFromMemory);
}
