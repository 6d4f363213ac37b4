// The copy of a window's small icon that any thread reads from the window's handle, which only a screen's own window
// keeps: the library's other windows keep other things at that place of their extra bytes.
#include "window/frame/frame_support.h"

#include "window/support/window_objects.h"

#include <morvane/control.h>
#include <morvane/screen.h>

#include <gtest/gtest.h>

namespace {

using namespace decl;

TEST(KeptCaptionIcon, IsTheIconThatAScreenAnswersAndNoneForTheLibrarysOtherWindows)
{
    char text[20] = "text";
    char note[40] = "some note";
    const Opened window{
        Window("Iconed", At(0, 0, 200, 100), System, Entry("@S20", Feq(1), At(4, 4, 100, 20), Use(text)),
               Button("Press", Feq(2), At(4, 30, 60, 20)), Text(Feq(3), At(110, 4, 80, 40), Use(note)))};
    Play({});
    const HICON given = SolidIcon(RGB(0, 0, 255));
    const auto own = SendMessageA(window->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(given));
    EXPECT_EQ(KeptCaptionIcon(window->hwnd), given);

    // The system's button, which a BUTTON's class is made from, keeps its state where a screen keeps its object, and
    // its font where a screen keeps the icon: with the focus, that state is not zero.
    const HWND button = GetControlByEquate(window.get(), 2)->hwnd;
    SetFocus(button);
    ASSERT_EQ(GetFocus(), button);
    const struct {
        const char* name;
        HWND window;
    } others[] = {{"the window's client", static_cast<screen*>(window.get())->clientHwnd},
                  {"an entry", GetControlByEquate(window.get(), 1)->hwnd},
                  {"a button that has the focus", button},
                  {"a TEXT", GetControlByEquate(window.get(), 3)->hwnd}};
    for (const auto& other : others) {
        ASSERT_NE(other.window, nullptr) << other.name;
        EXPECT_EQ(KeptCaptionIcon(other.window), nullptr) << other.name;
    }
    SendMessageA(window->hwnd, WM_SETICON, ICON_SMALL, own);
    DestroyIcon(given);
}

} // namespace
