// Lets a window or report read like its declaration:
//
//     using namespace decl;
//     const Description description{Window("Orders", At(0, 0, 200, 100), System,
//         Entry("@s20", Feq(1), At(4, 4, 80, 12), Use(name), Req),
//         Option("Size", Feq(2), Use(size), Boxed, Radio("Small", Feq(3)), Radio("Large", Feq(4))))};
//
// A structure takes, in any order, its text (a caption, title, picture or file name), attributes and children.
// A field without Feq gets an automatic number. An attribute that the record has no room for is left out.
#pragma once

#include <morvane/description.h>
#include <morvane/type_codes.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct QueueBlock;

namespace decl {

using OptionalText = std::optional<std::string>;

// A variable of the program. A char array is a CSTRING, a std::array of char a STRING.
struct Variable {
    Variable(std::uint8_t type, void* address, std::uint32_t size, std::int32_t places = 0)
        : type{type}, address{address}, size{size}, places{places}
    {
    }
    Variable(std::uint8_t& value) : Variable{TypeCode::Byte, &value, sizeof value} {}
    Variable(short& value) : Variable{TypeCode::Short, &value, sizeof value} {}
    Variable(int& value) : Variable{TypeCode::Long, &value, sizeof value} {}
    Variable(long& value) : Variable{TypeCode::Long, &value, sizeof value} {}
    Variable(double& value) : Variable{TypeCode::Real, &value, sizeof value} {}
    template <std::size_t N>
    Variable(char (&text)[N]) : Variable{TypeCode::Cstring, text, N}
    {
    }
    template <std::size_t N>
    Variable(std::array<char, N>& text) : Variable{TypeCode::String, text.data(), N}
    {
    }
    Variable(QueueBlock* queue) : Variable{TypeCode::Queue, queue, 0} {}

    std::uint8_t type;
    void* address;
    std::uint32_t size;
    std::int32_t places;
    OptionalText picture;
    // What follows the address at run time, for a size of 0 or places of UseDescriptor::PlacesAtRunTime.
    std::vector<std::int32_t> runTimeValues;
};

inline Variable QueueField(QueueBlock* queue, unsigned number)
{
    return {TypeCode::Field, queue, number};
}

struct FontSpec {
    OptionalText face;
    int size;
    std::int32_t colour;
    std::int32_t style;
    std::uint8_t charSet;
};

// Everything that any structure can be given.
struct Node {
    ObjectType type = ObjectType::None;
    std::vector<Node> children;
    int feq = 0;
    std::uint32_t flags = 0;
    std::uint32_t extendedFlags = 0;
    std::uint8_t options = 0;
    std::uint8_t extraOptions = 0;
    std::uint8_t listOptions = 0;
    PositionBlock position{NotGiven, NotGiven, NotGiven, NotGiven};
    ReadingOrder layout = ReadingOrder::Inherited;

    OptionalText text, name, message, tip, help, cursor, icon, extend, format, fromText, wallpaper, vcrText;
    std::array<OptionalText, 3> values;
    std::optional<FontSpec> font;
    std::optional<ColourBlock> colours;
    std::optional<Variable> use, from, mark, total;
    std::optional<Dpaper> paper;
    std::vector<std::uint32_t> alerts;
    std::vector<std::int32_t> statusZones, tally;
    std::vector<std::string> dragIds, dropIds;

    BevelBlock bevel{};
    double rangeLow = 0, rangeHigh = 0, step = 0;
    std::uint32_t hotKey = 0;
    std::int32_t gridColour = -1;
    int indent = 0, angle = 0, lineWidth = 0, stdAction = 0, delay = 0, repeat = 0, dropCount = 0, dropWidth = 0;
    int vcrTarget = 0, arrangement = 0, timer = 0, palette = 0, dock = 0, docked = 0, vertical = 0;
    int totalKind = 0, resetBand = 0, withPrior = 0, withNext = 0, pageBefore = 0, pageAfter = 0;
};

// Any such function will do where none of the attributes below does.
using Attribute = std::function<void(Node&)>;

inline void Add(Node& node, const Attribute& attribute)
{
    attribute(node);
}
inline void Add(Node& node, const std::string& text)
{
    node.text = text;
}
inline void Add(Node& node, const Node& child)
{
    node.children.push_back(child);
}
inline void Add(Node& node, const std::vector<Node>& children)
{
    node.children.insert(node.children.end(), children.begin(), children.end());
}

// ---- Structures ----

struct Structure {
    ObjectType type;

