// Reading a freely typed text against the cells of a picture, which are left as they are.
#pragma once

#include "controls/input_pictures/picture_layout.h"

class Ufo;

// Whether the text was read. A date or time that does not exist leaves -1 in the holder.
bool DeformatDate(const PictureLayout& layout, Ufo& holder, std::string_view text);
bool DeformatTime(const PictureLayout& layout, Ufo& holder, std::string_view text);
