// The compiled description of an APPLICATION, WINDOW or REPORT: byte-packed records that refer to each other by
// offsets from the start of their image. docs/description-format.md describes the format.
#pragma once

#include <morvane/api.h>

#include <cstdint>

// The start of the description image that is being turned into objects. It is null otherwise, and also for a
// description that lies in the program's memory: there every offset is an address.
MOR_DATA char* _dumpbase;

// The first byte of every record, and the kind of the object made from it (PROP:Type).
enum class ObjectType : std::uint8_t {
    None = 0x00,
    VariableString = 0x01,
    String = 0x02,
    Image = 0x03,
    Region = 0x04,
    Line = 0x05,
    Box = 0x06,
    Ellipse = 0x07,
    Entry = 0x08,
    Button = 0x09,
    Prompt = 0x0A,
    Option = 0x0B,
    Check = 0x0C,
    Group = 0x0D,
    List = 0x0E,
    Combo = 0x0F,
    Spin = 0x10,
    Text = 0x11,
    Menu = 0x13,
    Item = 0x14,
    Radio = 0x15,
    MenuBar = 0x16,
    ToolBar = 0x17,
    Application = 0x18,
    Window = 0x19,
    Report = 0x1A,
    Header = 0x1B,
    Footer = 0x1C,
    Break = 0x1D,
    Form = 0x1E,
    Detail = 0x1F,
    Ole = 0x20,
    DropList = 0x21,
    DropCombo = 0x22,
    Progress = 0x23,
    Slider = 0x24,
    Sheet = 0x25,
    Tab = 0x26,
    Panel = 0x27,
    RichText = 0x28,
    SingleLine = 0x29,
    State3 = 0x2A,
    Paper = 0x2E,
};

// Bits of a record's flags, which become the object's.
namespace Attr {
enum : std::uint32_t {
    HScroll = 0x0001,
    VScroll = 0x0002,
    Left = 0x0004,
    Right = 0x0008,
    Decimal = 0x000C,
    Center = 0x0010,
    Justification = 0x001C, // holds one of the four above
    Skip = 0x0020,
    Disable = 0x0040,
    Scroll = 0x0080,
    Round = 0x0100,
    Boxed = 0x0200,
    Hide = 0x0400,
    Imm = 0x0800,
    Trn = 0x1000,
    Full = 0x2000,
    Flat = 0x4000,

    // CHECK, 3STATE and OPTION.
    ReadOnly = 0x0100,

    // Windows and reports. No unit means dialog units.
    Millimetres = 0x0100,
    Thousandths = 0x0200,
    Points = 0x0300,
    Units = 0x0300,
    Landscape = 0x0001,

    // MENUBAR and TOOLBAR.
    NoMerge = 0x0001,

    // MENU and ITEM.
    Check = 0x0001,
    First = 0x0002,
    Last = 0x0004,
    Separator = 0x0010,
    ColumnBreak = 0x0080,

    // Report sections and BREAK.
    Alone = 0x0001,
    Absolute = 0x0002,
    Together = 0x0004,
    StrictCompare = 0x0001,

    // PROGRESS.
    VerticalBar = 0x000C,
    Smooth = 0x0010,

    // SLIDER; the ticks lie below or to the right otherwise.
    TicksAbove = 0x0004,
    TicksBoth = 0x000C,
    NoTicks = 0x0010,
};
} // namespace Attr

// Bits of a window's extended flags.
namespace WindowAttr {
enum : std::uint32_t {
    Auto = 0x0002,
    Resize = 0x0020,
    Double = 0x0040,
    NoFrame = 0x0060,
    Frame = 0x0060, // holds one of the three above
    Mask = 0x0080,
    ToolBox = 0x0400,
    Max = 0x0800,
    System = 0x1000,
    Gray = 0x2000,
    Maximized = 0x4000,
    Iconized = 0x8000,
};
} // namespace WindowAttr

// Bits of the first option byte of ENTRY, SPIN, COMBO and TEXT.
namespace EditOption {
enum : std::uint8_t {
    Req = 0x02,
    Ins = 0x04,
    Ovr = 0x08,
    Cap = 0x10,
    Upr = 0x20,
    Password = 0x40,
    ReadOnly = 0x80,
    TextResize = 0x10, // TEXT only, like the next
    TextSingle = 0x40,
};
} // namespace EditOption

