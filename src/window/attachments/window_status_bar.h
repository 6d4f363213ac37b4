// What windows need of their status bar. The status bar code installs its builder at start-up.
#pragma once

#include <morvane/description.h>

#include <windows.h>

#include <functional>
#include <string>

class FontInstance;
class screen;

class WindowStatusBar {
public:
    virtual ~WindowStatusBar() = default;

    virtual int Height() const = 0;
    virtual FontInstance* GetFont() = 0;

    // Zones count from 0. The setters tell whether anything changed.
    virtual bool SetZoneWidth(int zone, int width) = 0;
    virtual int ZoneWidth(int zone) const = 0;
    virtual bool SetZoneText(int zone, const std::string& text) = 0;
    virtual std::string ZoneText(int zone) const = 0;
    // The MSG of the field with the focus, or of the one under the mouse; empty for none.
    virtual void SetZoneMessage(const std::string& message, bool hover) = 0;

    virtual void Paint(HDC dc, const RECT& area) = 0;
    // The window's size changed: lays the zones out and repaints them.
    virtual void Repaint() = 0;
    // The font was changed through the window's properties: the bar takes the height and the zone widths of the new
    // one, and has its window lay itself out again when the height changed.
    virtual void FontPropertiesChanged() = 0;
    // Runs a change of the bar's font made through the window's properties, which ends in FontPropertiesChanged, as one
    // change of the bar: another thread that shows the bar never meets the font half changed.
    virtual void ChangeFont(const std::function<void()>& change) = 0;

protected:
    WindowStatusBar() = default;
};

class StatusBarBuilder {
public:
    // A bar with the record's zones, or null when it has none. Without a record, a bar that has no zones yet.
    virtual WindowStatusBar* MakeStatusBar(screen& window, const Dwindow* record) = 0;

protected:
    ~StatusBarBuilder() = default;
};

inline StatusBarBuilder* statusBarBuilder = nullptr;
