// The three ways of painting a background. A painter never changes, so backgrounds may share one.
#pragma once

#include <morvane/background_brush.h>
#include <morvane/image.h>

// Fills or outlines an area behind one interface, so the drawing code need not know whether a
// brush, two colours or a picture lies beneath. Equals relies on both painters being of one kind,
// so compare Kind first. The derived painters keep their data in const members set by the
// constructor, which also rules out assigning one to another.
class BackgroundPainter {
public:
    virtual ~BackgroundPainter() = default;

    virtual BackgroundKind Kind() const = 0;
    virtual void Fill(HDC dc, const RECT& area) const = 0;
    // Not pure: the gradient and image painters inherit this version, and the solid one replaces
    // it.
    virtual void Frame(HDC dc, const RECT& area) const;

    // `other` is of the same kind.
    virtual bool Equals(const BackgroundPainter& other) const = 0;
};

class SolidBackground final : public BackgroundPainter {
public:
    explicit SolidBackground(const SharedBrush& descriptor) : descriptor{descriptor} {}

    BackgroundKind Kind() const override;
    void Fill(HDC dc, const RECT& area) const override { FillRect(dc, &area, Brush()); }
    // FrameRect draws a border one logical unit wide and leaves the inside as it was.
    void Frame(HDC dc, const RECT& area) const override { FrameRect(dc, &area, Brush()); }
    bool Equals(const BackgroundPainter& other) const override;

    HBRUSH Brush() const;

    const SharedBrush descriptor;
};

class GradientBackground final : public BackgroundPainter {
public:
    GradientBackground(ColourValue first, ColourValue second, int type) : first{first}, second{second}, type{type} {}

    BackgroundKind Kind() const override { return BackgroundKind::Gradient; }
    void Fill(HDC dc, const RECT& area) const override;
    bool Equals(const BackgroundPainter& other) const override;

    const ColourValue first;
    const ColourValue second;
    const int type;
};

// The picture repeats from the DC's brush origin.
class ImageBackground final : public BackgroundPainter {
public:
    explicit ImageBackground(const char* name);
    ~ImageBackground() override;

    BackgroundKind Kind() const override { return BackgroundKind::Image; }
    void Fill(HDC dc, const RECT& area) const override;
    bool Equals(const BackgroundPainter& other) const override;

    const ImagePtr picture;
};
