// Opening a window with many controls, against creating as many plain child windows.
#include "benchmark.h"
#include "support/description/probe_control.h"

namespace {

constexpr int ControlCount = 500;
// At 20 units a column and 16 a row, the 500 controls fill 20 rows and stay inside the 600 by 400
// window: index 499 lands in column 24, row 19, at (480, 304), and ends at (498, 318).
constexpr int Columns = 25;

// Answers how many children were made.
int CreatePlainWindows()
{
    const HWND parent =
        CreateWindowA("Plain", "", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    int made = 0;
    for (int index = 0; index < ControlCount; ++index) {
        made += CreateWindowA("Plain", "0", WS_CHILD | WS_VISIBLE, index % Columns * 20, index / Columns * 16, 18, 14,
                              parent, nullptr, nullptr, nullptr) != nullptr;
    }
    // Destroying the parent destroys its children with it, so one call undoes the whole loop.
    DestroyWindow(parent);
    return parent ? made : 0;
}

} // namespace

int main()
{
    using namespace decl;
    WNDCLASSA plain{};
    plain.lpfnWndProc = DefWindowProcA;
    plain.lpszClassName = "Plain";
    RegisterClassA(&plain);

    static int values[ControlCount];
    std::vector<Node> controls;
    // Equates run from 1 to 500, one above the index, which is the range that openAndClose looks
    // up.
    for (int index = 0; index < ControlCount; ++index)
        controls.push_back(
            Probe(Feq(index + 1), At(index % Columns * 20, index / Columns * 16, 18, 14), Use(values[index])));
    const Description description{Window(Pixels, At(0, 0, 600, 400), controls)};

    // Each side counts the controls that the open window had.
    int opened = 0, made = 0;
    // The window is declared and freed inside the timed work, so no run reuses controls from the
    // one before.
    const auto openAndClose = [&] {
        reportscreen* window = description.Declare();
        Mor$OPENwindow(window);
        opened = 0;
        // A window that failed to open has no handle; the loop then ends at once, opened stays 0
        // and the final check fails.
        for (int equate = 1; window->hwnd && equate <= ControlCount; ++equate)
            opened += GetControlByEquate(window, equate) != nullptr;
        Mor$freewindow(window);
    };
    Compare(
        "open and close 500 controls / 500 plain child windows", 1.2, openAndClose,
        [&] { made = CreatePlainWindows(); }, [&] { return opened == ControlCount && made == ControlCount; });
}
