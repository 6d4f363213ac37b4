#include "support/description/description.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

using decl::Node;
using decl::OptionalText;

// An image begins with two zero bytes and the offset of its first structure.
constexpr std::size_t FirstStructureAt = 2;

class ImageWriter {
public:
    // The base is added to every offset: the address of an image that stays in memory, else 0.
    explicit ImageWriter(std::uint32_t base = 0) : bytes(FirstStructureAt + sizeof(std::uint32_t)), base_{base} {}

    // Answers the offset of the first.
    std::uint32_t WriteStructures(const std::vector<Node>& structures)
    {
        const std::uint32_t first = Chain(structures, [](const Node&) { return true; });
        std::memcpy(&bytes[FirstStructureAt], &first, sizeof first);
        return first;
    }

    VariableWords Words() const
    {
        VariableWords result;
        if (words_.size() >= std::size(result.words))
            throw std::length_error{"too many variables"};
        std::ranges::copy(words_, result.words);
        return result;
    }

    std::vector<char> bytes;

private:
    std::uint32_t Append(const void* data, std::size_t size)
    {
        const auto* first = static_cast<const char*>(data);
        bytes.insert(bytes.end(), first, first + size);
        return base_ + bytes.size() - size;
    }

    template <class T>
    DescRef<T> Put(const T& value)
    {
        return {Append(&value, sizeof value)};
    }

    template <class T>
    DescRef<T> PutIf(const std::optional<T>& value)
    {
        return value ? Put(*value) : DescRef<T>{};
    }

    DescText PutText(const OptionalText& text) { return {{text ? Append(text->c_str(), text->size() + 1) : 0}}; }

    // Entries that are a value and a link.
    template <class Entry, class Value>
    DescRef<Entry> Entries(const std::vector<Value>& values)
    {
        DescRef<Entry> next{};
        for (auto value = values.rbegin(); value != values.rend(); ++value) {
            if constexpr (std::is_same_v<Value, std::string>)
                next = Put(Entry{PutText(*value), next});
            else
                next = Put(Entry{*value, next});
        }
        return next;
    }

    // Records are written in the order in which the run-time takes their variables, and linked afterwards.
    std::uint32_t Chain(const std::vector<Node>& nodes, auto wanted)
    {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        for (const Node& node : nodes) {
            if (!wanted(node))
                continue;
            const std::uint32_t record = Write(node);
            if (last)
                std::memcpy(&bytes[last - base_ + offsetof(Dcontrolfield, next)], &record, sizeof record);
            else
                first = record;
            last = record;
        }
        return first;
    }

    DescRef<Dcontrolfield> Children(const Node& node)
    {
        return {Chain(node.children, [](const Node& child) {
            return child.type != ObjectType::MenuBar && child.type != ObjectType::ToolBar;
        })};
    }

    std::uint32_t Bar(const Node& window, ObjectType type)
    {
        return Chain(window.children, [type](const Node& child) { return child.type == type; });
    }

    DescRef<UseDescriptor> Variable(const std::optional<decl::Variable>& variable)
    {
        if (!variable)
            return {};
        words_.push_back(reinterpret_cast<std::intptr_t>(variable->address));
        words_.insert(words_.end(), variable->runTimeValues.begin(), variable->runTimeValues.end());
        UseDescriptor descriptor{variable->type, variable->size, {.places = variable->places}};
        if (variable->picture)
            descriptor.picture = PutText(variable->picture);
        return Put(descriptor);
    }

    DescRef<UseDescriptor> From(const Node& node)
    {
        if (!node.fromText)
            return Variable(node.from);
        return Put(UseDescriptor{TypeCode::String, node.fromText->size(), {.fromText = PutText(node.fromText)}});
    }

    DescRef<FontBlock> Font(const std::optional<decl::FontSpec>& font)
    {
        if (!font)
            return {};
        return Put(
            FontBlock{PutText(font->face), std::uint8_t(font->size), font->charSet, 0, font->colour, font->style});
    }

    template <class Record>
    void FillCommon(Record& record, const Node& node);
    template <class Record>
    void FillTexts(Record& record, const Node& node);
    template <class Record>
    void FillNumbers(Record& record, const Node& node);

