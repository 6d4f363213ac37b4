// The picture behind the contents of a window, an MDI client or a TOOLBAR.
#pragma once

#include <morvane/api.h>
#include <morvane/image.h>

struct WallpaperBlock;

class MOR_CLASS Wallpaper {
public:
    // Whether what the picture covers depends on the owner's size. Unless it does not, a resize repaints everything.
    enum Cover { IndependentOfSize, StretchedOpaque, Partial };

    Wallpaper() = default;
    Wallpaper(const Wallpaper&) = delete;
    Wallpaper& operator=(const Wallpaper&) = delete;
    ~Wallpaper() { Clear(); }

    // Drops the picture and keeps the layout.
    void Clear();

    // `target` is repainted when an animated picture moves on. The layout is taken even when nothing can be loaded.
    void Load(ImageHost* window, const char* name, HINSTANCE module, graphictarget* target, ImageLayout newLayout);

    // A null block changes nothing.
    void LoadFromDescription(ImageHost* window, const WallpaperBlock* block, graphictarget* target);

    // Shows the same picture in the same layout as another wallpaper.
    void Share(const Wallpaper& other);

    // PROP:WallPaper, PROP:Tiled and PROP:Centered; false for any other. The getter pushes the value. The owner
    // repaints.
    bool SetProperty(int property, const char* text, graphictarget* target, ImageHost* window);
    bool GetProperty(int property) const;

    bool IsSet() const { return static_cast<bool>(picture); }
    void Draw(HDC dc, const RECT* area) const;

    // Stores the part of `clip` that the picture paints opaquely, and answers whether that is all of it.
    bool GetOpaqueRect(const RECT* area, const RECT* clip, RECT* opaque) const;

    Cover CoverKind() const;
    void UsePalette(WindowPalette* palette) const;

private:
    void SwitchLayout(ImageLayout which, bool on);

    ImagePtr picture;
    graphictarget* animationTarget = nullptr;
    ImageLayout layout = ImageLayout::Stretched;
};
