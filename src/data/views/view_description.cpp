#include <morvane/view_description.h>

#include "core/stack/stack_text.h"

#include <morvane/errors.h>
#include <morvane/strings.h>

#include <cstring>
#include <string>

namespace {

constexpr std::uint8_t kConditionHeader = 0xFF;
constexpr std::uint8_t kMaxCount = 127; // of link fields, and of the JOINs of one level
constexpr std::uint8_t kIndentStep = 2;
// Zeros behind a description that was cut short read as the rest of its last record.
constexpr unsigned kSpareBytes = 8;

} // namespace

void view_descriptor::setup(char* description)
{
    base_ = cursor_ = marks_[0] = description;
    level_ = 0;
    state_ = Reading;
    stopped_ = false;
}

// Reading.

std::uint8_t view_descriptor::ReadByte()
{
    return *cursor_++;
}

std::uint16_t view_descriptor::ReadWord()
{
    const std::uint8_t low = ReadByte();
    return low | ReadByte() << 8;
}

void view_descriptor::SkipHeader()
{
    const std::uint8_t header = ReadByte();
    cursor_ += header == kConditionHeader ? std::strlen(cursor_) + 1 : header * sizeof(std::uint16_t);
}

void view_descriptor::SkipFields()
{
    const std::uint16_t count = ReadWord();
    for (unsigned n = 0; count != kAllFields && n < count; ++n) {
        if (ReadWord() == kMemoEntry)
            ReadWord();
    }
}

bool view_descriptor::SeekEntry(unsigned short n)
{
    const unsigned short count = fields();
    if (n == 0 || n > count || count == kAllFields) {
        error(NoSuchEntry);
        return false;
    }
    while (--n) {
        if (ReadWord() == kMemoEntry)
            ReadWord();
    }
    return true;
}

signed char view_descriptor::components()
{
    cursor_ = marks_[level_];
    return ReadByte();
}

unsigned short view_descriptor::component(char n)
{
    if (n <= 0 || n > components()) {
        error(NoSuchEntry);
        return 0;
    }
    cursor_ += (n - 1) * sizeof(std::uint16_t);
    return ReadWord();
}

char* view_descriptor::condition()
{
    char* const header = cursor_ = marks_[level_];
    SkipHeader();
    return static_cast<std::uint8_t>(*header) == kConditionHeader ? header + 1 : nullptr;
}

unsigned char view_descriptor::get_flags()
{
    cursor_ = marks_[level_];
    SkipHeader();
    return ReadByte();
}

unsigned short view_descriptor::fields()
{
    get_flags();
    return ReadWord();
}

unsigned short view_descriptor::field(unsigned short n)
{
    return SeekEntry(n) ? ReadWord() : 0;
}

unsigned short view_descriptor::memo(unsigned short n)
{
    return SeekEntry(n) && ReadWord() == kMemoEntry ? ReadWord() : kMemoEntry;
}

signed char view_descriptor::joins()
{
    get_flags();
    SkipFields();
    return ReadByte();
}

void view_descriptor::set_join(char n)
{
    if (state_ != Reading)
        return error(WrongBuildState);
    if (n <= 0)
        return;
    if (level_ == kMaxLevels - 1)
        return error(TooManyLevels);

    joins();
    for (int recordsToPass = n - 1; recordsToPass > 0; --recordsToPass) {
        SkipHeader();
        ReadByte();
        SkipFields();
        recordsToPass += ReadByte();
    }
    marks_[++level_] = cursor_;
}

void view_descriptor::unset_join()
{
    if (state_ != Reading)
        BuildUpTo(RecordComplete);
    if (level_ > 0) {
        --level_;
    } else {
        state_ = Reading;
        marks_[0] = base_;
    }
}

// Building.

bool view_descriptor::Append(const void* bytes, unsigned count)
{
    if (!stopped_)
        reserve(count);
    if (stopped_)
        return false;
    std::memcpy(cursor_, bytes, count);
    cursor_ += count;
    return true;
}

void view_descriptor::BuildUpTo(BuildState target)
{
    for (; state_ < target; state_ = static_cast<BuildState>(state_ + 1)) {
        if (state_ != HeaderWritten)
            marks_[level_] = cursor_;
        if (state_ == FlagsWritten)
            Append(&kAllFields, sizeof kAllFields);
        else
            Append("", 1);
    }
}

