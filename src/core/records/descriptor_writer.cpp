/*
 * Turns a sequence of declaration calls into the bytes of a type descriptor. StartGroup opens the
 * structure or a nested group, the Add calls declare its members, and EndGroup goes back to fill
 * in the numbers known only then. Dimensions, overlays and offsets are announced ahead and are
 * taken up by the next element. Register numbers and names an element, Place moves the group's
 * extent, and WriteRecord emits the bytes through put_byte. EndDeclaration must come before Close,
 * which otherwise reports an error. TypeDescBuilder supplies the output, the memory and the error
 * handling, collecting the bytes in a growing array.
 */
#include <morvane/type_descriptor.h>

#include "core/records/descriptor_format.h"

#include <morvane/class_desc.h>
#include <morvane/collation.h>
#include <morvane/errors.h>
#include <morvane/pictures.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <utility>

struct TypeDescWriter::Element {
    uint8_t type = TypeCode::End;
    unsigned size = 0;
    unsigned places = 0;
    int displacement = 0;
    std::string label;
    std::string externalName;
    std::string picture;
    std::vector<unsigned> dimensions;
    unsigned descendants = 0;
    unsigned bodyLength = 0;
};

struct TypeDescWriter::State {
    struct OpenGroup {
        Element element; // Its size is the extent reached so far.
        // Where the group's record begins in the output, so that EndGroup can write it again.
        unsigned recordPosition;
        // The number of the first element after the group itself; EndGroup subtracts it from the
        // number declared to count the descendants.
        unsigned firstMember;
        unsigned runningEnd = 0; // Of the element declared last; short of the extent after a small overlay.
    };

    struct Declared {
        // Null unless names are kept and the label is not empty.
        char* keptLabel;
        unsigned offset; // Inside its group.
        // The number of groups open at the declaration: 0 for the structure, 1 for its direct
        // members.
        unsigned depth;
    };

    std::vector<OpenGroup> groups;
    std::vector<Declared> declared;
    std::vector<unsigned> nextDimensions;
    unsigned nextOffset = 0;
    unsigned structureSize = 0;
    bool emitNames = false;
    bool keepNames = false;
    bool ended = false;
};

namespace {

std::string TextOf(const char* text)
{
    return text ? text : "";
}

// Least significant byte first, always four bytes, so that a number can later be overwritten in
// place.
void PutWord(TypeDescWriter& sink, uint32_t value)
{
    for (unsigned byte = 0; byte < sizeof value; ++byte)
        sink.put_byte(value >> 8 * byte);
}

// Finds the fewest further bytes that leave at most five bits for the first. For 300, 300 >> 5 is
// 9 and 300 >> 13 is 0, so one further byte follows: 0x21 0x2C.
void PutCompact(TypeDescWriter& sink, int64_t value)
{
    uint32_t magnitude = std::abs(value);
    // Below the limit three further bytes are enough, which is all that the two count bits can
    // tell. A larger number is reported and written as 0.
    if (magnitude >= Compact::kLimit) {
        sink.error(DeclarationTooLarge);
        magnitude = 0;
    }
    unsigned further = 0;
    while (magnitude >> (Compact::kFirstByteBits + 8 * further))
        ++further;
    sink.put_byte((value < 0 ? Compact::kNegative : 0) | further << Compact::kFirstByteBits | magnitude >> 8 * further);
    while (further--)
        sink.put_byte(magnitude >> 8 * further);
}

// An empty text is left out altogether.
void PutText(TypeDescWriter& sink, const std::string& text)
{
    if (text.empty())
        return;
    for (const char character : text)
        sink.put_byte(character);
    sink.put_byte(0);
}

} // namespace

TypeDescWriter::TypeDescWriter() : state_{std::make_unique<State>()} {}

TypeDescWriter::~TypeDescWriter() = default;

void TypeDescWriter::setup(int emitNames, int keepNames)
{
    *state_ = State{};
    state_->emitNames = emitNames;
    state_->keepNames = keepNames;
}

