// Brushes that the whole process shares, and the colour slots of windows, reports and controls.
#pragma once

#include <morvane/api.h>
#include <morvane/colours.h>

#include <array>
#include <utility>

struct ColourBlock;

// A brush by its description. The GDI brush is made on first use and belongs to the descriptor.
class MOR_CLASS BrushDescriptor {
public:
    BrushDescriptor(ColourValue colour, UINT style, ULONG_PTR hatch) : style{style}, colour{colour}, hatch{hatch} {}
    BrushDescriptor(const BrushDescriptor&) = delete;
    BrushDescriptor& operator=(const BrushDescriptor&) = delete;
    virtual ~BrushDescriptor();

    virtual operator HBRUSH();

    // The GDI colour of a solid brush; 0 for any other.
    virtual COLORREF rgb() const;

    // Whether it paints nothing.
    virtual bool IsNull() const;

    virtual BrushDescriptor* AddRef();
    virtual void Release();

    UINT Style() const { return style; }
    ColourValue Colour() const { return colour; }

private:
    friend class BrushCache;

    UINT style;
    ColourValue colour;
    ULONG_PTR hatch; // For BS_PATTERN the bitmap, which the descriptor owns.
    HBRUSH brush = nullptr;
    int uses = 1;
};

// One descriptor for each distinct description, on whichever thread it is asked for.
class MOR_CLASS BrushCache {
public:
    // The caller gets one use.
    static BrushDescriptor* Acquire(ColourValue colour, UINT style = BS_SOLID, ULONG_PTR hatch = 0);

    // Both accept null.
    static BrushDescriptor* AddRef(BrushDescriptor* descriptor);
    static void Release(BrushDescriptor* descriptor);

    // For WM_SYSCOLORCHANGE: brushes of system colours are made anew when next used.
    static void SysColourChanged();
};

// One use of a descriptor, or none.
class SharedBrush {
public:
    SharedBrush() = default;
    explicit SharedBrush(ColourValue colour) : descriptor{colour == NoColour ? nullptr : BrushCache::Acquire(colour)} {}
    explicit SharedBrush(const LOGBRUSH& brush)
        : descriptor{BrushCache::Acquire(static_cast<ColourValue>(brush.lbColor), brush.lbStyle, brush.lbHatch)}
    {
    }
    explicit SharedBrush(BrushDescriptor* shared) : descriptor{BrushCache::AddRef(shared)} {}
    SharedBrush(const SharedBrush& other) : SharedBrush{other.descriptor} {}
    ~SharedBrush() { BrushCache::Release(descriptor); }

    SharedBrush& operator=(SharedBrush other)
    {
        std::swap(descriptor, other.descriptor);
        return *this;
    }

    BrushDescriptor* get() const { return descriptor; }
    BrushDescriptor* operator->() const { return descriptor; }
    explicit operator bool() const { return descriptor != nullptr; }

private:
    BrushDescriptor* descriptor = nullptr;
};

// Descriptors that live as long as the library and are not counted. Those of system colours follow the system.
struct StockBrushSet {
    BrushDescriptor* windowFrame;
    BrushDescriptor* window;
    BrushDescriptor* windowText;
    BrushDescriptor* buttonFace;
    BrushDescriptor* buttonHighlight;
    BrushDescriptor* buttonShadow;
    BrushDescriptor* buttonText;
    BrushDescriptor* highlightText;
    BrushDescriptor* highlight;
    BrushDescriptor* greyText;
    BrushDescriptor* infoBackground;
    BrushDescriptor* secondShadow; // Another object of the button shadow colour, for painting that keeps it apart.
    BrushDescriptor* light3D;
};
MOR_DATA const StockBrushSet StockSysBrushes;
MOR_DATA BrushDescriptor* const WhiteBrush;

// PROP:Color (also called Background and FillColor), PROP:SelectedColor and PROP:SelectedFillColor of one object.
// An index outside the three reads as no colour.
class MOR_CLASS ColourTriple {
public:
    enum Slot { Background, SelectedText, SelectedFill, SlotCount };

    void SetColour(int index, ::ColourValue colour);
    ::ColourValue ColourValue(int index) const;

    // CLR_INVALID (-1) without a colour.
    COLORREF GetRGB(int index) const;

    // Null without a colour.
    BrushDescriptor* Entry(int index) const;

    // The low byte of the property's number selects the slot. Answers whether a colour changed.
    bool SetProperty(int property, const char* text);

    // Pushes the colour value as a LONG.
    void PushProperty(int property) const;

    // A null block changes nothing.
    void LoadCompiled(const ColourBlock* block);

    void CopyFrom(const ColourTriple& source) { slots = source.slots; }
    void Clear() { slots = {}; }

private:
    std::array<SharedBrush, SlotCount> slots;
};

// The brush of the colour halfway between two others. It paints nothing when either is NoColour.
class MOR_CLASS BlendBrush {
public:
    // With `nearest`, a palette display that lacks the blend gets the second colour instead of a dither.
    BlendBrush(ColourValue first, ColourValue second, bool nearest);
    BlendBrush(const BlendBrush&) = delete;
    BlendBrush& operator=(const BlendBrush&) = delete;
    ~BlendBrush();

    HBRUSH GetBrush();
    COLORREF BlendColour() const;

private:
    friend class BrushCache;

    ColourValue first;
    ColourValue second;
    bool nearest;
    HBRUSH brush = nullptr;
};
