#include "images/formats/metafile_image.h"

#include "images/dib/mem_dc.h"

// What the picture paints comes out alike on black and on white, and so cancels to black.
HBITMAP MetafileImage::createmask(HDC dc)
{
    if (isempty())
        return nullptr;
    const RECT area{0, 0, width, height};
    MemDC onBlack{dc, area}, onWhite{dc, area};
    PatBlt(onBlack.dc, 0, 0, width, height, BLACKNESS);
    PatBlt(onWhite.dc, 0, 0, width, height, WHITENESS);
    drawat(onBlack.dc, 0, 0, width, height);
    drawat(onWhite.dc, 0, 0, width, height);
    MemDC_BlitToMemDC(&onWhite, &onBlack, SRCINVERT);
    return MemDC_DetachBitmap(&onBlack);
}

int MetafileImage::draw(HDC dc, const RECT* box, HDC)
{
    writenamecomment(dc);
    drawat(dc, box->left, box->top, box->right - box->left, box->bottom - box->top);
    return 1;
}
