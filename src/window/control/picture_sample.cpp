#include <morvane/control.h>
#include <morvane/dynstr.h>
#include <morvane/pictures.h>

namespace {

char SampleOf(PicCell cell)
{
    if (cell.kind == PicCellKind::Literal)
        return cell.character ? cell.character : '$';
    switch (cell.character) {
    case ' ': return '<';
    case '0': return '#';
    default: return cell.character;
    }
}

} // namespace

MOR_API void Wsl$GetPictureString(const char* picture, DynStr& out)
{
    // A string picture fills no cells, which leaves each an empty literal.
    PicBaseDesc parsed{};
    Mor$storepict(picture, &parsed);
    for (const PicCell cell : parsed.Cells()) {
        if (cell.kind != PicCellKind::KeyStop)
            out.cat(SampleOf(cell));
    }
}