    Node operator()(const auto&... parts) const
    {
        Node node;
        node.type = type;
        (Add(node, parts), ...);
        return node;
    }
};

inline constexpr Structure Application{ObjectType::Application}, Window{ObjectType::Window},
    MenuBar{ObjectType::MenuBar}, SubMenu{ObjectType::Menu}, Item{ObjectType::Item}, ToolBar{ObjectType::ToolBar};
inline constexpr Structure Report{ObjectType::Report}, Header{ObjectType::Header}, Footer{ObjectType::Footer},
    Form{ObjectType::Form}, Detail{ObjectType::Detail}, Break{ObjectType::Break};
// A String with Use shows the variable, and its text is then the picture.
inline constexpr Structure String{ObjectType::String}, Prompt{ObjectType::Prompt}, Image{ObjectType::Image},
    Region{ObjectType::Region}, Line{ObjectType::Line}, Box{ObjectType::Box}, Oval{ObjectType::Ellipse},
    Panel{ObjectType::Panel}, Progress{ObjectType::Progress}, Slider{ObjectType::Slider};
inline constexpr Structure Button{ObjectType::Button}, Check{ObjectType::Check}, State3{ObjectType::State3},
    Radio{ObjectType::Radio}, Option{ObjectType::Option}, Group{ObjectType::Group}, Sheet{ObjectType::Sheet},
    Tab{ObjectType::Tab};
inline constexpr Structure Entry{ObjectType::Entry}, Spin{ObjectType::Spin}, Text{ObjectType::Text},
    SingleLine{ObjectType::SingleLine}, RichText{ObjectType::RichText}, List{ObjectType::List},
    DropList{ObjectType::DropList}, Combo{ObjectType::Combo}, DropCombo{ObjectType::DropCombo};
// Its record is laid out like an OPTION's, for a factory that the test installs; see probe_control.h.
inline constexpr Structure Ole{ObjectType::Ole};

// ---- Attributes ----

// Attributes that set a member, or append to one.
template <auto member>
inline constexpr auto Sets = [](auto value) -> Attribute { return [=](Node& node) { node.*member = value; }; };

template <auto member>
inline constexpr auto Appends =
    [](auto... values) -> Attribute { return [=](Node& node) { ((node.*member).push_back(values), ...); }; };

inline constexpr auto Feq = Sets<&Node::feq>;
inline constexpr auto Label = Sets<&Node::name>; // for a window or report, its key
inline constexpr auto Msg = Sets<&Node::message>;
inline constexpr auto Tip = Sets<&Node::tip>;
inline constexpr auto Hlp = Sets<&Node::help>;
inline constexpr auto HotKey = Sets<&Node::hotKey>;
inline constexpr auto Cursor = Sets<&Node::cursor>;
inline constexpr auto Icon = Sets<&Node::icon>;
inline constexpr auto Extend = Sets<&Node::extend>;
inline constexpr auto Format = Sets<&Node::format>;
inline constexpr auto FromText = Sets<&Node::fromText>;
inline constexpr auto WallPaper = Sets<&Node::wallpaper>;
inline constexpr auto Layout = Sets<&Node::layout>;
inline constexpr auto Indent = Sets<&Node::indent>; // also a SHEET's tab size and an ITEM's left offset
inline constexpr auto Angle = Sets<&Node::angle>;
inline constexpr auto LineWidth = Sets<&Node::lineWidth>;
inline constexpr auto Std = Sets<&Node::stdAction>;
inline constexpr auto Delay = Sets<&Node::delay>;
inline constexpr auto Repeat = Sets<&Node::repeat>;
inline constexpr auto Step = Sets<&Node::step>;
inline constexpr auto Grid = Sets<&Node::gridColour>;
inline constexpr auto Timer = Sets<&Node::timer>;
inline constexpr auto Palette = Sets<&Node::palette>;
inline constexpr auto Dock = Sets<&Node::dock>;
inline constexpr auto Docked = Sets<&Node::docked>;
inline constexpr auto TotalKind = Sets<&Node::totalKind>;
inline constexpr auto Reset = Sets<&Node::resetBand>;
inline constexpr auto WithPrior = Sets<&Node::withPrior>;
inline constexpr auto WithNext = Sets<&Node::withNext>;
inline constexpr auto PageBefore = Sets<&Node::pageBefore>;
inline constexpr auto PageAfter = Sets<&Node::pageAfter>;
inline constexpr auto Alrt = Appends<&Node::alerts>;
inline constexpr auto Status = Appends<&Node::statusZones>;
inline constexpr auto Tally = Appends<&Node::tally>;
inline constexpr auto DragId = Appends<&Node::dragIds>;
inline constexpr auto DropId = Appends<&Node::dropIds>;

// Use is also a BREAK's variable and a report's PREVIEW.
Attribute Use(const Variable& variable);
Attribute From(const Variable& variable);
Attribute Mark(const Variable& variable);
Attribute TotalInto(const Variable& variable);
Attribute At(int x, int y, int width = NotGiven, int height = NotGiven);
// A null face, size 0, colour -1 and style 0 are not given.
Attribute Font(const char* face, int size = 0, std::int32_t colour = -1, std::int32_t style = 0, int charSet = 1);
// For shapes and REGION the second colour is the fill.
Attribute Color(std::int32_t first, std::int32_t second = -1, std::int32_t third = -1);
Attribute Value(const char* whenTrue, const char* whenFalse = nullptr, const char* third = nullptr);
Attribute Range(double low, double high);
Attribute Bevel(int outer, int inner = 0, int style = 0);
Attribute Drop(int rows, int width = 0);
Attribute Vcr(int target = 0, const char* text = nullptr);
Attribute Paper(int code, int width = 0, int length = 0);

// Attributes without a value. Flags gives those of Attr that have no name here.
template <auto member>
struct Bits {
    std::uint32_t bits;

