// A key as a step of a window script, for Play to press while the window takes its events.
#pragma once

#include "support/window/user_input.h"

// The step presses a key code of the language, as user::Press does.
inline auto Press(unsigned key)
{
    return [key] { user::Press(key); };
}
