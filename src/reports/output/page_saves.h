// The states of the page DC that a band's SAVEDC records open while the band is played onto a page.
#pragma once

#include "foundation/support/scopes.h"

#include <windows.h>

#include <cstdint>

// On a printer's page most bands change only colours, modes, the text alignment and the selected pen, brush or font
// between a SAVEDC and its RESTOREDC, and putting those few back costs far less than saving and restoring the whole
// DC. So the outermost state of a band on such a page is kept as a note of what the band changed, and becomes a saved
// state of the DC, exactly as the DC stood at the SAVEDC, as soon as the band plays anything else. A metafile's page
// keeps every SAVEDC and RESTOREDC as it stands, since programs play and read the stored pages.
class PageSaves : Pinned {
public:
    explicit PageSaves(HDC page);

    // A SAVEDC of the band.
    void Open();
    // Before a record other than SAVEDC and RESTOREDC is played on the page.
    void BeforeRecord(const METARECORD& record, const HANDLETABLE* table, int objects);
    // Before the page is drawn on or saved otherwise than by a band's record.
    void MakeSaved();
    // A RESTOREDC of the band that takes back its top `count` states; the caller keeps them within those opened.
    void Close(int count);

private:
    enum Noted : std::uint8_t {
        TextColour = 0x1,
        BackColour = 0x2,
        BackMode = 0x4,
        TextAlign = 0x8,
        Pen = 0x10,
        Brush = 0x20,
        Font = 0x40,
    };
    // The values that a state noted when the band first changed them, or the values of the DC now.
    struct Values {
        COLORREF textColour = 0;
        COLORREF backColour = 0;
        int backMode = 0;
        UINT textAlign = 0;
        HGDIOBJ pen = nullptr;
        HGDIOBJ brush = nullptr;
        HGDIOBJ font = nullptr;
        POINT position{};
    };

    void Note(Noted what);
    // Reads into `values` those of the DC's values that `which` names.
    void Read(std::uint8_t which, Values& values) const;
    Values Current() const;
    void Apply(const Values& values) const;

    HDC page;
    bool mayNote;
    bool noting = false;
    std::uint8_t noted = 0;
    Values before;
};
