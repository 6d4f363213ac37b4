#include "support/window/window_script.h"

#include <morvane/keyboard.h>
#include <morvane/screen.h>

#include <gtest/gtest.h>

namespace {

using namespace decl;

Node Dialog(const auto&... parts)
{
    return Window("T", Pixels, At(20, 20, 300, 200), parts...);
}

Node Field(const char* picture, int equate, const auto&... parts)
{
    return Entry(picture, Feq(equate), At(10, equate * 30, 120, 22), parts...);
}

TEST(Entry, TypedNumberIsStoredWithOneAccepted)
{
    int number = 0;
    const Opened window{Dialog(Field("@N5", 1, Use(number)), Field("@N5", 2))};
    const Events seen = Play({[] { user::Type("123"); }, [] { user::Press(VK_TAB); }});
    EXPECT_EQ(Only(seen, {Event::Accepted, Event::Rejected}), (Events{{Event::Accepted, 1}}));
    EXPECT_EQ(number, 123);
}

} // namespace