    void operator()(Node& node) const { node.*member |= bits; }
};

using Flags = Bits<&Node::flags>;
inline constexpr Flags HScroll{Attr::HScroll}, VScroll{Attr::VScroll}, Left{Attr::Left}, Right{Attr::Right},
    Center{Attr::Center}, Decimal{Attr::Decimal}, Skip{Attr::Skip}, Disable{Attr::Disable}, Scroll{Attr::Scroll},
    Round{Attr::Round}, Boxed{Attr::Boxed}, Hide{Attr::Hide}, Imm{Attr::Imm}, Trn{Attr::Trn}, Full{Attr::Full},
    Flat{Attr::Flat}, Millimetres{Attr::Millimetres}, Thous{Attr::Thousandths}, Points{Attr::Points},
    Pixels{Attr::Points}, Landscape{Attr::Landscape}, NoMerge{Attr::NoMerge}, Checkable{Attr::Check},
    First{Attr::First}, Last{Attr::Last}, Separator{Attr::Separator}, Alone{Attr::Alone}, Absolute{Attr::Absolute},
    Together{Attr::Together};
inline constexpr Bits<&Node::extendedFlags> Auto{WindowAttr::Auto}, Resize{WindowAttr::Resize},
    Double{WindowAttr::Double}, NoFrame{WindowAttr::NoFrame}, MaskAll{WindowAttr::Mask}, ToolBox{WindowAttr::ToolBox},
    Max{WindowAttr::Max}, System{WindowAttr::System}, Gray{WindowAttr::Gray}, Maximize{WindowAttr::Maximized},
    Iconize{WindowAttr::Iconized};
inline constexpr Bits<&Node::options> Req{EditOption::Req}, Ins{EditOption::Ins}, Ovr{EditOption::Ovr},
    Cap{EditOption::Cap}, Upr{EditOption::Upr}, Password{EditOption::Password}, ReadOnly{EditOption::ReadOnly},
    Single{EditOption::TextSingle}, Grows{EditOption::TextResize}, Default{ButtonOption::Default},
    NoSheet{SheetOption::NoSheet}, Join{SheetOption::Join}, Wizard{SheetOption::Wizard}, Spread{SheetOption::Spread},
    Up{SheetOption::Up}, Down{SheetOption::Down};
inline constexpr Bits<&Node::extraOptions> Rtf{EditExtra::RichText}, RtfFile{EditExtra::RichTextFile},
    Mask{EditExtra::Mask};
inline constexpr Bits<&Node::listOptions> Column{ListOption::Column};
inline constexpr Bits<&Node::arrangement> Centered{1}, Tiled{2};
inline constexpr Bits<&Node::vertical> Vertical{1}; // SLIDER; PROGRESS has Attr::VerticalBar

} // namespace decl
