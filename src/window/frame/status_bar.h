// The status bar of a window: zones along the bottom of the client area that show texts, zone 0 also the MSG of the
// control with the focus or under the mouse. An MDI window's bar is shown by the application frame.
#pragma once

#include "window/attachments/window_status_bar.h"

#include <morvane/font_holder.h>

#include <span>
#include <string>
#include <vector>

// The pixel widths of zones whose widths are in dialog units, a negative one -w meaning at least w and an equal share
// of the room that is left. `gap` separates the zones and the edges.
std::vector<int> StatusZonePixels(std::span<const int> widths, int baseUnit, int gap, int clientWidth);

class StatusBar final : public WindowStatusBar, private FontInterface {
public:
    StatusBar(screen& owner, const StatusZoneEntry* zones);
    ~StatusBar() override;

    int Height() const override { return height; }
    FontInstance* GetFont() override;
    bool SetZoneWidth(int zone, int width) override;
    int ZoneWidth(int zone) const override;
    bool SetZoneText(int zone, const std::string& text) override;
    std::string ZoneText(int zone) const override;
    void SetZoneMessage(const std::string& message, bool hover) override;
    void Paint(HDC dc, const RECT& area) override;
    void Repaint() override;
    void FontPropertiesChanged() override { FontChanged(); }

    void Layout(bool force);
    void InvalidateZone(int zone);
    void InvalidateAll();
    // Removes the zones and the font; the owner then shows no bar.
    void Clear();
    int ZoneCount() const { return static_cast<int>(zones.size()); }
    int ZonePixels(int zone) const { return zones[static_cast<std::size_t>(zone)].pixels; }
    // Where a zone's text goes, in the client area of the window that shows the bar.
    RECT TextRect(int zone) const;

private:
    struct StatusZone {
        std::string text;
        std::string focusMessage; // zone 0 only
        std::string hoverMessage; // zone 0 only
        int pixels = 0;
        int width = 0; // dialog units; negative stretches
    };
    static StatusZone ZoneOfWidth(int width)
    {
        StatusZone zone;
        zone.width = width;
        return zone;
    }

    FontInstance* MOR_CDECL CreateFont() override;
    FontInstance* MOR_CDECL GetFont(int) override { return GetFont(); }
    HDC MOR_CDECL GetDC() override;
    void MOR_CDECL ReleaseDC(HDC dc) override;
    void MOR_CDECL FontChanged() override;

    screen* DisplayWindow() const;
    RECT BarRect() const;
    int ZoneLeft(int zone, const RECT& bar) const;
    void DrawZoneText(HDC dc, int zone);
    void ShowOnFrame();

    screen& owner;
    std::vector<StatusZone> zones;
    FontInstance* font = nullptr;
    int laidOutWidth = 0;
    int baseUnit = 0;
    int height = 0;
    bool repaintPending = true;
};
