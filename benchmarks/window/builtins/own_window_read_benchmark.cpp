// A built-in that reads a field of the caller's own window, which crosses no thread, against reading the same from the
// control's window with the system's calls.
#include "benchmark.h"
#include "support/description/probe_control.h"

#include <morvane/field_statements.h>
#include <morvane/open_close.h>

#include <windows.h>

namespace {

constexpr int Reads = 20000;

} // namespace

int main()
{
    using namespace decl;
    const Description description{Window(Pixels, At(0, 0, 200, 100), Probe("Shown", Feq(1), At(10, 10, 60, 20)),
                                         Probe("Next", Feq(2), At(10, 40, 60, 20)))};
    reportscreen* window = description.Declare();
    Mor$OPENwindow(window);
    const control* shown = GetControlByEquate(window, 1);
    if (!::Check(shown != nullptr, "the window has no control to read"))
        return 1;
    const HWND parent = GetParent(shown->hwnd);

    // Each side counts the reads that found the field where it is.
    int placed = 0, systemPlaced = 0;
    Compare(
        "20000 GETPOSITION of an own window's field / 20000 of its rectangle", 3.0,
        [&] {
            placed = 0;
            for (int read = 0; read < Reads; ++read) {
                int x = 0, y = 0, width = 0, height = 0;
                Mor$GETPOSITION(1, &x, &y, &width, &height);
                placed += x == 10 && y == 10 && width == 60 && height == 20;
            }
        },
        [&] {
            systemPlaced = 0;
            for (int read = 0; read < Reads; ++read) {
                RECT rectangle{};
                GetWindowRect(shown->hwnd, &rectangle);
                MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rectangle), 2);
                systemPlaced += rectangle.right > rectangle.left && rectangle.bottom > rectangle.top;
            }
        },
        [&] { return placed == Reads && systemPlaced == Reads; });

    Mor$freewindow(window);
}
