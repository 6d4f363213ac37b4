// Cutting a band that does not fit on its page between its controls, or between the lines of a flowing text.
#pragma once

#include "foundation/support/owned.h"

#include <optional>

// The two parts of a cut band, and the height of the first.
struct BandParts {
    Owned<HMETAFILE> first;
    Owned<HMETAFILE> rest;
    int split = 0;
};

// Cuts a band of the size given at the space left; nothing when there is no space, no band or no room to record.
std::optional<BandParts> CutBand(HMETAFILE band, SIZE size, bool rightToLeft, int space);