// Bits of their second option byte.
namespace EditExtra {
enum : std::uint8_t { RichText = 0x01, RichTextFile = 0x02, Mask = 0x04 };
}

// Bits of the option bytes of BUTTON and TAB, of LIST, DROP and COMBO, and of SHEET.
namespace ButtonOption {
enum : std::uint8_t { Default = 0x01, Req = 0x02 };
}
namespace ListOption {
enum : std::uint8_t { Column = 0x01, Vcr = 0x02 };
}
namespace SheetOption {
enum : std::uint8_t {
    NoSheet = 0x02,
    Join = 0x04,
    Wizard = 0x08,
    Spread = 0x10,
    Up = 0x20,
    Down = 0x40,
    UpsideDown = 0x60,
    Orientation = 0x60, // holds one of the three above
};
} // namespace SheetOption

// The reading order of a record or an object.
enum class ReadingOrder : std::uint8_t { Inherited, LeftToRight, RightToLeft };

// A coordinate or size that was left out.
inline constexpr std::int32_t NotGiven = INT32_MIN;

#pragma pack(push, 1)

// A reference to something else in the current image; offset 0 is none.
template <class T>
struct DescRef {
    std::uint32_t offset;

    const T* get() const
    {
        return offset ? reinterpret_cast<const T*>(reinterpret_cast<std::uintptr_t>(_dumpbase) + offset) : nullptr;
    }
    const T* operator->() const { return get(); }
    explicit operator bool() const { return offset != 0; }
};

// A text: get() is null when there is none, c_str() is then empty.
struct DescText : DescRef<char> {
    const char* c_str() const { return offset ? get() : ""; }
};

// ---- Blocks that records share ----

struct PositionBlock {
    std::int32_t x, y, width, height; // in the window's units, or NotGiven
};

struct FontBlock {
    DescText face;
    std::uint8_t size;    // points; 0 = not given
    std::uint8_t charSet; // DEFAULT_CHARSET = not given
    std::uint16_t reserved;
    std::int32_t colour; // -1 = not given
    std::int32_t style;  // 0 or -1 = not given
};

struct ColourBlock {
    // Colour, selected colour and selected fill colour; for shapes and REGION outline and fill. -1 = none.
    std::int32_t colours[3];
};

struct AlertEntry {
    std::uint32_t key;
    DescRef<AlertEntry> next;
};

struct FieldBlock {
    DescText message;
    DescText tip;
    DescText help;
    std::uint32_t hotKey;
    DescRef<AlertEntry> alerts;
};

// One DRAGID or DROPID.
struct IdEntry {
    DescText text;
    DescRef<IdEntry> next;
};

struct BevelBlock {
    std::int16_t outer;
    std::int16_t inner;
    std::uint16_t style;
};

struct WallpaperBlock {
    std::uint8_t arrangement; // 0 stretched, 1 CENTERED, 2 TILED
    DescText name;
};

struct StatusZoneEntry {
    std::int32_t width;
    DescRef<StatusZoneEntry> next;
};

struct TallyEntry {
    std::int32_t band; // field number
    DescRef<TallyEntry> next;
};

struct VcrBlock {
    std::int32_t target; // field number of the locator, or 0
    DescText text;
};

// Describes a variable (USE, FROM, MARK, PREVIEW, a BREAK's, a total's). Its address, and whatever is marked here as
// supplied at run time, come from the values that the procedure passes when it prepares the window.
struct UseDescriptor {
    static constexpr std::int32_t PlacesAtRunTime = -1;

    std::uint8_t type;  // a field type code
    std::uint32_t size; // 0 = supplied at run time; for a field of a QUEUE, the field's number
    union {
        DescText picture;    // strings and GROUP
        std::int32_t places; // DECIMAL and PDECIMAL
        DescText fromText;   // a FROM that is a constant text
    };
};

// ---- Records ----
// FieldCreator::UseParts finds a record's parts by these member names: position, fieldBlock, font, cursor, colours
// and layout.

// How every control, menu, bar and report section begins.
struct Dcontrolfield {
    ObjectType type;
    DescRef<Dcontrolfield> next;
    std::uint32_t flags; // Attr
    DescRef<IdEntry> dropIds;
    std::int32_t feq; // 0 = numbered by the window
    DescText name;
};

// How a control with a USE variable begins.
struct Dgenctrl : Dcontrolfield {
    DescRef<UseDescriptor> use;
};

