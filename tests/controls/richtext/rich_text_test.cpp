#include "support/slots.h"
#include "support/window/properties.h"
#include "support/window/window_script.h"

#include <morvane/control.h>
#include <morvane/errors.h>
#include <morvane/field_statements.h>
#include <morvane/properties.h>
#include <morvane/reportscreen.h>
#include <morvane/rich_text.h>
#include <morvane/value_stack.h>

#include <richedit.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

using namespace decl;

inline decl::Node Dialog(const auto&... parts)
{
    return Window("T", Pixels, At(20, 20, 400, 300), parts...);
}

RtfHost& HostOf(int equate)
{
    return *reinterpret_cast<RtfHost*>(static_cast<std::intptr_t>(GetNumber(equate, Prop::Interface)));
}

// The whole text as the window holds it.
std::string DocumentText(RtfHost& host)
{
    char text[400]{};
    host.GetTextRangeC(sizeof text, text, 0, -1);
    return text;
}

TEST(RichText, ReplacingInAnRtfDocumentKeepsItRtf)
{
    char document[400] = "{\\rtf1 a {\\b b} a}";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(document)))};
    RtfHost& host = HostOf(1);
    EXPECT_EQ(GetControlByEquate(window.get(), 1)->TypeKeyword(), std::string("RTF"));
    EXPECT_EQ(DocumentText(host), "a b a");
    EXPECT_EQ(host.Replace("a", "xy", RtfFind::ReplaceAll, 0), 5);
    EXPECT_EQ(DocumentText(host), "xy b xy");
    EXPECT_EQ(GetNumber(1, Prop::Touched), 1);
    Mor$UPDATE(1, 1);
    EXPECT_EQ(std::string(document, 5), "{\\rtf");
    EXPECT_NE(std::string(document).find("xy"), std::string::npos);
    EXPECT_EQ(GetNumber(1, Prop::Touched), 0);
}

} // namespace
