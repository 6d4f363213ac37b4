// SHOW and TYPE, which write text along the recorder's text position, and IMAGE.
#include "window/drawing/drawing_target.h"

#include "core/stack/stack_text.h"

#include <morvane/drawing.h>
#include <morvane/fonts.h>
#include <morvane/image.h>
#include <morvane/resources.h>

#include <algorithm>
#include <climits>
#include <string>

namespace {

constexpr std::size_t LongestImageName = 255;

// Where TYPE goes on to a new line. A report has no window to measure; its text wraps at the width of what it has
// drawn, or never when that is not known.
int WrapWidth(const DrawTarget& target)
{
    if (const HWND window = target.window->hwnd) {
        RECT client{};
        GetClientRect(window, &client);
        return client.right;
    }
    int width = 0;
    int height = 0;
    target.recorder->GetExtent(&width, &height);
    return width > 0 ? width : INT_MAX;
}

// SHOW pops its annotation too, TYPE only the text.
void DrawTextStatement(bool shown, int x, int y)
{
    std::string text = PopText();
    std::string annotation = shown ? PopClipped() : std::string{};
    DrawTarget::Change(
        [=, text = std::move(text), annotation = std::move(annotation)](const DrawTarget& target) mutable {
            FontInstance* font = target.window->fontHolder.GetFont(0);
            SIZE extent{};
            if (font)
                font->TextExtent(&extent, text.c_str(), static_cast<int>(text.size()));
            const int wrap = WrapWidth(target);
            GraphicObject& recorder = *target.recorder;
            GraphicObject::TextPosition& place = recorder.textPosition;
            if (shown) {
                x = target.X(x);
                y = target.Y(y);
                place.lineBottom = 0;
            } else {
                x = place.x;
                y = place.y;
                if (x != 0 && x + extent.cx > wrap) {
                    x = 0;
                    y = place.lineBottom;
                }
            }
            if (shown)
                BeginAnnotated(recorder, "STRING", annotation);
            const HDC dc = recorder.BeginText(x, y, extent.cx, extent.cy, font);
            ExtTextOutA(dc, x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
            recorder.EndObject();
            if (shown)
                recorder.EndNamed("STRING");
            place.x = x + extent.cx;
            place.y = y;
            place.lineBottom = std::max(place.lineBottom, static_cast<int>(y + extent.cy));
            if (place.x > wrap) {
                place.x = 0;
                place.y = place.lineBottom;
            }
            recorder.InvalidateChanged();
        });
}

} // namespace

void Mor$SHOW(int x, int y)
{
    DrawTextStatement(true, x, y);
}

void Mor$StackTYPE()
{
    DrawTextStatement(false, 0, 0);
}

void Mor$IMAGE(int x, int y, int width, int height, int)
{
    std::string name = PopClipped().substr(0, LongestImageName);
    std::string annotation = PopClipped();
    DrawTarget::Change(
        [=, name = std::move(name), annotation = std::move(annotation)](const DrawTarget& target) mutable {
            target.Scale(x, y, width, height);
            image* picture = graphicfilterlist::Create().loadimage(target.window, FileModule, name.c_str(),
                                                                   ImageFlag::DropSource, target.recorder);
            if (!picture)
                return;
            if (width == 0)
                width = picture->width;
            if (height == 0)
                height = picture->height;
            GraphicObject& recorder = *target.recorder;
            BeginAnnotated(recorder, "IMAGE", annotation);
            if (target.IsReport())
                picture->usepalette(nullptr);
            recorder.AddImage(x, y, width, height, picture);
            recorder.EndObject();
            recorder.EndNamed("IMAGE");
            recorder.InvalidateChanged();
            // The window's palette takes the picture's colours.
            if (!target.IsReport() && target.window->hwnd)
                SendMessageA(target.window->hwnd, WM_QUERYNEWPALETTE, 0, 0);
        });
}
