#include "controls/richtext/rtf_group_check.h"

#include <cstring>

namespace {

bool IsLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// A parameter beyond this is no real length; it is only kept from overflowing.
constexpr std::uint64_t ParameterCap = 0xFFFFFFFFull;

} // namespace

// Braces count as groups only outside escapes and outside the raw bytes that \binN announces: those N bytes are data
// and may hold any value. Whatever follows the close of the outermost group is not read as part of the document.
void RtfGroupCheck::Feed(const unsigned char* bytes, std::size_t count)
{
    for (std::size_t index = 0; index < count && !closed_ && !broken_; ++index) {
        const unsigned char next = bytes[index];
        switch (state_) {
        case State::Binary:
            if (--binaryLeft_ == 0)
                state_ = State::Text;
            break;
        case State::Backslash:
            if (IsLetter(next)) {
                state_ = State::Word;
                wordLength_ = 0;
                negative_ = hasParameter_ = false;
                parameter_ = 0;
                word_[wordLength_++] = static_cast<char>(next);
            } else {
                state_ = State::Text; // a control symbol such as \{ \} \\ \'
            }
            break;
        case State::Word:
            if (IsLetter(next)) {
                if (wordLength_ < sizeof word_)
                    word_[wordLength_] = static_cast<char>(next);
                ++wordLength_;
            } else if (next == '-' || IsDigit(next)) {
                state_ = State::Parameter;
                negative_ = next == '-';
                hasParameter_ = !negative_;
                parameter_ = negative_ ? 0 : next - '0';
            } else {
                EndWord(next);
            }
            break;
        case State::Parameter:
            if (IsDigit(next)) {
                hasParameter_ = true;
                parameter_ = parameter_ * 10 + (next - '0');
                if (parameter_ > ParameterCap)
                    parameter_ = ParameterCap;
            } else {
                EndWord(next);
            }
            break;
        case State::Text: TakeText(next); break;
        }
    }
}

// A space ends a control word and belongs to it; any other delimiter is read on its own, or, after \binN, is the
// first byte of the data.
void RtfGroupCheck::EndWord(unsigned char delimiter)
{
    const bool binary =
        wordLength_ == 3 && std::memcmp(word_, "bin", 3) == 0 && hasParameter_ && !negative_ && parameter_ > 0;
    state_ = State::Text;
    if (binary) {
        binaryLeft_ = parameter_;
        if (delimiter == ' ')
            state_ = State::Binary;
        else if (--binaryLeft_ != 0)
            state_ = State::Binary;
        return;
    }
    if (delimiter != ' ')
        TakeText(delimiter);
}

void RtfGroupCheck::TakeText(unsigned char next)
{
    switch (next) {
    case '\\': state_ = State::Backslash; break;
    case '{': ++depth_; break;
    case '}':
        if (--depth_ < 0)
            broken_ = true;
        else if (depth_ == 0)
            closed_ = true;
        break;
    default: break;
    }
}
