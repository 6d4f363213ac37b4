// Noting what a band changes on a printer's page between a SAVEDC and its RESTOREDC, and putting it back.
#include "reports/output/page_saves.h"

namespace {

// Only metafiles keep the records played into them; on any other DC a state can be put back by hand. A mirrored page
// is left to the DC, which turns the text alignment as it is set.
bool NotesOn(HDC page)
{
    const DWORD type = GetObjectType(page);
    return (type == OBJ_DC || type == OBJ_MEMDC) && GetLayout(page) == 0;
}

// The object of the band's handle table that a SELECTOBJECT or DELETEOBJECT names, if there is one.
HGDIOBJ ObjectAt(const METARECORD& record, const HANDLETABLE* table, int objects)
{
    const WORD index = record.rdSize > 3 ? record.rdParm[0] : objects;
    return index < objects ? table->objectHandle[index] : nullptr;
}

bool IsSelected(HDC page, HGDIOBJ object)
{
    return object && (object == GetCurrentObject(page, OBJ_PEN) || object == GetCurrentObject(page, OBJ_BRUSH) ||
                      object == GetCurrentObject(page, OBJ_FONT));
}

} // namespace

PageSaves::PageSaves(HDC page) : page{page}, mayNote{NotesOn(page)} {}

void PageSaves::Open()
{
    if (mayNote && !noting) {
        noting = true;
        noted = 0;
        GetCurrentPositionEx(page, &before.position);
        return;
    }
    MakeSaved();
    SaveDC(page);
}

void PageSaves::BeforeRecord(const METARECORD& record, const HANDLETABLE* table, int objects)
{
    if (!noting)
        return;
    switch (record.rdFunction) {
    case META_SETTEXTCOLOR: return Note(TextColour);
    case META_SETBKCOLOR: return Note(BackColour);
    case META_SETBKMODE: return Note(BackMode);
    case META_SETTEXTALIGN: return Note(TextAlign);
    case META_SELECTOBJECT: {
        const HGDIOBJ object = ObjectAt(record, table, objects);
        switch (object ? GetObjectType(object) : 0) {
        case OBJ_PEN: return Note(Pen);
        case OBJ_BRUSH: return Note(Brush);
        case OBJ_FONT: return Note(Font);
        default: return MakeSaved();
        }
    }
    // An object deleted while it is selected lasts until it is no longer selected, which putting the state back by
    // hand would end too soon.
    case META_DELETEOBJECT:
        if (IsSelected(page, ObjectAt(record, table, objects)))
            MakeSaved();
        return;
    // Making objects leaves the DC alone; the current position that drawing moves is always noted.
    case META_CREATEPENINDIRECT:
    case META_CREATEFONTINDIRECT:
    case META_CREATEBRUSHINDIRECT:
    case META_DIBCREATEPATTERNBRUSH:
    case META_TEXTOUT:
    case META_EXTTEXTOUT:
    case META_MOVETO:
    case META_LINETO:
    case META_RECTANGLE:
    case META_ROUNDRECT:
    case META_ELLIPSE:
    case META_ARC:
    case META_PIE:
    case META_CHORD:
    case META_POLYGON:
    case META_POLYLINE:
    case META_POLYPOLYGON:
    case META_PATBLT:
    case META_SETPIXEL: return;
    default: return MakeSaved();
    }
}

void PageSaves::Note(Noted what)
{
    if (noted & what)
        return;
    Read(what, before);
    noted |= what;
}

void PageSaves::Read(std::uint8_t which, Values& values) const
{
    if (which & TextColour)
        values.textColour = GetTextColor(page);
    if (which & BackColour)
        values.backColour = GetBkColor(page);
    if (which & BackMode)
        values.backMode = GetBkMode(page);
    if (which & TextAlign)
        values.textAlign = GetTextAlign(page);
    if (which & Pen)
        values.pen = GetCurrentObject(page, OBJ_PEN);
    if (which & Brush)
        values.brush = GetCurrentObject(page, OBJ_BRUSH);
    if (which & Font)
        values.font = GetCurrentObject(page, OBJ_FONT);
}

PageSaves::Values PageSaves::Current() const
{
    Values now;
    Read(noted, now);
    GetCurrentPositionEx(page, &now.position);
    return now;
}

void PageSaves::Apply(const Values& values) const
{
    if (noted & Pen)
        SelectObject(page, values.pen);
    if (noted & Brush)
        SelectObject(page, values.brush);
    if (noted & Font)
        SelectObject(page, values.font);
    if (noted & TextColour)
        SetTextColor(page, values.textColour);
    if (noted & BackColour)
        SetBkColor(page, values.backColour);
    if (noted & BackMode)
        SetBkMode(page, values.backMode);
    if (noted & TextAlign)
        SetTextAlign(page, values.textAlign);
    if (POINT now{}; GetCurrentPositionEx(page, &now) && (now.x != values.position.x || now.y != values.position.y))
        MoveToEx(page, values.position.x, values.position.y, nullptr);
}

void PageSaves::MakeSaved()
{
    if (!noting)
        return;
    // The DC goes back to where it stood at the SAVEDC to be saved, and then on to where the band has taken it.
    const Values now = Current();
    Apply(before);
    SaveDC(page);
    Apply(now);
    noting = false;
}

void PageSaves::Close(int count)
{
    if (noting) {
        // A noted state is always the top one.
        Apply(before);
        noting = false;
        count -= 1;
    }
    if (count > 0)
        RestoreDC(page, -count);
}
