// Drawing statements into a window: ten times as many should cost about ten times as much, and at most fifteen.
#include "benchmark.h"
#include "support/description/description.h"

#include <morvane/drawing.h>
#include <morvane/screen.h>
#include <morvane/value_stack.h>

namespace {

constexpr COLORREF Fill = 0xFF;

// A mix of shapes and texts across the window, then one repaint of it all. Answers whether the window shows the last
// box inside its border, where nothing drawn after it reaches.
bool Draw(HWND client, int statements)
{
    Mor$BLANK(0, 1, 0, 1, 0, 1, 0, 1);
    for (int n = 0; n < statements; ++n) {
        const int x = n * 7 % 380;
        const int y = n * 13 % 180;
        Mor$PushCString("");
        switch (n % 4) {
        case 0: Mor$BOX(x, y, 12, 8, Fill, 0); break;
        case 1: Mor$ELLIPSE(x, y, 10, 10, 0xFF00, 0); break;
        case 2: Mor$LINE(x, y, 15, -6, 0); break;
        default: Mor$PushCString("text"), Mor$SHOW(x, y); break;
        }
    }
    UpdateWindow(client);
    const int lastBox = (statements - 1) / 4 * 4;
    const HDC dc = GetDC(client);
    const COLORREF shown = GetPixel(dc, lastBox * 7 % 380 + 6, lastBox * 13 % 180 + 4);
    ReleaseDC(client, dc);
    return shown == Fill;
}

} // namespace

int main()
{
    using namespace decl;
    const Opened window{Window(Pixels, At(0, 0, 400, 200))};
    static_cast<screen*>(window.get())->Show();
    const HWND client = window->hwnd;
    bool manyShown = false, fewShown = false;
    Compare(
        "10,000 drawing statements / 1,000", 15, [&] { manyShown = Draw(client, 10000); },
        [&] { fewShown = Draw(client, 1000); }, [&] { return manyShown && fewShown; }, 3);
    Mor$BLANK(0, 1, 0, 1, 0, 1, 0, 1);
}
