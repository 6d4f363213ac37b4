// What the DROP and COMBO tests share: their dialog and the drop-down list that shows.
#pragma once

#include "support/window/window_script.h"

#include <windows.h>

#include <string_view>

inline decl::Node Dialog(const auto&... parts)
{
    using namespace decl;
    return Window("T", Pixels, At(20, 20, 320, 260), parts...);
}

// The drop-down list that shows: a top-level window of the LIST's class.
inline HWND OpenList()
{
    for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
        char name[64] = {};
        GetClassNameA(window, name, sizeof name);
        if (std::string_view{name}.starts_with("MorList") && IsWindowVisible(window))
            return window;
    }
    return nullptr;
}
