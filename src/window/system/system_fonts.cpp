#include "window/system/system_fonts.h"

#include "foundation/process/library_init.h"
#include "foundation/system/system_settings.h"
#include "window/themes/themes.h"

#include <morvane/fonts.h>
#include <morvane/properties.h>

#include <mutex>

namespace {

constexpr int fallbackSize = 8;

struct SystemFonts {
    FontHolder standard, tips, status, menu;
};

std::mutex creation;
std::unique_ptr<SystemFonts> fonts;

std::optional<NONCLIENTMETRICSA> DesktopMetrics()
{
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    return SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) ? std::optional{metrics}
                                                                                       : std::nullopt;
}

void Take(FontHolder& holder, const LOGFONTA* given, const char* fallbackFace, ColourValue colour)
{
    if (!given)
        return holder.Create({.face = fallbackFace, .size = fallbackSize, .colour = colour});
    LOGFONTA font = *given;
    font.lfCharSet = systemSettings.defaultCharSet;
    holder.Adopt(holder.SetFromLogFont(font, colour));
}

void TakeMenuFont(FontHolder& holder)
{
    LOGFONTA font{};
    const auto stock = [&](int object) { return GetObjectA(GetStockObject(object), sizeof font, &font) != 0; };
    const std::optional metrics = DesktopMetrics();
    if (metrics)
        font = metrics->lfMenuFont;
    Take(holder, metrics || stock(DEFAULT_GUI_FONT) || stock(SYSTEM_FONT) ? &font : nullptr, "Helv",
         SystemColour(COLOR_MENUTEXT));
}

void InitSystemFonts(SystemFonts& made)
{
    const std::optional metrics = DesktopMetrics();
    Take(made.standard, metrics ? &metrics->lfMessageFont : nullptr, "Helv", GetSysColor(COLOR_WINDOWTEXT));
    Take(made.tips, metrics ? &metrics->lfStatusFont : nullptr, "Arial", GetSysColor(COLOR_INFOTEXT));
    Take(made.status, metrics ? &metrics->lfStatusFont : nullptr, "Helv", NoColour);
    TakeMenuFont(made.menu);
}

SystemFonts& Fonts()
{
    const std::scoped_lock held{creation};
    if (!fonts)
        InitSystemFonts(*(fonts = std::make_unique<SystemFonts>()));
    return *fonts;
}

const LibraryInit init{{.priority = InitPriority::System, .processTerm = [] { fonts.reset(); }}};

} // namespace

FontHolder& SystemFontHolder(int which)
{
    return which == Prop::TipsFont ? Fonts().tips : which == Prop::StatusFont ? Fonts().status : Fonts().standard;
}

FontHolder& SystemMenuFontHolder()
{
    return Fonts().menu;
}

void ResetMenuFont()
{
    TakeMenuFont(Fonts().menu);
}

void SetMenuFont(const LOGFONTA& font, ColourValue colour)
{
    FontHolder& menu = Fonts().menu;
    menu.Adopt(menu.SetFromLogFont(font, colour));
}

void ReloadMenuFontFromTheme(HTHEME theme)
{
    FontHolder& menu = Fonts().menu;
    LOGFONTW themed{};
    if (theme && SUCCEEDED(ThemeGetSysFont(theme, TMT_MENUFONT, &themed))) {
        if (!menu.font)
            ResetMenuFont();
        menu.font->SetFromLogFontW(&themed);
        menu.font->SetColour(ThemeGetSysColor(theme, TMT_MENUTEXT));
    } else {
        ResetMenuFont();
    }
    menu.FontChanged();
}

void ChangeDefaultCharSet(std::uint8_t charSet)
{
    if (charSet == DEFAULT_CHARSET || std::exchange(systemSettings.defaultCharSet, charSet) == charSet || !fonts)
        return;
    for (FontHolder* holder : {&fonts->standard, &fonts->tips, &fonts->status})
        holder->font->SetCharSet(charSet);
    ResetMenuFont();
}