void view_descriptor::file()
{
    if (state_ != Reading)
        return join(0);
    pendingLinks_ = 0;
    BuildUpTo(HeaderWritten);
}

void view_descriptor::join(char linkCount)
{
    BuildUpTo(RecordComplete);
    char& joinCount = *marks_[level_];
    if (level_ == kMaxLevels - 1 || joinCount == kMaxCount)
        return error(TooManyLevels);

    ++level_;
    pendingLinks_ = linkCount;
    state_ = Reading;
    BuildUpTo(HeaderWritten);
    if (!stopped_)
        ++joinCount;
}

void view_descriptor::join_component(unsigned short field)
{
    if (state_ != HeaderWritten)
        return error(WrongBuildState);
    char& header = *marks_[level_];
    if (static_cast<std::uint8_t>(header) >= kMaxCount)
        return error(UnexpectedLink);

    if (pendingLinks_ == 0)
        error(UnexpectedLink);
    else
        --pendingLinks_;
    if (Append(&field, sizeof field))
        ++header;
}

void view_descriptor::join_condition(const char* text)
{
    if (state_ != HeaderWritten)
        return error(WrongBuildState);
    char& header = *marks_[level_];
    if (header != 0)
        return error(UnexpectedLink);

    pendingLinks_ = 0;
    if (Append(text, std::strlen(text) + 1))
        header = static_cast<char>(kConditionHeader);
}

void view_descriptor::project_all()
{
    BuildUpTo(RecordComplete);
}

// The text form.

void view_descriptor::Write(std::string_view text)
{
    if (std::exchange(atLineStart_, false))
        Write(std::string(indent_, ' '));
    for (const char character : text)
        put_char(character);
}

void view_descriptor::WriteNumbered(std::string_view name, unsigned number)
{
    Write(name);
    Write('(' + std::to_string(number) + ')');
}

void view_descriptor::NewLine()
{
    atLineStart_ = false;
    Write("\r\n");
    atLineStart_ = true;
}

void view_descriptor::write_text()
{
    indent_ = 0;
    Write("VIEW(FILE)");
    NewLine();
    indent_ += kIndentStep;
    write_level();
    indent_ -= kIndentStep;
    Write("END");
    NewLine();
}

void view_descriptor::write_level()
{
    if (state_ != Reading)
        return error(WrongBuildState);
    if (fields() != kAllFields)
        WriteProjection();

    const int count = joins();
    if (count > 0 && level_ == kMaxLevels - 1)
        return error(TooManyLevels);
    for (int n = 1; n <= count; ++n) {
        set_join(n);
        WriteJoin();
        unset_join();
    }
}

void view_descriptor::WriteProjection()
{
    Write("PROJECT(");
    for (unsigned n = 1, count = fields(); n <= count; ++n) {
        if (n > 1)
            Write(",");
        if (const unsigned short number = field(n); number == kMemoEntry)
            WriteNumbered("MEMO", memo(n));
        else
            WriteNumbered("FIELD", number);
    }
    Write(")");
    NewLine();
}

void view_descriptor::WriteJoin()
{
    Write("JOIN(");
    const char* const text = condition();
    Write(text ? text : "KEY");
    for (int n = 1, count = components(); n <= count; ++n)
        WriteNumbered(",FIELD", component(n));
    Write(get_flags() ? "),INNER" : ")");
    NewLine();
    indent_ += kIndentStep;
    write_level();
    indent_ -= kIndentStep;
    Write("END");
    NewLine();
}

ViewDesc::ViewDesc(char* block)
    : owned_{block ? nullptr : std::make_unique<char[]>(kCapacity + kSpareBytes)}, buffer_{block ? block : owned_.get()}
{
    setup(buffer_);
}

ViewDesc::~ViewDesc() = default;

void ViewDesc::reserve(unsigned count)
{
    if (count <= kCapacity - length_) {
        length_ += count;
        return;
    }
    StopWriting();
    SetError(Error::InvalidFieldTypeDescriptor);
}

void ViewDesc::error(int)
{
    SetError(Error::InvalidFieldTypeDescriptor);
}

void ViewDesc::put_char(char character)
{
    PushText({&character, 1});
    Mor$StackConcat();
}

char* ViewDesc::YieldBlock()
{
    return static_cast<char*>(std::memcpy(operator new(length_), buffer_, length_));
}
