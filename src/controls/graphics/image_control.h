// IMAGE: a picture drawn stretched, centred or tiled, with the drawing that statements aim at it played over it.
// Without scroll bars it is windowless; with HSCROLL, VSCROLL or PROP:Active it shows its window, which scrolls a
// picture larger than itself and reports the mouse coming and going.
#pragma once

#include "controls/graphics/graphic_control.h"

#include <morvane/image.h>
#include <morvane/scrolling.h>

#include <cstdint>

class ImageControl final : public GraphicControl {
public:
    ImageControl(const Dimage* record, FieldCreator& creator);
    ImageControl(const ImageControl& source, FieldCreator& creator);
    ~ImageControl() override;

    control* Clone(FieldCreator& creator) const override;
    const char* TypeKeyword() const override { return "IMAGE"; }
    bool SetProperty(int prop, const char* value) override;
    bool SetVarProperty(int prop, Ufo* value) override;
    bool GetProperty(int prop) const override;
    void settext(const char* text) override;
    GraphicObject* getmetatarget() override { return &scroller; }
    Scroller* ChildScroller() override { return &scroller; }
    void resize() override;
    void drawgraphic(HDC dc, const RECT* area) override;
    void cliptocontrol(ClipInfo& clip) override;
    void WindowProc(WINMSG& event) override;
    bool Paint(HDC dc, const RECT* area, unsigned paintFlags) override;
    void SetDefaultWidth(RECT& rect, const char* text) override;
    void SetDefaultHeight(RECT& rect, const char* text) override;
    bool print(HDC dc, HDC referenceDc, bool& done) override;
    void mappalette() override;
    const char* PrintText() const override { return extend ? extend->c_str() : nullptr; }
    ScrollInterface* Scrollable() override;
    MoveTarget* Moveable() override;
    bool HasHotState() const override;

    void Resized();
    // The scrolled area: the picture's, or the client area without one.
    void UpdateExtent();
    // What the picture and the drawing repaint, in the control's own coordinates; null for all of it.
    void InvalidateArea(const RECT* area, BOOL erase);
    // 0 by 0 while a size is automatic.
    void GetSize(int& width, int& height) const;
    HWND Window() const { return hwnd; }

    std::uint16_t LoadFlags() const;
    void ReleaseImage();
    void UpdateWindowMode();
    void PassSize();
    bool NeedsBackground() const;
    bool Covers() const;
    void FillBackground(HDC dc, const RECT& area) const;
    // Answers the result code of writing the file.
    int SaveTempImage(DynStr& path) const;

    std::optional<std::string> extend;
    ImagePtr picture;
    int layout = 0; // 0 stretched, 1 centred, 2 tiled
    std::uint16_t printMode = 0;
    mutable std::uint8_t tempStatus = 0;
    bool active = false;

private:
    // The surface of the windowed mode and the recorder of the drawing, which tell the control of their changes.
    class ImageScroller final : public Scroller {
    public:
        explicit ImageScroller(ImageControl& owner) : owner_(owner) {}

        HWND Window() override { return owner_.Window(); }
        void Invalidate(const RECT* area, BOOL erase) override { owner_.InvalidateArea(area, erase); }
        void GetExtent(int* width, int* height) override { owner_.GetSize(*width, *height); }
        void Relayout() override { owner_.UpdateExtent(); }

    private:
        ImageControl& owner_;
    };

    bool Windowed() const { return HasFlag(Attr::HScroll | Attr::VScroll) || active; }
    ImageLayout Layout() const { return static_cast<ImageLayout>(layout & 3); }
    ImageEffect Effect() const { return enabled() ? ImageEffect::Plain : ImageEffect::LightGrey; }
    bool Load(const char* name, HINSTANCE module);
    void TakePicture(image* loaded);
    int PrintModeInForce() const;
    void SetLayout(int wanted, bool on);
    void SetScrollFlag(std::uint32_t flag, bool on);
    void SetDisplaySize(bool width, int units);
    bool LoadFromBytes(const void* bytes, std::uint32_t size);
    // Plays the drawing into `drawn`, the control's area in the DC, clipped to `shown`.
    void PlayDrawing(HDC dc, const RECT& drawn, RECT shown);

    ImageScroller scroller{*this};
};