// STRING with a constant text, and PROMPT.
struct Dstring : Dcontrolfield {
    PositionBlock position;
    DescText text;
    std::int32_t indent;
    DescRef<FontBlock> font;
    DescText cursor;
    DescRef<ColourBlock> colours;
    std::int16_t angle;
    DescText extend;
    ReadingOrder layout;
};

// STRING that shows a variable or, in a report, a total.
struct Dvarstring : Dgenctrl {
    PositionBlock position;
    DescText text; // the picture
    std::int32_t indent;
    DescRef<FontBlock> font;
    std::uint8_t kind;
    std::int32_t resetBand;
    DescRef<UseDescriptor> totalVariable;
    DescText cursor;
    DescRef<ColourBlock> colours;
    DescRef<TallyEntry> tally;
    std::int16_t angle;
    DescText extend;
    ReadingOrder layout;
};

struct Dimage : Dcontrolfield {
    PositionBlock position;
    DescText picture;
    DescText cursor;
    std::uint8_t arrangement; // as in WallpaperBlock
    DescText extend;
    ReadingOrder layout;
};

struct Dregion : Dcontrolfield {
    PositionBlock position;
    DescRef<ColourBlock> outlineAndFill; // only the first two colours are present
    std::uint32_t reserved;
    DescText cursor;
    DescRef<IdEntry> dragIds;
    BevelBlock bevel;
    ReadingOrder layout;
    FieldBlock fieldBlock;
};

// LINE, BOX and ELLIPSE.
struct Dshape : Dcontrolfield {
    PositionBlock position;
    DescRef<ColourBlock> colours;
    std::int32_t lineWidth;
    DescText extend;
    ReadingOrder layout;
};

struct Dpanel : Dshape {
    BevelBlock bevel;
};

// What BUTTON, RADIO, GROUP and TOOLBAR have in common.
struct Dplaincontrol : Dcontrolfield {
    PositionBlock position;
    FieldBlock fieldBlock;
    DescRef<FontBlock> font;
    DescText cursor;
    DescRef<ColourBlock> colours;
};

struct Dbutton : Dplaincontrol {
    DescText text;
    DescText icon;
    std::uint8_t reserved[8];
    ReadingOrder layout;
    std::int32_t stdAction;
    std::uint8_t options; // ButtonOption
    std::uint8_t reserved2;
    std::uint16_t delay; // hundredths of a second, like repeat
    std::uint16_t repeat;
};

struct Dradio : Dplaincontrol {
    DescText text;
    DescText icon;
    DescText value;
    DescText extend;
    ReadingOrder layout;
};

// What GROUP, OPTION and SHEET have in common.
struct GroupBlock {
    DescText text;
    DescRef<Dcontrolfield> children;
    BevelBlock bevel;
    DescText extend;
};

struct Dgroup : Dplaincontrol {
    GroupBlock group;
    ReadingOrder layout;
};

struct Dtoolbar : Dplaincontrol {
    DescRef<Dcontrolfield> children;
    WallpaperBlock wallpaper;
    ReadingOrder layout;
};

// What the input controls with a USE variable have in common.
struct Dinputcontrol : Dgenctrl {
    PositionBlock position;
    FieldBlock fieldBlock;
    DescRef<FontBlock> font;
    DescText cursor;
    DescRef<ColourBlock> colours;
};

struct Dentry : Dinputcontrol {
    DescText picture;
    std::int32_t indent;
    std::uint8_t options;      // EditOption
    std::uint8_t extraOptions; // EditExtra
    ReadingOrder layout;
};

struct Dspin : Dentry {
    double rangeLow;
    double rangeHigh;
    std::uint16_t delay; // hundredths of a second, like repeat
    std::uint16_t repeat;
    double step;
    DescRef<UseDescriptor> from;
};

// TEXT, SINGLELINE and rich text.
struct Dtext : Dentry {
    DescText extend;
};

struct Dcheck : Dinputcontrol {
    DescText text;
    DescText icon;
    std::uint32_t reserved;
    DescText trueValue;
    DescText falseValue;
    DescText extend;
    ReadingOrder layout;
};

struct Dstate3 : Dcheck {
    DescText thirdValue;
};

struct Doption : Dinputcontrol {
    GroupBlock group;
    ReadingOrder layout;
};

struct Dsheet : Doption {
    std::int32_t tabSize;
    std::uint8_t options; // SheetOption
};

