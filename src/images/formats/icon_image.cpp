// Icons, cursors taken as icons, and entries of the shell's image list. They are always drawn at their own size, and
// only through `drawat`.
#include "foundation/support/owned.h"
#include "images/dib/mem_dc.h"
#include "images/formats/formats.h"
#include "images/image/image_name.h"

#include <morvane/resources.h>

#include <commctrl.h>
#include <shellapi.h>

namespace {

SIZE SystemIconSize(bool small)
{
    return {GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON), GetSystemMetrics(small ? SM_CYSMICON : SM_CYICON)};
}

// The caller owns the returned bitmap. GetIconInfo creates new bitmaps on each call, so both are
// put in owners at once.
HBITMAP IconMask(HDC dc, HICON icon)
{
    ICONINFO parts{};
    if (!icon || !GetIconInfo(icon, &parts))
        return nullptr;
    Owned<HBITMAP> mask{parts.hbmMask};
    // The colour bitmap is wanted only as a sign that the mask stands alone; its owner frees it on
    // leaving the if.
    if (const Owned<HBITMAP> colours{parts.hbmColor})
        return mask.release();

    // A monochrome icon keeps its picture below its mask, in one bitmap.
    BITMAP shape{};
    GetObjectA(mask.get(), sizeof shape, &shape);
    // A 32 by 32 monochrome icon comes with a 32 by 64 bitmap, so halving the height to 32 keeps
    // just the mask.
    const RECT upperHalf{0, 0, shape.bmWidth, shape.bmHeight / 2};
    Owned<HBITMAP> half{CreateBitmap(upperHalf.right, upperHalf.bottom, 1, 1, nullptr)};
    const MemDC from{dc, upperHalf, mask.get()};
    MemDC to{dc, upperHalf, half.get()};
    MemDC_BlitToMemDC(&from, &to, SRCCOPY);
    return half.release();
}

class FixedSizeImage : public image {
public:
    using image::image;

    int fixedsize() override { return 1; }
    int isopaque() override { return 0; }
    int draw(HDC, const RECT*, HDC) override { return 0; }

protected:
    void TakeSize(SIZE size)
    {
        width = size.cx;
        height = size.cy;
    }

    // On a null icon this returns 0 and leaves out untouched, so the result has to be checked
    // before out is read.
    static int Describe(HICON icon, ImageHandle* out)
    {
        if (!icon)
            return 0;
        out->kind = ImageHandle::Icon;
        out->handle = icon;
        return 1;
    }
};

class iconimage : public FixedSizeImage {
public:
    // Takes ownership of the handle, which may be null for a picture that has only a name and a
    // size. With either size flag the system metrics win over the icon's real size, and DrawIconEx
    // later stretches the icon to them.
    iconimage(const char* iconName, HICON handle, std::uint16_t flags) : FixedSizeImage{flags}, icon{handle}
    {
        name = WholeImageName(iconName);
        if (flags & (ImageFlag::SmallIcon | ImageFlag::StandardIcon))
            TakeSize(SystemIconSize(flags & ImageFlag::SmallIcon));
        else if (icon)
            GetIconSize(handle, &width, &height);
    }

    HBITMAP createmask(HDC dc) override { return IconMask(dc, icon.get()); }
    void defaultext(char* out) override { std::strcpy(out, ".ico"); }
    int gethandle(ImageHandle* out) override { return Describe(icon.get(), out); }
    void setheight(int cy) override { setsize(width, cy); }
    void setwidth(int cx) override { setsize(cx, height); }
    void setsize(int cx, int cy) override;

    void drawat(HDC dc, int x, int y, int, int) override
    {
        if (icon)
            DrawIconEx(dc, x, y, icon.get(), width, height, 0, nullptr, DI_NORMAL);
    }

private:
    Owned<HICON> icon;
    SIZE lastAsked{-1, -1};
};

// Reloads the icon by name for the new size and keeps the size it really got, not the one asked
// for. Suppose a 32 by 32 picture is asked for 40 by 40 and the load gives 32 by 32 again:
// lastAsked becomes 40 by 40, the new handle is dropped, and the next such request returns at the
// first test.
void iconimage::setsize(int cx, int cy)
{
    // A file without that size gives the nearest again; painting asks for the same size each time.
    if ((cx == width && cy == height) || (cx == lastAsked.cx && cy == lastAsked.cy))
        return;
    // Without a name there is nothing to reload from, so a loaded icon keeps its size and only a
    // picture without a handle accepts the new one.
    if (name.empty()) {
        if (!icon)
            TakeSize({cx, cy});
        return;
    }
    // A file that gives nothing now, perhaps while it is being written, is read again when the size is asked again.
    const HICON loaded = WslUtil$LoadNamedIcon(name.c_str(), &module, 0, cx, cy);
    if (!loaded)
        return;
    // This has to be stored before GetIconSize overwrites cx and cy with the size found.
    lastAsked = {cx, cy};
    // The load may return the very handle already held. Giving it a second owner would destroy the
    // icon that this picture still draws.
    if (loaded == icon.get())
        return;
    Owned<HICON> replacement{loaded};
    GetIconSize(loaded, &cx, &cy);
    if (cx != width || cy != height) {
        icon = std::move(replacement);
        TakeSize({cx, cy});
    }
}

