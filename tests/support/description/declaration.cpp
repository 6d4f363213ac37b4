#include "support/description/declaration.h"

namespace decl {

namespace {

OptionalText TextOf(const char* text)
{
    return text ? OptionalText{text} : std::nullopt;
}

} // namespace

Attribute Use(const Variable& variable)
{
    return Sets<&Node::use>(variable);
}

Attribute From(const Variable& variable)
{
    return Sets<&Node::from>(variable);
}

Attribute Mark(const Variable& variable)
{
    return Sets<&Node::mark>(variable);
}

Attribute TotalInto(const Variable& variable)
{
    return Sets<&Node::total>(variable);
}

Attribute At(int x, int y, int width, int height)
{
    return Sets<&Node::position>(PositionBlock{x, y, width, height});
}

Attribute Font(const char* face, int size, std::int32_t colour, std::int32_t style, int charSet)
{
    return Sets<&Node::font>(FontSpec{TextOf(face), size, colour, style, static_cast<std::uint8_t>(charSet)});
}

Attribute Color(std::int32_t first, std::int32_t second, std::int32_t third)
{
    return Sets<&Node::colours>(ColourBlock{{first, second, third}});
}

Attribute Value(const char* whenTrue, const char* whenFalse, const char* third)
{
    return Sets<&Node::values>(std::array{TextOf(whenTrue), TextOf(whenFalse), TextOf(third)});
}

Attribute Range(double low, double high)
{
    return [=](Node& node) {
        node.rangeLow = low;
        node.rangeHigh = high;
    };
}

Attribute Bevel(int outer, int inner, int style)
{
    return Sets<&Node::bevel>(BevelBlock{std::int16_t(outer), std::int16_t(inner), std::uint16_t(style)});
}

Attribute Drop(int rows, int width)
{
    return [=](Node& node) {
        node.dropCount = rows;
        node.dropWidth = width;
    };
}

Attribute Vcr(int target, const char* text)
{
    return [target, text = TextOf(text)](Node& node) {
        node.listOptions |= ListOption::Vcr;
        node.vcrTarget = target;
        node.vcrText = text;
    };
}

Attribute Paper(int code, int width, int length)
{
    return Sets<&Node::paper>(
        Dpaper{ObjectType::Paper, 0, std::uint16_t(code), std::uint16_t(width), std::uint16_t(length)});
}

} // namespace decl