    // What only one kind of record has, or holds under another name.
    void FillOwn(auto&, const Node&) {}
    void FillOwn(Dvarstring& record, const Node& node);
    void FillOwn(Dwindow& record, const Node& node);
    void FillOwn(Dsection& record, const Node& node);
    void FillOwn(Dregion& record, const Node& node) { record.outlineAndFill = PutIf(node.colours); }
    void FillOwn(Dradio& record, const Node& node) { record.value = PutText(node.values[0]); }
    void FillOwn(Dsheet& record, const Node& node) { record.tabSize = node.indent; }
    void FillOwn(Dbreak& record, const Node& node) { record.variable = Variable(node.use); }

    template <class Record>
    std::uint32_t WriteAs(const Node& node)
    {
        Record record{};
        FillCommon(record, node);
        FillTexts(record, node);
        FillNumbers(record, node);
        FillOwn(record, node);
        if constexpr (requires { record.children; })
            record.children = Children(node);
        if constexpr (requires { record.group; })
            record.group = {PutText(node.text), Children(node), node.bevel, PutText(node.extend)};
        return Put(record).offset;
    }

    std::uint32_t Write(const Node& node);

    std::uint32_t base_;
    std::vector<std::int32_t> words_;
};

// Sets the member if this kind of record has it.
#define FILL(member, ...)                                                                                              \
    if constexpr (requires { record.member; })                                                                         \
    record.member = __VA_ARGS__

template <class Record>
void ImageWriter::FillCommon(Record& record, const Node& node)
{
    record.type = node.type;
    record.flags = node.flags;
    record.dropIds = Entries<IdEntry>(node.dropIds);
    FILL(feq, node.feq);
    FILL(use, Variable(node.use));
    FILL(from, From(node));
    FILL(mark, Variable(node.mark));
    FILL(position, node.position);
    FILL(size, node.position);
    FILL(fieldBlock,
         {PutText(node.message), PutText(node.tip), PutText(node.help), node.hotKey, Entries<AlertEntry>(node.alerts)});
    FILL(font, Font(node.font));
    FILL(colours, PutIf(node.colours));
    FILL(itemColours, PutIf(node.colours));
    FILL(layout, node.layout);
    FILL(dragIds, Entries<IdEntry>(node.dragIds));
    FILL(wallpaper, {std::uint8_t(node.arrangement), PutText(node.wallpaper)});
    FILL(vcr, node.listOptions & ListOption::Vcr ? Put(VcrBlock{node.vcrTarget, PutText(node.vcrText)})
                                                 : DescRef<VcrBlock>{});
}

template <class Record>
void ImageWriter::FillTexts(Record& record, const Node& node)
{
    FILL(name, PutText(node.name));
    FILL(text, PutText(node.text));
    FILL(picture, PutText(node.text));
    FILL(cursor, PutText(node.cursor));
    FILL(icon, PutText(node.icon));
    FILL(extend, PutText(node.extend));
    FILL(format, PutText(node.format));
    FILL(trueValue, PutText(node.values[0]));
    FILL(falseValue, PutText(node.values[1]));
    FILL(thirdValue, PutText(node.values[2]));
}

template <class Record>
void ImageWriter::FillNumbers(Record& record, const Node& node)
{
    FILL(options, node.options);
    FILL(extraOptions, node.extraOptions);
    FILL(listOptions, node.listOptions);
    FILL(indent, node.indent);
    FILL(leftOffset, node.indent);
    FILL(angle, node.angle);
    FILL(arrangement, node.arrangement);
    FILL(bevel, node.bevel);
    FILL(lineWidth, node.lineWidth);
    FILL(stdAction, node.stdAction);
    FILL(delay, node.delay);
    FILL(repeat, node.repeat);
    FILL(rangeLow, node.rangeLow);
    FILL(rangeHigh, node.rangeHigh);
    FILL(step, node.step);
    FILL(vertical, node.vertical);
    FILL(dropCount, node.dropCount);
    FILL(dropWidth, node.dropWidth);
    FILL(gridColour, node.gridColour);
}

#undef FILL