class shellimage : public FixedSizeImage {
public:
    shellimage(unsigned index, std::uint16_t flags) : FixedSizeImage{flags}, index{index}
    {
        const bool small = flags & ImageFlag::SmallIcon;
        SHFILEINFOA info{};
        // The useful result is the return value, the handle of the system image list; info is
        // needed only to make the call. SHGFI_SMALLICON selects the list of small icons.
        list = reinterpret_cast<HIMAGELIST>(
            SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | (small ? SHGFI_SMALLICON : 0)));
        name = "!IMAGE:" + std::to_string(index);
        TakeSize(SystemIconSize(small));
    }

    // The temporary owner lives until the end of the full expression, so the icon outlasts the
    // IconMask call and is then destroyed.
    HBITMAP createmask(HDC dc) override { return IconMask(dc, Owned<HICON>{NewIcon()}.get()); }
    void defaultext(char* out) override { std::strcpy(out, ".i$$"); }
    int gethandle(ImageHandle* out) override { return Describe(NewIcon(), out); }
    void drawat(HDC dc, int x, int y, int, int) override { ImageList_Draw(list, index, dc, x, y, ILD_NORMAL); }

private:
    // ImageList_GetIcon creates a new icon on each call, which its receiver has to destroy.
    HICON NewIcon() const { return ImageList_GetIcon(list, index, 0); }

    unsigned index;
    HIMAGELIST list; // the shell's own
};

image* LoadIconByName(ImageHost*, HINSTANCE module, const char* name, std::uint16_t flags, graphictarget* target)
{
    // Nothing is loaded here; drawat draws nothing while the handle is null.
    if (flags & ImageFlag::Empty)
        return new iconimage{name, nullptr, flags};

    const UINT options = flags & ImageFlag::StandardIcon ? LR_DEFAULTSIZE : 0;
    int cx = 0, cy = 0;
    // StandardIcon goes before SmallIcon, and SmallIcon before the size of the target. With none
    // of these, cx and cy stay 0.
    if (!options && (flags & ImageFlag::SmallIcon)) {
        const SIZE small = SystemIconSize(true);
        cx = small.cx;
        cy = small.cy;
    } else if (!options && target) {
        target->getsize(&cx, &cy);
    }
    const HICON icon = WslUtil$LoadNamedIcon(name, &module, options, cx, cy);
    if (!icon)
        return nullptr;
    auto* picture = new iconimage{name, icon, flags};
    // The load gets module by address, so the value stored is the one left after the call; setsize
    // uses it for later reloads.
    picture->module = module;
    return picture;
}

// Negative for the small list; 0 when the name gives no index.
std::int64_t ShellImageIndex(const char* name)
{
    // Text that is not a number makes atoi return 0, which counts as no index.
    if (const char* number = AfterShellImagePrefix(name))
        return std::atoi(number);
    const std::optional compiled = ReadCompiledImageId(name);
    if (compiled && compiled->kind == EncodedImageName::SmallShellImage)
        return -compiled->identifier;
    return compiled && compiled->kind == EncodedImageName::LargeShellImage ? compiled->identifier : 0;
}

image* LoadShellImage(ImageHost*, HINSTANCE, const char* name, std::uint16_t flags, graphictarget*)
{
    if (flags & ImageFlag::Empty)
        return new iconimage{name, nullptr, flags};
    const std::int64_t index = ShellImageIndex(name);
    // The sign only selects the list: -5 becomes entry 5 with SmallIcon added to the flags, while
    // 5 leaves the flags as given.
    return index == 0 ? nullptr : new shellimage(std::abs(index), index < 0 ? flags | ImageFlag::SmallIcon : flags);
}

} // namespace

void IconRegister(graphicfilterlist& list)
{
    // These entries have no memory loader, so loadimagedata passes over them and icons are reached
    // by name only.
    for (const char* extension : {".EXE", ".DLL", ".ICO", ".CUR", ".ANI"})
        list.addfilter(extension, LoadIconByName, nullptr);
    list.addfilter(".I$$", LoadShellImage, nullptr);
}
