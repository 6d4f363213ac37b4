// How an IMAGE is made, loads its picture, switches between its two modes and serves its properties.
#include "controls/graphics/image_control.h"

#include "foundation/support/scopes.h"
#include "foundation/system/system_settings.h"

#include <morvane/dynstr.h>
#include <morvane/field_creator.h>
#include <morvane/palette.h>
#include <morvane/screen.h>
#include <morvane/ufo.h>
#include <morvane/value_stack.h>
#include <morvane/winmsg.h>

namespace {

const ControlRegistration registration{ObjectType::Image, MakeFromRecord<ImageControl, Dimage>};

// The loaders' module selectors: the program's image module for the record's picture, the disk first for a name
// that the program gives later.
const auto RecordModule = reinterpret_cast<HINSTANCE>(-2);
const auto ProgramModule = reinterpret_cast<HINSTANCE>(-1);

constexpr std::uint16_t SaveToFile = 1;
constexpr std::uint16_t DrawPicture = 2;
constexpr int FullTurn = 3600;

} // namespace

ImageControl::ImageControl(const Dimage* record, FieldCreator& creator) : GraphicControl{record, creator, false}
{
    if (record)
        extend = ExtendText(record->extend.get());
    DWORD style = WS_HSCROLL | WS_VSCROLL;
    if (Windowed()) {
        SetMode(Mode::Windowless, false);
        style |= WS_VISIBLE;
    }
    graphicfilterlist::Create();
    const char* name = record ? record->picture.get() : nullptr;
    const bool loaded = name && *name && Load(name, RecordModule);
    if (record)
        layout = record->arrangement & 3;
    CreateGraphicWindow(record, creator, style, WS_EX_TRANSPARENT);
    if (loaded)
        SetWindowTextA(hwnd, name);
    PassSize();
    UpdateWindowMode();
}

ImageControl::ImageControl(const ImageControl& source, FieldCreator& creator)
    : GraphicControl{source, creator}, extend{source.extend}, picture{source.picture}, layout{source.layout},
      printMode{source.printMode}, tempStatus{source.tempStatus}, active{source.active}
{
    if (picture)
        picture->addtarget(&scroller, nullptr, FALSE);
}

ImageControl::~ImageControl()
{
    destroying = true;
    ReleaseImage();
    scroller.FreeDrawing();
}

control* ImageControl::Clone(FieldCreator& creator) const
{
    return new ImageControl{*this, creator};
}

// ---- The picture ----

std::uint16_t ImageControl::LoadFlags() const
{
    const int mode = PrintModeInForce();
    std::uint16_t flags = ImageFlag::DropSource;
    if (!(mode & DrawPicture))
        flags |= ImageFlag::Empty;
    // A picture that is saved to a file needs its bytes.
    if (mode & SaveToFile)
        flags &= ~ImageFlag::DropSource;
    return flags;
}

int ImageControl::PrintModeInForce() const
{
    return printMode != 0 ? printMode : systemSettings.printMode;
}

void ImageControl::TakePicture(image* loaded)
{
    picture.reset(loaded);
    if (!picture)
        return;
    scroller.usedArea = {0, 0, picture->width, picture->height};
    picture->addtarget(&scroller, nullptr, FALSE);
}

bool ImageControl::Load(const char* name, HINSTANCE module)
{
    TakePicture(graphicfilterlist::Create().loadimage(window, module, name, LoadFlags(), &scroller));
    return static_cast<bool>(picture);
}

bool ImageControl::LoadFromBytes(const void* bytes, std::uint32_t size)
{
    if (bytes && size != 0)
        TakePicture(graphicfilterlist::Create().loadimagedata(window, bytes, size, LoadFlags(), &scroller));
    return static_cast<bool>(picture);
}

void ImageControl::ReleaseImage()
{
    if (picture)
        picture->removetarget(&scroller);
    picture.reset();
}

void ImageControl::PassSize()
{
    if (!picture)
        return;
    int width = 0;
    int height = 0;
    GetSize(width, height);
    picture->setsize(width, height);
}

void ImageControl::settext(const char* text)
{
    RedrawIfVisible();
    ReleaseImage();
    const bool loaded = text && *text && Load(text, ProgramModule);
    control::settext(loaded ? text : nullptr);
    UpdateExtent();
    if (InScrollingArea() && HasMode(Mode::AutoWidth | Mode::AutoHeight) && window->IsScreen())
        static_cast<screen*>(window)->scroller->RelayoutClient();
    RedrawIfVisible();
}

void ImageControl::mappalette()
{
    if (picture && !inReport && window->IsScreen())
        picture->usepalette(static_cast<screen*>(window)->PaletteRecord());
}

// ---- Modes and sizes ----

