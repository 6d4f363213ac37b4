// The fonts that SYSTEM keeps, taken from the desktop's settings when one is first asked for.
#pragma once

#include <morvane/colours.h>
#include <morvane/font_holder.h>

#include <uxtheme.h>

// `which` is 0 for the default font, Prop::TipsFont or Prop::StatusFont.
FontHolder& SystemFontHolder(int which);
FontHolder& SystemMenuFontHolder();

// The menu font, from the desktop's settings or from a theme's.
void ResetMenuFont();
void SetMenuFont(const LOGFONTA& font, ColourValue colour);
// The theme's menu font and text colour; without a theme, or when it has none, the desktop's.
void ReloadMenuFontFromTheme(HTHEME theme);

// Changes the default character set, and that of the fonts with it.
void ChangeDefaultCharSet(std::uint8_t charSet);
