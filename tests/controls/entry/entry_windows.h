// What the tests of the edit controls share: a window to put them in, and ways of reading what they show.
#pragma once

#include "support/window/window_script.h"

#include <string>
#include <vector>

namespace entry_tests {

inline decl::Node Dialog(const auto&... parts)
{
    using namespace decl;
    return Window("T", Pixels, At(20, 20, 320, 240), parts...);
}

inline std::string WindowText(HWND window)
{
    char text[512]{};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// An ACCEPT body that notes the REJECTCODE of each EVENT:Rejected.
inline AcceptBody NotingRejects(std::vector<int>& codes)
{
    return [&codes] {
        if (CurrentEventCode() == Event::Rejected)
            codes.push_back(Mor$REJECTCODE());
        return 0;
    };
}

} // namespace entry_tests