void ImageControl::UpdateWindowMode()
{
    if (!Windowed()) {
        ShowWindow(hwnd, SW_HIDE);
        SetMode(Mode::Windowless, true);
    } else {
        SetMode(Mode::Windowless, false);
        ShowWindow(hwnd, visible() ? SW_SHOWNA : SW_HIDE);
    }
    scroller.SetHorizontalBar(HasFlag(Attr::HScroll));
    scroller.SetVerticalBar(HasFlag(Attr::VScroll));
    UpdateExtent();
}

void ImageControl::UpdateExtent()
{
    if (picture)
        scroller.MoveChildren(0, 0, picture->width, picture->height);
    else
        scroller.RelayoutClient();
}

void ImageControl::Resized()
{
    NotifySizeChanged();
    UpdateWindowMode();
}

void ImageControl::InvalidateArea(const RECT* area, BOOL erase)
{
    if (destroying || inReport || IsRedrawLocked() || !hwnd)
        return;
    if (!HasMode(Mode::Windowless))
        return scroller.Scroller::Invalidate(area, erase);
    const RECT place = GetRectInParent();
    RECT shifted{0, 0, place.right - place.left, place.bottom - place.top};
    if (area)
        shifted = *area;
    OffsetRect(&shifted, place.left, place.top);
    RECT common;
    if (IntersectRect(&common, &shifted, &place))
        InvalidateRect(GetParent(hwnd), &shifted, erase);
}

void ImageControl::GetSize(int& width, int& height) const
{
    if (HasMode(Mode::AutoWidth | Mode::AutoHeight)) {
        width = height = 0;
        return;
    }
    const RECT place = GetRectInParent();
    width = place.right - place.left;
    height = place.bottom - place.top;
}

void ImageControl::resize()
{
    GraphicControl::resize();
    PassSize();
}

void ImageControl::SetDefaultHeight(RECT& rect, const char* text)
{
    if (!picture || picture->width == 0)
        return control::SetDefaultHeight(rect, text);
    if (HasMode(Mode::AutoWidth))
        rect.bottom = rect.top + picture->height;
    else
        rect.bottom = rect.top + MulDiv(picture->height, rect.right - rect.left, picture->width);
}

void ImageControl::SetDefaultWidth(RECT& rect, const char* text)
{
    if (!picture || picture->height == 0)
        return control::SetDefaultWidth(rect, text);
    rect.right = rect.left + MulDiv(picture->width, rect.bottom - rect.top, picture->height);
}

// ---- Input ----

ScrollInterface* ImageControl::Scrollable()
{
    return HasHotState() && HasFlag(Attr::HScroll | Attr::VScroll) ? &scroller : nullptr;
}

MoveTarget* ImageControl::Moveable()
{
    return HasHotState() && HasFlag(Attr::HScroll | Attr::VScroll) ? &scroller : nullptr;
}

bool ImageControl::HasHotState() const
{
    return enabled() && Windowed();
}

void ImageControl::WindowProc(WINMSG& event)
{
    switch (event.msg) {
    case WM_HSCROLL:
    case WM_VSCROLL: scroller.OnScroll(event.msg, LOWORD(event.wParam), HIWORD(event.wParam)); return event.Answer();
    case WM_ERASEBKGND: return event.Answer(0);
    case WM_SIZE:
        if (!creating)
            Resized();
        break;
    case QUERY_FOLLOWSCROLL: scroller.FollowPutOff(); return event.Answer(0);
    case QUERY_HOT:
        if (SetHot(event))
            PostEvent(event.wParam ? Event::MouseIn : Event::MouseOut, false);
        return event.Answer(0);
    }
    GraphicControl::WindowProc(event);
}

// ---- Properties ----

void ImageControl::SetLayout(int wanted, bool on)
{
    if (on)
        layout = wanted;
    else if (layout == wanted)
        layout = 0;
}

void ImageControl::SetScrollFlag(std::uint32_t flag, bool on)
{
    SetFlag(flag, on);
    UpdateWindowMode();
}

void ImageControl::SetDisplaySize(bool width, int units)
{
    if (picture) {
        if (width)
            picture->setwidth(ScaleX(window, units));
        else
            picture->setheight(ScaleY(window, units));
        UpdateExtent();
    }
    RedrawIfVisible();
}

