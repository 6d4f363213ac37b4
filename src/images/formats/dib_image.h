// BMP pictures, and the base of the formats that are decoded into a DIB.
#pragma once

#include "images/dib/dib_holder.h"
#include "images/dib/dib_picture.h"
#include "images/image/image_source.h"

#include <morvane/image.h>

// A picture in the layout of a BMP file: its own DIB block, or else its source bytes.
class DibImage : public image {
public:
    explicit DibImage(std::uint16_t flags) : image{flags} {}
    ~DibImage() override;

    static image* LoadFromMemory(ImageHost* window, const void* data, std::uint32_t size, std::uint16_t flags,
                                 graphictarget* target);

    // Makes an image of the given class from bytes; null when they cannot be decoded.
    template <typename Format>
    static Format* LoadAs(ImageHost* window, Bytes bytes, std::uint16_t flags)
    {
        Counted<Format> picture{new Format{flags}};
        return picture->load(bytes, window) ? picture.release() : nullptr;
    }

    // An image that has a size and no DIB yet.
    static DibImage* createsized(int width, int height, std::uint16_t flags);

    int pushdata() override;
    int pushhandle() override;
    void defaultext(char* out) override;
    int gethandle(ImageHandle* out) override;
    void setmonocolours(HDC dc) override;
    void usepalette(WindowPalette* record) override;
    image* rotate(int angle) override;
    int rotation() override { return turnedBy; }
    void copytoclipboard(HWND owner) override;
    int keepsdata() override { return 1; }
    void drawat(HDC dc, int x, int y, int cx, int cy) override;
    int draw(HDC dc, const RECT* box, HDC paletteDC) override;

    virtual void drawdib(HDC dc, const RECT& box, HDC paletteDC);
    virtual bool decode(Bytes bytes, bool forReport);

    bool load(Bytes bytes, ImageHost* window);
    void setdib(OwnedGlobal block) { dibBlock = std::move(block); }
    void setext(const char* text) { extension = text; }

protected:
    // What is shown, given the locked bytes of the image's DIB.
    virtual std::optional<DibPicture> Picture(Bytes dib) { return DibPicture::FromBmpFile(dib); }

    // Paints what is shown, with the palette already in place.
    virtual void Paint(HDC dc, const RECT& box, const DibPicture& picture) { picture.StretchTo(dc, box, SRCCOPY); }

    WindowPalette* palette = nullptr; // borrowed from the window

private:
    class LockedDib;

    void attach(ImageHost* window);
    void ReduceToPalette();

    OwnedGlobal dibBlock;
    const char* extension = ".bmp";
    int turnedBy = 0;
};

// A picture that its format decodes into a DibHolder. The source bytes are the format's own file.
class BitmapImage : public DibImage {
public:
    using DibImage::DibImage;

    void usepalette(WindowPalette* record) override;

protected:
    std::optional<DibPicture> Picture(Bytes) override;

    DibHolder holder;
};
