// Pictures of every format: loading them by name or from bytes, and drawing them.
#pragma once

#include <morvane/api.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class DynStr;
class WindowPalette;

// The root of images and cursor holders. The count is changed atomically: copies of a window's entries, made and
// destroyed on the threads of other windows, share their pictures with it.
class MOR_CLASS RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    virtual ~RefCounted() = default;

    int usage = 1;
};

inline void RefAddRef(RefCounted* object)
{
    std::atomic_ref{object->usage}.fetch_add(1);
}

inline void RefRelease(RefCounted* object)
{
    if (std::atomic_ref{object->usage}.fetch_sub(1) == 1)
        delete object;
}

// One use of a RefCounted object. Construction from a pointer takes over the caller's use; copying adds one.
template <typename T>
class Counted {
public:
    Counted() = default;
    explicit Counted(T* object) : object{object} {}
    Counted(Counted&& other) noexcept : object{other.release()} {}
    ~Counted() { reset(); }

    Counted(const Counted& other) : object{other.object}
    {
        if (object)
            RefAddRef(object);
    }

    Counted& operator=(Counted other) noexcept
    {
        std::swap(object, other.object);
        return *this;
    }

    T* get() const { return object; }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    explicit operator bool() const { return object != nullptr; }
    T* release() { return std::exchange(object, nullptr); }

    void reset(T* replacement = nullptr)
    {
        if (T* old = std::exchange(object, replacement))
            RefRelease(old);
    }

private:
    T* object = nullptr;
};

// The flags of a load, which the image keeps.
namespace ImageFlag {
constexpr std::uint16_t DropSource = 0x0100;   // the caller needs no copy of the source bytes
constexpr std::uint16_t Empty = 0x0200;        // an image that has a size and draws nothing
constexpr std::uint16_t FromResource = 0x0400; // set by the loader: the source bytes are a resource
constexpr std::uint16_t SmallIcon = 0x1000;
constexpr std::uint16_t StandardIcon = 0x2000;
} // namespace ImageFlag

enum class ImageEffect { Plain, LightGrey, Grey, ColourShift };
enum class ImageLayout { Stretched, Centred, Tiled };

// What shows an image and wants to hear when it changes.
class graphictarget {
public:
    // Repaints an area, or everything when it is null. Animations call this for each frame.
    virtual void invalidate(const RECT* area, BOOL erase) = 0;

    // The size in pixels in which icons are wanted.
    virtual void getsize(int* cx, int* cy) = 0;

protected:
    ~graphictarget() = default;
};

// The window or report for which an image is loaded.
class ImageHost {
public:
    struct Traits {
        bool isReport = false;
        WindowPalette* palette = nullptr;   // null unless the window has a palette
        HINSTANCE resourceModule = nullptr; // the image module in force when the window was loaded
    };

    virtual Traits ImageTraits() = 0;

    // The pixels per inch of the device that the host draws on.
    virtual SIZE ImageResolution() = 0;

protected:
    ~ImageHost() = default;
};

struct ImageHandle {
    enum Kind : std::uint32_t { Bitmap = 1, Metafile, Icon, EnhancedMetafile };

    std::uint32_t reserved;
    Kind kind;
    HANDLE handle;
    std::int32_t xExtent; // of a Metafile
    std::int32_t yExtent;
};

// A loaded picture. It starts with one use, which belongs to whoever loaded it.
class MOR_CLASS image : public RefCounted {
public:
    explicit image(std::uint16_t flags) : flags{flags} {}
    ~image() override;

    virtual int isvector() { return 0; }

    // A new mask, white where the picture is transparent, or null for a picture that needs none.
    virtual HBITMAP createmask(HDC) { return nullptr; }

    // Push the source bytes, or the handle of a global block that holds them, on the value stack.
    // They answer 0 when they pushed nothing.
    virtual int pushdata();
    virtual int pushhandle();

    // Writes the format's extension with its dot: at most 4 characters and a terminator.
    virtual void defaultext(char* out) = 0;

    virtual void addtarget(graphictarget*, const RECT* /*area*/, BOOL /*erase*/) {}
    virtual void removetarget(graphictarget*) {}

    // A bitmap, and an icon from the shell's list, belong to the caller; any other handle stays with the image.
    virtual int gethandle(ImageHandle*) { return 0; }

    // Gives a one-bit picture the DC's text and background colours.
    virtual void setmonocolours(HDC) {}
    virtual void usepalette(WindowPalette*) {}