void TypeDescWriter::Close()
{
    // The list is emptied as it is taken, so a second call frees nothing twice.
    for (const State::Declared& element : std::exchange(state_->declared, {})) {
        if (element.keptLabel)
            free_mem(element.keptLabel);
    }
    if (!state_->ended)
        error(DeclarationNotEnded);
}

void TypeDescWriter::StartGroup(const char* label, const char* externalName)
{
    Element group;
    group.type = TypeCode::Group;
    if (!Register(group, label, externalName))
        return;
    // Pushed only after Register, whose displacement and depth must refer to the enclosing group.
    // The group's number is already counted, so firstMember is that of its first member.
    state_->groups.push_back({group, tell(), state_->declared.size()});
    state_->nextOffset = 0;
    WriteRecord(group);
}

void TypeDescWriter::EndGroup()
{
    if (state_->groups.empty())
        return error(DeclarationUnbalancedGroup);
    State::OpenGroup group = std::move(state_->groups.back());
    state_->groups.pop_back();
    // Dimensions announced after the last member must not pass to the next element outside.
    state_->nextDimensions.clear();

    // Only now are the numbers in the group's own record known.
    const unsigned end = tell();
    group.element.bodyLength = end - group.recordPosition;
    group.element.descendants = state_->declared.size() - group.firstMember;
    position(group.recordPosition);
    // The rewritten record covers exactly the first one: only its three 32-bit numbers have
    // changed, while names, displacement and dimensions are the same.
    WriteRecord(group.element);
    position(end);

    // Each group that ends overwrites this, so the outermost one, ending last, leaves the size
    // that EndDeclaration answers.
    state_->structureSize = group.element.size;
    if (state_->groups.empty())
        state_->nextOffset = 0;
    else
        Place(group.element);
}

void TypeDescWriter::AddField(uint8_t type, unsigned size, const char* label, unsigned places, const char* picture,
                              const char* externalName)
{
    if (state_->groups.empty())
        return error(DeclarationNoOpenGroup);
    Element field;
    if (!Register(field, label, externalName))
        return;
    field.type = IsReferenceType(type) ? uint8_t{TypeCode::Reference} : type;
    field.picture = TextOf(picture);
    // A size of 0 with a picture means the width of the picture.
    field.size = size == 0 && !field.picture.empty() ? Mor$getpicturewidth(picture) : size;
    field.places = places;
    Place(field);
    WriteRecord(field);
}

void TypeDescWriter::AddSimple(uint8_t type, const char* label, const char* externalName)
{
    AddField(type, type_size(type), label, 0, nullptr, externalName);
}

void TypeDescWriter::AddArray(unsigned count)
{
    if (state_->nextDimensions.size() == kMaxDimensions)
        return error(DeclarationTooManyDimensions);
    state_->nextDimensions.push_back(count);
}

void TypeDescWriter::OverField(unsigned n)
{
    // Number 0 is the structure itself, which cannot be overlaid. The depth must match because
    // offsets count from the start of the enclosing group.
    if (n == 0 || n >= state_->declared.size() || state_->declared[n].depth != state_->groups.size())
        return error(DeclarationBadOverlay);
    state_->nextOffset = state_->declared[n].offset;
}

void TypeDescWriter::SetOffset(unsigned offset)
{
    // Holds for the next element only, since Place sets the offset back to the end of the group's
    // extent.
    state_->nextOffset = offset;
}

unsigned TypeDescWriter::field_number(const char* name, int sameLevelOnly)
{
    // Starts at 1 to pass over the structure, so the 0 returned for an unknown name is never a
    // member's number. Only labels kept under keepNames can be found.
    for (unsigned n = 1; name && n < state_->declared.size(); ++n) {
        const State::Declared& element = state_->declared[n];
        if (sameLevelOnly && element.depth != state_->groups.size())
            continue;
        if (element.keptLabel && CollatedCompareNoCase(element.keptLabel, name) == 0)
            return n;
    }
    error(DeclarationUnknownLabel);
    return 0;
}

unsigned TypeDescWriter::EndDeclaration()
{
    if (!state_->groups.empty())
        error(DeclarationUnbalancedGroup);
    state_->ended = true;
    return state_->structureSize;
}

