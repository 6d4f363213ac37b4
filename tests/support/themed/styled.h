// Whether this program carries the manifest that switches visual styles on, for the tests that one source builds into
// a program in the classic look and another one with visual styles.
#pragma once

#include <windows.h>

// The process's manifest that visual_styles.rc gives such a program: resource 1 of type RT_MANIFEST.
inline bool Styled()
{
    return FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)) != nullptr;
}
