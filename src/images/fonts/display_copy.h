// Copying a font between two holders that measure on the same display.
#pragma once

#include <morvane/fonts.h>

// What a new instance for `provider` becomes when it takes the source's colour and then SetFromFont of its handle,
// made without borrowing a DC. The caller vouches that `provider` lends DCs from the same provider as the source's.
// Null unless the source is an instance of this library that was last measured on the display, where what a copy
// measures is already known, and unless its face's family is known to be as it was when the source was adapted.
FontInstance* CopyOnSameDisplay(FontInstance* source, FontInterface* provider);