bool ImageControl::SetProperty(int prop, const char* value)
{
    const int number = PropertyNumber(value);
    switch (prop) {
    case Prop::Tiled: SetLayout(2, number != 0); return true;
    case Prop::Centered: SetLayout(1, number != 0); return true;
    case Prop::PrintMode: printMode = static_cast<std::uint16_t>(number); return true;
    case Prop::Angle:
        if (picture) {
            image* old = picture.get();
            old->removetarget(&scroller);
            image* turned = old->rotate(number % FullTurn);
            if (turned && turned != old) {
                // The turned picture has taken over the use of the old one.
                picture.release();
                TakePicture(turned);
            } else {
                old->addtarget(&scroller, nullptr, FALSE);
            }
            resize();
            RedrawIfVisible();
        }
        return true;
    case Prop::XOrigin:
    case Prop::YOrigin: {
        const bool across = prop == Prop::XOrigin;
        WindowScrollAxis& axis = across ? scroller.horizontalAxis : scroller.verticalAxis;
        const int wanted = across ? ScaleX(window, number) : ScaleY(window, number);
        scroller.ScrollContents(across ? axis.SetPosition(wanted) : 0, across ? 0 : axis.SetPosition(wanted));
        scroller.UpdateBars();
        return true;
    }
    case Prop::HScrollPos: scroller.ScrollTo(&scroller.horizontalAxis, number, false); return true;
    case Prop::VScrollPos: scroller.ScrollTo(&scroller.verticalAxis, number, false); return true;
    case Prop::ClipBits:
        if (number != 0 && picture)
            picture->copytoclipboard(window ? window->hwnd : nullptr);
        return true;
    case Prop::MaxWidth: SetDisplaySize(true, number); return true;
    case Prop::MaxHeight: SetDisplaySize(false, number); return true;
    case Prop::ImageBlob: {
        RedrawIfVisible();
        ReleaseImage();
        if (const auto memory = reinterpret_cast<HGLOBAL>(static_cast<std::intptr_t>(number))) {
            if (const LockedGlobal locked{memory}; locked.bytes().size() != 0)
                LoadFromBytes(locked.bytes().data(), static_cast<std::uint32_t>(locked.bytes().size()));
        }
        control::settext(nullptr);
        UpdateExtent();
        RedrawIfVisible();
        return true;
    }
    case Prop::Extend: extend = ExtendText(value ? value : ""); return true;
    case Prop::HScroll: SetScrollFlag(Attr::HScroll, number != 0); return true;
    case Prop::VScroll: SetScrollFlag(Attr::VScroll, number != 0); return true;
    case Prop::Active:
        active = number != 0;
        UpdateWindowMode();
        return true;
    case Prop::Disable:
        if (HasFlag(Attr::Disable) != (number != 0)) {
            const bool answer = GraphicControl::SetProperty(prop, value);
            RedrawIfVisible();
            return answer;
        }
        return true;
    default: return GraphicControl::SetProperty(prop, value);
    }
}

bool ImageControl::SetVarProperty(int prop, Ufo* value)
{
    if (prop != Prop::ImageBits || !value)
        return GraphicControl::SetVarProperty(prop, value);
    RedrawIfVisible();
    ReleaseImage();
    LoadFromBytes(value->Address(), value->Size());
    control::settext(nullptr);
    UpdateExtent();
    RedrawIfVisible();
    return true;
}

bool ImageControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::Tiled: return AnswerBool(layout == 2);
    case Prop::Centered: return AnswerBool(layout == 1);
    case Prop::PrintMode: return AnswerLong(printMode);
    case Prop::TempImage: {
        DynStr path;
        tempStatus = static_cast<std::uint8_t>(SaveTempImage(path));
        return AnswerText(path.c_str());
    }
    case Prop::TempImageStatus: return AnswerLong(tempStatus);
    case Prop::Angle: return AnswerLong(picture ? picture->rotation() : 0);
    case Prop::XOrigin: return AnswerLong(UnscaleX(window, scroller.ScrollOriginX()));
    case Prop::YOrigin: return AnswerLong(UnscaleY(window, scroller.ScrollOriginY()));
    case Prop::HScrollPos:
        if (!scroller.ScrollsHorizontally())
            return AnswerText("");
        return AnswerLong(scroller.horizontalAxis.ScrollPosition255());
    case Prop::VScrollPos:
        if (!scroller.ScrollsVertically())
            return AnswerText("");
        return AnswerLong(scroller.verticalAxis.ScrollPosition255());
    case Prop::MaxWidth: return picture ? AnswerLong(UnscaleX(window, picture->width)) : AnswerText("");
    case Prop::MaxHeight: return picture ? AnswerLong(UnscaleY(window, picture->height)) : AnswerText("");
    case Prop::ImageBits:
        if (!picture || !picture->pushdata())
            return AnswerText("");
        return true;
    case Prop::ImageBlob:
        if (!picture || !picture->pushhandle())
            return AnswerText("");
        return true;
    case Prop::Extend: return extend && AnswerText(*extend);
    case Prop::Active: return AnswerBool(active);
    default: return GraphicControl::GetProperty(prop);
    }
}

int ImageControl::SaveTempImage(DynStr& path) const
{
    return picture ? picture->saveasfile(path) : 0;
}
