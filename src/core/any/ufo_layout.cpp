// Compiled code allocates, embeds and derives from these classes, and reads their fields, at the offsets below.
#include <morvane/ufo_numbers.h>
#include <morvane/ufo_pictures.h>
#include <morvane/ufo_strings.h>
#include <morvane/ufo_structures.h>
#include <morvane/ufo_values.h>

#include <cstddef>

// Each class begins with its virtual-table pointer; offsetof on them is formally optional.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

struct UfoLayout {
    static_assert(sizeof(Ufo) == 4);

    // The value cell is aligned as the double it may hold.
    static_assert(sizeof(ValueUfo::Cell) == 8);
    static_assert(offsetof(ValueUfo, cell_) == 8 && offsetof(ValueUfo, kind_) == 16);
    static_assert(sizeof(ValueUfo) == 24 && sizeof(StrValueUfo) == 24);

    static_assert(offsetof(ComputedUfo, flags_) == 4 && offsetof(ComputedUfo, node_) == 8);
    static_assert(sizeof(ComputedUfo) == 12);

    static_assert(offsetof(VarUfo, address_) == 4 && offsetof(VarUfo, flags_) == 8 && sizeof(VarUfo) == 12);

    static_assert(offsetof(StringUfo, size_) == 12 && sizeof(StringUfo) == 16);
    static_assert(sizeof(CstringUfo) == 16 && sizeof(PstringUfo) == 16 && sizeof(RefUfo) == 16);
    static_assert(sizeof(AStringUfo) == 16 && sizeof(BStringUfo) == 16 && sizeof(VariantUfo) == 12);
    static_assert(offsetof(GroupUfo, layout_) == 16 && offsetof(GroupUfo, views_) == 20 && sizeof(GroupUfo) == 24);
    static_assert(offsetof(ArrayUfo, element_) == 12 && offsetof(ArrayUfo, count_) == 16 && sizeof(ArrayUfo) == 20);

    static_assert(sizeof(LongUfo) == 12 && sizeof(ByteUfo) == 12 && sizeof(DateUfo) == 12);
    static_assert(sizeof(RealUfo) == 12 && sizeof(FloatUfo) == 12 && sizeof(Bfloat8Ufo) == 12);
    // Where the two bytes of a decimal view begin is left open by the fields before them: like every field of a
    // derived view they follow the whole base, padding included.
    static_assert(offsetof(DecimalUfo, size_) == 12 && offsetof(DecimalUfo, places_) == 13);
    static_assert(sizeof(DecimalUfo) == 16 && sizeof(PdecimalUfo) == 16 && sizeof(UlongUfo) == 16);

    static_assert(offsetof(PicHolder, width) == 0 && offsetof(PicHolder, text) == 4);
    static_assert(offsetof(PicHolder, valueType) == 8 && sizeof(PicHolder) == 12);
    static_assert(offsetof(PictureUfoL, picture_) == 12 && sizeof(PictureUfoL) == 24);
    static_assert(offsetof(PictureUfoR, picture_) == 12 && sizeof(PictureUfoR) == 24 && sizeof(PictureUfoS) == 24);
    static_assert(offsetof(PictureUfoD, picture_) == 16 && sizeof(PictureUfoD) == 28);
};