struct Dslider : Dinputcontrol {
    double rangeLow;
    double rangeHigh;
    double step;
    std::uint8_t vertical;
    std::uint32_t reserved;
    ReadingOrder layout;
};

struct Dtab : Dcontrolfield {
    FieldBlock fieldBlock;
    std::uint8_t options; // ButtonOption::Req
    std::uint8_t reserved;
    DescRef<FontBlock> font;
    DescRef<ColourBlock> colours;
    DescText text;
    DescText icon;
    DescRef<Dcontrolfield> children;
    ReadingOrder layout;
};

struct Dprogress : Dgenctrl {
    PositionBlock position;
    DescText cursor;
    double rangeLow;
    double rangeHigh;
    DescRef<ColourBlock> colours;
    ReadingOrder layout;
};

// LIST and DROP. Its variables take their run-time values in the order USE, FROM, MARK.
struct Dlist : Dgenctrl {
    DescRef<UseDescriptor> from;
    PositionBlock position;
    FieldBlock fieldBlock;
    DescRef<FontBlock> font;
    DescText cursor;
    DescRef<ColourBlock> colours;
    std::uint8_t dropCount; // 0 = no drop-down list
    DescText format;
    std::uint16_t dropWidth;
    DescRef<UseDescriptor> mark;
    std::int32_t indent;
    DescRef<IdEntry> dragIds;
    std::int32_t gridColour;  // -1 = none
    std::uint8_t listOptions; // ListOption; with Vcr a COMBO does not locate as the user types
    DescRef<VcrBlock> vcr;
    DescText extend;
    ReadingOrder layout;
};

struct Dcombo : Dlist {
    DescText picture;
    std::uint8_t options;      // EditOption
    std::uint8_t extraOptions; // EditExtra
};

struct Dmenubar : Dcontrolfield {
    DescRef<Dcontrolfield> children;
    std::uint8_t reserved[16];
    FieldBlock fieldBlock;
    DescRef<FontBlock> font;
};

struct Dmenuitem : Dgenctrl {
    DescText text;
    PositionBlock size; // only width and height are read
    FieldBlock fieldBlock;
    DescRef<FontBlock> font;
    std::uint32_t reserved;
    DescRef<ColourBlock> itemColours;
    std::int32_t stdAction;
    DescText icon;
    std::int32_t leftOffset;
};

struct Dmenu : Dmenuitem {
    DescRef<Dcontrolfield> children;
};

// DETAIL, HEADER, FOOTER and FORM.
struct Dsection : Dcontrolfield {
    DescRef<Dcontrolfield> children;
    DescRef<FontBlock> font;
    PositionBlock position;
    DescRef<ColourBlock> colours;
    std::uint8_t reserved[5];
    ReadingOrder layout;
    std::int32_t withPrior;
    std::int32_t withNext;
    std::int32_t pageBefore;
    std::int32_t pageAfter;
};

struct Dbreak : Dcontrolfield {
    std::uint32_t reserved;
    DescRef<Dcontrolfield> children;
    DescRef<UseDescriptor> variable;
};

struct Dpaper {
    ObjectType type;
    std::uint32_t reserved;
    std::uint16_t code;  // a DMPAPER_ value
    std::uint16_t width; // thousandths of an inch, like length
    std::uint16_t length;
};

// The top record of an APPLICATION, WINDOW or REPORT. A report's ends after `layout`.
struct Dwindow {
    ObjectType type;
    DescRef<Dwindow> next;
    std::uint32_t flags; // Attr
    DescRef<IdEntry> dropIds;
    PositionBlock position;
    DescRef<Dcontrolfield> children;
    DescText key; // tells the structures of one image apart
    DescRef<FontBlock> font;
    DescText title;        // a report's job name
    DescRef<Dpaper> paper; // reports only, like preview
    DescRef<UseDescriptor> preview;
    DescRef<ColourBlock> colours;
    ReadingOrder layout;
    DescText icon;
    FieldBlock fieldBlock;       // message, help and alerts are read
    std::uint32_t extendedFlags; // WindowAttr
    DescRef<StatusZoneEntry> statusZones;
    std::int32_t timer; // hundredths of a second
    DescRef<Dmenubar> menuBar;
    DescRef<Dtoolbar> toolBar;
    DescText cursor;
    std::int32_t palette;
    WallpaperBlock wallpaper;
    std::uint8_t dock; // the sides allowed, and the side to start on
    std::uint8_t docked;
};

#pragma pack(pop)
