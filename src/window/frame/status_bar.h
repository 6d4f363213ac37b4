// The status bar of a window: zones along the bottom of the client area that show texts, zone 0 also the MSG of the
// control with the focus or under the mouse. An MDI window's bar is shown by the application frame.
#pragma once

#include "window/attachments/window_status_bar.h"

#include <morvane/font_holder.h>

#include <functional>
#include <memory>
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

    // The bar of the frame or of an MDI window is shared with other threads: the frame lays it out and paints it, and
    // windows of other threads show their messages in it. Every change of it, and every look at what another thread
    // changes (the zones' pixels and messages, the font), is made under the bars lock; what a change sends is sent
    // once the thread lets the lock go. The owner's thread, which alone changes the zones' widths and texts, the
    // height and the font, reads those without the lock.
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
    void ChangeFont(const std::function<void()>& change) override;

    int ZoneCount() const { return static_cast<int>(zones.size()); }
    int ZonePixels(int zone) const { return zones[static_cast<std::size_t>(zone)].pixels; }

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
    // What a change leaves to be sent once the bars lock is let go.
    struct Due {
        bool sizeMove = false;  // the window that shows the bar lays itself out again
        bool frameShow = false; // the frame chooses the bars it shows again
    };
    class Use;

    FontInstance* MOR_CDECL CreateFont() override;
    FontInstance* MOR_CDECL GetFont(int) override { return GetFont(); }
    HDC MOR_CDECL GetDC() override;
    void MOR_CDECL ReleaseDC(HDC dc) override;
    void MOR_CDECL FontChanged() override;

    // These run with the bar in use.
    void Layout(bool force);
    void InvalidateZone(int zone);
    void InvalidateAll();
    // Removes the zones and the font; the owner then shows no bar.
    void Clear();
    // Where a zone's text goes, in the client area of the window that shows the bar.
    RECT TextRect(int zone) const;
    RECT BarRect() const;
    int ZoneLeft(int zone, const RECT& bar) const;
    void DrawZoneText(HDC dc, int zone);

    screen* DisplayWindow() const;
    void Send(const Due& sent);
    void ShowOnFrame();

    screen& owner;
    std::vector<StatusZone> zones;
    FontInstance* font = nullptr;
    int laidOutWidth = 0;
    int baseUnit = 0;
    int height = 0;
    bool repaintPending = true;
    Due due;
    // Expires as the bar is deleted: a use that waited for the bars lock finds by it that the bar went meanwhile.
    std::shared_ptr<const bool> present = std::make_shared<const bool>(true);
};
