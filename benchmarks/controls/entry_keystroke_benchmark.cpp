// A keystroke and the repaint it causes: in an ENTRY and in a TEXT, against a plain system edit control.
#include "benchmark.h"
#include "typing.h"
#include "support/description/description.h"

#include <morvane/control.h>
#include <morvane/field_statements.h>
#include <morvane/reportscreen.h>
#include <morvane/screen.h>

#include <cstdio>
#include <string>

namespace {

void TypeInto(HWND edit)
{
    for (int key = 0; key < Keystrokes; ++key)
        TypeKey(edit, key);
}

} // namespace

int main()
{
    using namespace decl;
    static char name[64] = "A text of some length to start from";
    static char note[64] = "A text of some length to start from";
    const Opened window{Window(Pixels, At(0, 0, 400, 200), Entry("@s60", Feq(1), At(10, 10, 300, 22), Use(name)),
                               Text(Feq(2), At(10, 50, 300, 60), Use(note)))};
    static_cast<screen*>(window.get())->Show();
    // The controls show their USE variables, so that all three edit the same text.
    Mor$DISPLAY(0, 0);
    const HWND entry = GetControlByEquate(window.get(), 1)->hwnd;
    const HWND text = GetControlByEquate(window.get(), 2)->hwnd;

    const HWND parent = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 420, 0, 400, 200, nullptr,
                                        nullptr, nullptr, nullptr);
    const HWND plain = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", name, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10,
                                       300, 22, parent, nullptr, nullptr, nullptr);
    SendMessageA(plain, WM_SETFONT, SendMessageA(entry, WM_GETFONT, 0, 0), FALSE);

    // Focus may select the whole text, which the first key would then replace: each round types in the middle.
    const auto typingIn = [](HWND edit) {
        return [edit] {
            SetFocus(edit);
            SendMessageA(edit, EM_SETSEL, 10, 10);
            TypeInto(edit);
        };
    };
    // Each key typed is taken back again, so that both controls end with the text they began with.
    const std::string original = name;
    const auto unchanged = [&](HWND first, HWND second) {
        return [=] {
            for (const HWND edit : {first, second}) {
                char shown[sizeof name] = {};
                GetWindowTextA(edit, shown, sizeof shown);
                if (shown != original)
                    return false;
            }
            return true;
        };
    };
    Compare("keystroke and repaint: ENTRY / system edit", 1.3, typingIn(entry), typingIn(plain),
            unchanged(entry, plain));
    Compare("keystroke and repaint: TEXT / system edit", 3, typingIn(text), typingIn(plain), unchanged(text, plain));
    DestroyWindow(parent);
}
