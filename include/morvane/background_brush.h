// The background of a control, a tool bar or a menu: nothing, a brush, a tiled image or a gradient.
#pragma once

#include <morvane/api.h>
#include <morvane/brushes.h>

#include <memory>

enum class BackgroundKind { None, Solid, Hatched, OtherBrush, Image, Gradient };

// The values of PROP:GradientType, named for the way from the first colour to the second.
namespace GradientType {
enum : int { None, Down, Right, VerticalCylinder, HorizontalCylinder, DownRight, UpRight, DownLeft, UpLeft };
}

class BackgroundPainter;

// A value: copies paint alike. The virtual operations are in the order in which menu styles of a program call them.
class MOR_CLASS BackgroundBrush {
public:
    BackgroundBrush();
    explicit BackgroundBrush(ColourValue colour);
    explicit BackgroundBrush(BrushDescriptor* descriptor);

    // A gradient from `colour` to `defaultColour`. Without a type, or where the system has no gradients, it is plain
    // `colour`; when that is NoColour, plain `defaultColour`.
    BackgroundBrush(ColourValue colour, ColourValue defaultColour, int gradientType);

    BackgroundBrush(const BackgroundBrush& other);
    BackgroundBrush& operator=(const BackgroundBrush& other);
    ~BackgroundBrush();

    virtual BackgroundKind MOR_CDECL Kind() const;

    // Takes the brush's description, not the brush. The bitmap of a pattern brush passes to the library; a DIB
    // pattern is copied, so the caller may delete its brush at once.
    virtual void MOR_CDECL SetBrush(HBRUSH brush);

    // The null brush for all but brush backgrounds.
    virtual HBRUSH MOR_CDECL GetBrush() const;

    virtual void MOR_CDECL SetColour(ColourValue colour);

    // NoColour for all but brush backgrounds.
    virtual ColourValue MOR_CDECL GetColour() const;

    // An image that cannot be loaded leaves an image background that paints nothing and has a null name.
    virtual void MOR_CDECL SetImage(const char* name);
    virtual const char* MOR_CDECL GetImageName() const;

    virtual void MOR_CDECL SetGradient(ColourValue first, ColourValue second, int type);

    // The ends of a gradient, or the colour of a solid background; else NoColour.
    virtual ColourValue MOR_CDECL GetFirstColour() const;
    virtual ColourValue MOR_CDECL GetSecondColour() const;
    virtual int MOR_CDECL GetGradientType() const;

    virtual bool MOR_CDECL Equals(const BackgroundBrush* other) const;

    void Fill(HDC dc, const RECT* area) const;

    // Paints the outermost pixels of the area only.
    void Frame(HDC dc, const RECT* area) const;

private:
    std::shared_ptr<const BackgroundPainter> painter;
};
