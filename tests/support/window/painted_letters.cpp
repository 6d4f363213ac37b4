/*
 * Paints the window's background, then its contents, into a canvas and picks letters from it.
 */
#include "support/window/painted_letters.h"

#include "support/canvas.h"

std::string PaintedLetters(HWND client, std::initializer_list<POINT> points)
{
    RECT area;
    GetClientRect(client, &area);
    const Canvas canvas{area.right, area.bottom};
    SendMessageA(client, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc()), 0);
    SendMessageA(client, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
    const std::string all = canvas.Letters();
    std::string letters;
    // A row takes one character more than its pixels: with width 10, point (3, 2) is at 2 * 11 + 3
    // = 25.
    for (const POINT point : points)
        letters += all[point.y * (area.right + 1) + point.x];
    return letters;
}
