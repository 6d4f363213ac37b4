/*
 * Holds a window's background picture with its layout, and answers how much of an area that
 * picture hides. Loading from a property or a compiled description goes through Load, which first
 * lets go of the old picture. Share takes over another wallpaper's picture without registering a
 * target for it, so animationTarget is set only in a wallpaper that loaded its own.
 */
#include <morvane/wallpaper.h>

#include "core/numbers/number_text.h"
#include "core/stack/stack_text.h"

#include <morvane/description.h>
#include <morvane/properties.h>
#include <morvane/resources.h>
#include <morvane/value_stack.h>

void Wallpaper::Clear()
{
    // The target must be taken off while the picture is still held. A shared picture has no target
    // of this wallpaper to remove.
    if (picture && animationTarget)
        picture->removetarget(animationTarget);
    animationTarget = nullptr;
    picture.reset();
}

void Wallpaper::Load(ImageHost* window, const char* name, HINSTANCE module, graphictarget* target,
                     ImageLayout newLayout)
{
    Clear();
    layout = newLayout;
    picture.reset(graphicfilterlist::Create().loadimage(window, module, name, ImageFlag::DropSource, target));
    // After a failed load the wallpaper has no picture and no target, but the new layout stays.
    if (picture) {
        animationTarget = target;
        picture->addtarget(target, nullptr, TRUE);
    }
}

void Wallpaper::LoadFromDescription(ImageHost* window, const WallpaperBlock* block, graphictarget* target)
{
    constexpr std::uint8_t layoutBits = 3;
    // Only the low two bits choose the layout, so an arrangement of 6 gives layout 2. A null block
    // leaves the present wallpaper as it is.
    if (block)
        Load(window, block->name.c_str(), ImageModule, target, ImageLayout{block->arrangement & layoutBits});
}

void Wallpaper::Share(const Wallpaper& other)
{
    Clear();
    picture = other.picture;
    layout = other.layout;
}

bool Wallpaper::SetProperty(int property, const char* text, graphictarget* target, ImageHost* window)
{
    switch (property) {
    case Prop::WallPaper: Load(window, text, FileModule, target, layout); return true;
    case Prop::Tiled: SwitchLayout(ImageLayout::Tiled, text && ReadLong(text)); return true;
    case Prop::Centered: SwitchLayout(ImageLayout::Centred, text && ReadLong(text)); return true;
    default: return false;
    }
}

void Wallpaper::SwitchLayout(ImageLayout which, bool on)
{
    // Turning a layout off counts only if it is the current one: with Centred set, Tiled off
    // changes nothing, while Centred off falls back to Stretched.
    if (on)
        layout = which;
    else if (layout == which)
        layout = ImageLayout::Stretched;
}

bool Wallpaper::GetProperty(int property) const
{
    switch (property) {
    case Prop::WallPaper: PushText(picture ? picture->name.c_str() : ""); return true;
    case Prop::Tiled: Mor$PushBool(layout == ImageLayout::Tiled); return true;
    case Prop::Centered: Mor$PushBool(layout == ImageLayout::Centred); return true;
    default: return false;
    }
}

void Wallpaper::Draw(HDC dc, const RECT* area) const
{
    if (picture)
        DrawImage(picture.get(), dc, area, ImageEffect::Plain, layout);
}

bool Wallpaper::GetOpaqueRect(const RECT* area, const RECT* clip, RECT* opaque) const
{
    *opaque = {};
    if (!picture || !picture->isopaque())
        return false;
    // Stretched and tiled pictures are taken to fill the area, so the whole clip is opaque.
    if (layout != ImageLayout::Centred) {
        *opaque = *clip;
        return true;
    }
    const int left = (area->left + area->right - picture->width) / 2;
    const int top = (area->top + area->bottom - picture->height) / 2;
    const RECT covered{left, top, left + picture->width, top + picture->height};
    // True only if the picture covers the whole clip. A picture 40 wide in an area from 0 to 100
    // spans 30 to 70: a clip from 35 to 65 passes, but one from 20 to 50 gives false and leaves 30
    // to 50 in `opaque`.
    return IntersectRect(opaque, clip, &covered) && EqualRect(opaque, clip);
}

Wallpaper::Cover Wallpaper::CoverKind() const
{
    if (!picture || layout == ImageLayout::Tiled)
        return IndependentOfSize;
    // A centred picture is Partial even when it is opaque, since its size does not follow the
    // area's.
    return layout == ImageLayout::Stretched && picture->isopaque() ? StretchedOpaque : Partial;
}

void Wallpaper::UsePalette(WindowPalette* palette) const
{
    if (picture && palette)
        picture->usepalette(palette);
}