    // The picture turned clockwise to an angle in tenths of a degree. A new image replaces the caller's use of this
    // one; null, or this image itself, means that nothing changed.
    virtual image* rotate(int /*angle*/) { return this; }
    virtual int rotation() { return 0; }

    virtual void animate(BOOL /*run*/) {}
    virtual void setheight(int cy) { height = cy; }
    virtual void setwidth(int cx) { width = cx; }
    virtual void setsize(int /*cx*/, int /*cy*/) {}

    // Whether the picture is always drawn at its own size.
    virtual int fixedsize() { return 0; }
    virtual void copytoclipboard(HWND /*owner*/) {}
    virtual int isopaque() { return !IsEmptyImage(); }
    virtual int keepsdata() { return 0; }

    virtual void drawat(HDC dc, int x, int y, int cx, int cy) = 0;

    // Draws as for a report, naming the picture in a metafile comment. Answers 0 when nothing was drawn.
    virtual int draw(HDC dc, const RECT* box, HDC paletteDC) = 0;

    // Lay the picture out through `drawat` and through `draw`. `drawlayout` leaves the DC clipped to the area unless
    // the picture is stretched.
    void drawplain(HDC dc, const RECT* area, ImageLayout layout);
    int drawlayout(HDC dc, const RECT* area, ImageLayout layout, HDC paletteDC);

    // Makes the source bytes available as a file and leaves its name in `path`. Answers 1 when a new file was written.
    int saveasfile(DynStr& path);

    const std::uint8_t* lockdata();
    void unlockdata();
    void freedata();
    bool copydata(const void* bytes, std::uint32_t size);
    void setdatainfo(std::uint32_t size, std::uint32_t date);
    void getdatainfo(std::uint32_t* size, std::uint32_t* date) const;

    // On a report a pixel of the picture is 1/75 inch.
    void fitreport(ImageHost* window);
    void writenamecomment(HDC dc) const;

    bool IsEmptyImage() const { return flags & ImageFlag::Empty; }

    int width = 0;
    int height = 0;
    HINSTANCE module = nullptr; // whose resource the picture is
    HGLOBAL source = nullptr;   // a loaded resource or a moveable block
    std::uint32_t sourceSize = 0;
    std::uint32_t fileDate = 0; // DOS date << 16 | DOS time
    std::uint16_t flags;
    std::string name;
};

using ImagePtr = Counted<image>;

// Draws a picture with an effect and a layout. All such drawing in the process takes turns.
MOR_CLASS void DrawImage(image* picture, HDC dc, const RECT* area, ImageEffect effect, ImageLayout layout);

// The formats that the library can load, by file extension.
class MOR_CLASS graphicfilterlist {
public:
    using MemoryLoader = image* (*)(ImageHost* window, const void* data, std::uint32_t size, std::uint16_t flags,
                                    graphictarget* target);
    using NameLoader = image* (*)(ImageHost* window, HINSTANCE module, const char* name, std::uint16_t flags,
                                  graphictarget* target);

    // The process's one list, which the first call makes.
    static graphicfilterlist& Create();

    // Loads a file, a resource of type "IMAGE", an icon or an entry of the shell's image list; null when there is none.
    // `module` is searched before the disk. It may be -1, to try the disk first, or -2, for the program's image module.
    image* loadimage(ImageHost* window, HINSTANCE module, const char* name, std::uint16_t flags, graphictarget* target);

    // Loads a picture of any format that can be told by its bytes. The image does not refer to `data` afterwards.
    image* loadimagedata(ImageHost* window, const void* data, std::uint32_t size, std::uint16_t flags,
                         graphictarget* target);

    // Formats added later are asked first.
    int addfilter(const char* extension, NameLoader byName, MemoryLoader fromMemory);

private:
    struct ImageFilter {
        std::string extension;
        NameLoader byName;
        MemoryLoader fromMemory;

        image* loadbyname(ImageHost* window, HINSTANCE module, const char* name, std::uint16_t flags,
                          graphictarget* target) const;
    };

    graphicfilterlist();

    std::vector<ImageFilter> filters;
};

// A cursor that several fields may share.
class MOR_CLASS CursorHolder : public RefCounted {
public:
    explicit CursorHolder(HCURSOR cursor) : cursor{cursor} {}
    ~CursorHolder() override;

    const HCURSOR cursor;
};

// Makes the window under the mouse set its cursor again.
MOR_CLASS void RefreshCursor();