// Numbers the element and gives it its names, and the dimensions and the place that were announced for it.
bool TypeDescWriter::Register(Element& element, const char* label, const char* externalName)
{
    if (state_->ended) {
        error(DeclarationAlreadyEnded);
        return false;
    }
    char* kept = nullptr;
    if (state_->keepNames && label && *label)
        kept = std::strcpy(static_cast<char*>(get_mem(std::strlen(label) + 1)), label);
    state_->declared.push_back({kept, state_->nextOffset, state_->groups.size()});

    // Only the label depends on emitNames; an external name is written regardless.
    if (state_->emitNames)
        element.label = TextOf(label);
    element.externalName = TextOf(externalName);
    element.dimensions = std::exchange(state_->nextDimensions, {});
    if (!state_->groups.empty())
        element.displacement = state_->nextOffset - state_->groups.back().runningEnd;
    return true;
}

// Makes room for a finished element in the innermost open group.
void TypeDescWriter::Place(const Element& element)
{
    State::OpenGroup& group = state_->groups.back();
    const auto& dimensions = element.dimensions;
    // After that overlay the running end is 4 - 4 + 2 = 2 while the extent stays 4. The next field
    // starts at 4 and so gets a displacement of 2. An array takes its size times all its
    // dimensions.
    group.runningEnd +=
        element.displacement + std::accumulate(dimensions.begin(), dimensions.end(), element.size, std::multiplies{});
    group.element.size = std::max(group.element.size, group.runningEnd);
    state_->nextOffset = group.element.size;
}

void TypeDescWriter::WriteRecord(const Element& element)
{
    if (element.type == TypeCode::End)
        return;
    put_byte(element.type);
    // The decoder relies on these flags to know which optional parts follow, so each must agree
    // with what is written below, in the same order as ReadRecord reads it.
    put_byte((element.externalName.empty() ? 0 : HasExternalName) | (element.label.empty() ? 0 : HasLabel) |
             (element.picture.empty() ? 0 : HasPicture) | (element.displacement == 0 ? 0 : HasDisplacement) |
             (element.dimensions.empty() ? 0 : HasDimensions));

    if (element.type == TypeCode::Reference) {
        put_byte(element.size);
    } else if (HasDeclaredPlaces(element.type)) {
        put_byte(element.size);
        put_byte(element.places);
    } else if (HasDeclaredLength(element.type)) {
        PutCompact(*this, element.size);
        PutText(*this, element.picture);
    } else if (element.type == TypeCode::Group) {
        PutWord(*this, element.size);
        PutWord(*this, element.descendants);
        PutWord(*this, element.bodyLength);
    }

    PutText(*this, element.label);
    PutText(*this, element.externalName);
    if (element.displacement != 0)
        PutCompact(*this, element.displacement);
    if (!element.dimensions.empty())
        put_byte(element.dimensions.size());
    for (const unsigned count : element.dimensions)
        PutCompact(*this, count);
}

TypeDescBuilder::TypeDescBuilder(int emitNames, int keepNames)
{
    setup(emitNames, keepNames);
}

TypeDescBuilder::~TypeDescBuilder()
{
    // Called here and not in the base destructor, because Close needs this class's free_mem and
    // error, which no longer apply once the base is being destroyed.
    Close();
}

void TypeDescBuilder::error(int)
{
    // All declaration errors end as this one error; the particular code is dropped.
    SetError(Error::InvalidFieldTypeDescriptor);
}

void* TypeDescBuilder::get_mem(unsigned size)
{
    return ::operator new(size);
}

void TypeDescBuilder::free_mem(void* block)
{
    ::operator delete(block);
}

unsigned TypeDescBuilder::type_size(uint8_t type)
{
    return Mor$TypeSize(type);
}

void TypeDescBuilder::position(unsigned offset)
{
    position_ = offset;
}

void TypeDescBuilder::put_byte(uint8_t byte)
{
    // Writing at the end grows the array, while after a move back by position it replaces bytes
    // already there, as EndGroup needs.
    if (position_ >= bytes_.size())
        bytes_.resize(position_ + 1);
    bytes_[position_++] = byte;
}

unsigned TypeDescBuilder::tell()
{
    return position_;
}
