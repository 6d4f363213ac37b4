// What the two kinds of metafile share.
#pragma once

#include <morvane/image.h>

class MetafileImage : public image {
public:
    using image::image;

    int isvector() override { return 1; }
    int isopaque() override { return 0; }
    HBITMAP createmask(HDC dc) override;
    int draw(HDC dc, const RECT* box, HDC paletteDC) override;

    // Whether the image holds no metafile, as when the system refused the bytes.
    virtual int isempty() = 0;
};
