// Whether the system draws with themes.
#pragma once

#include <morvane/api.h>

// Both are found out once and remembered until ResetThemeState. Visual styles need version 6 of the common controls
// as well as an active theme.
MOR_API int ThemesActive();
MOR_API int UsesVisualStyles();

// Windows has reported a change of theme.
MOR_API void ResetThemeState();