void ImageWriter::FillOwn(Dvarstring& record, const Node& node)
{
    record.type = ObjectType::VariableString;
    record.kind = node.totalKind;
    record.resetBand = node.resetBand;
    record.totalVariable = Variable(node.total);
    record.tally = Entries<TallyEntry>(node.tally);
}

void ImageWriter::FillOwn(Dsection& record, const Node& node)
{
    record.withPrior = node.withPrior;
    record.withNext = node.withNext;
    record.pageBefore = node.pageBefore;
    record.pageAfter = node.pageAfter;
}

void ImageWriter::FillOwn(Dwindow& record, const Node& node)
{
    record.key = PutText(node.name);
    record.title = PutText(node.text);
    record.paper = PutIf(node.paper);
    record.preview = Variable(node.use);
    record.extendedFlags = node.extendedFlags;
    record.statusZones = Entries<StatusZoneEntry>(node.statusZones);
    record.timer = node.timer;
    record.palette = node.palette;
    record.dock = node.dock;
    record.docked = node.docked;
    record.menuBar = {Bar(node, ObjectType::MenuBar)};
    record.toolBar = {Bar(node, ObjectType::ToolBar)};
}

std::uint32_t ImageWriter::Write(const Node& node)
{
    using enum ObjectType;
    switch (node.type) {
    case Application:
    case Window:
    case Report: return WriteAs<Dwindow>(node);
    case MenuBar: return WriteAs<Dmenubar>(node);
    case Menu: return WriteAs<Dmenu>(node);
    case Item: return WriteAs<Dmenuitem>(node);
    case ToolBar: return WriteAs<Dtoolbar>(node);
    case Header:
    case Footer:
    case Form:
    case Detail: return WriteAs<Dsection>(node);
    case Break: return WriteAs<Dbreak>(node);
    case String: return node.use || node.totalKind ? WriteAs<Dvarstring>(node) : WriteAs<Dstring>(node);
    case VariableString: return WriteAs<Dvarstring>(node);
    case Prompt: return WriteAs<Dstring>(node);
    case Image: return WriteAs<Dimage>(node);
    case Region: return WriteAs<Dregion>(node);
    case Line:
    case Box:
    case Ellipse: return WriteAs<Dshape>(node);
    case Panel: return WriteAs<Dpanel>(node);
    case Progress: return WriteAs<Dprogress>(node);
    case Slider: return WriteAs<Dslider>(node);
    case Button: return WriteAs<Dbutton>(node);
    case Check: return WriteAs<Dcheck>(node);
    case State3: return WriteAs<Dstate3>(node);
    case Radio: return WriteAs<Dradio>(node);
    case Ole:
    case Option: return WriteAs<Doption>(node);
    case Group: return WriteAs<Dgroup>(node);
    case Sheet: return WriteAs<Dsheet>(node);
    case Tab: return WriteAs<Dtab>(node);
    case Spin: return WriteAs<Dspin>(node);
    case Text:
    case SingleLine:
    case RichText: return WriteAs<Dtext>(node);
    case List:
    case DropList: return WriteAs<Dlist>(node);
    case Combo:
    case DropCombo: return WriteAs<Dcombo>(node);
    default: return WriteAs<Dentry>(node);
    }
}

} // namespace

Description::Description(const decl::Node& structure)
{
    // The offsets are addresses, so the size has to be known first.
    ImageWriter trial;
    trial.WriteStructures({structure});
    image_.resize(trial.bytes.size());
    ImageWriter writer{reinterpret_cast<std::uintptr_t>(image_.data())};
    record_ = reinterpret_cast<const Dwindow*>(writer.WriteStructures({structure}));
    std::ranges::copy(writer.bytes, image_.begin());
    words_ = writer.Words();
}

VariableWords WordsOf(const decl::Node& structure)
{
    ImageWriter writer;
    writer.WriteStructures({structure});
    return writer.Words();
}

std::vector<char> DescriptionResource(const std::string& name, const std::vector<decl::Node>& structures)
{
    ImageWriter writer;
    writer.WriteStructures(structures);
    std::vector<char> resource(name.c_str(), name.c_str() + name.size() + 1);
    resource.insert(resource.end(), writer.bytes.begin() + FirstStructureAt, writer.bytes.end());
    return resource;
}
