// Tells whether the groups of an RTF document pair up. The rich-edit window shows a broken document as far as it
// can read it and says nothing, so the bytes it reads are fed through this check as well.
#pragma once

#include <cstddef>
#include <cstdint>

class RtfGroupCheck {
public:
    // The bytes may come in pieces of any size; the check carries its state from one piece to the next.
    void Feed(const unsigned char* bytes, std::size_t count);
    // True once the outermost group has closed without a brace too many before it.
    bool Balanced() const { return closed_ && !broken_; }

private:
    enum class State : std::uint8_t { Text, Backslash, Word, Parameter, Binary };

    void EndWord(unsigned char delimiter);
    void TakeText(unsigned char next);

    State state_ = State::Text;
    int depth_ = 0;
    bool closed_ = false;
    bool broken_ = false;
    // The control word being read, as far as telling "bin" from the rest needs it.
    char word_[4]{};
    std::size_t wordLength_ = 0;
    bool negative_ = false;
    std::uint64_t parameter_ = 0;
    bool hasParameter_ = false;
    std::uint64_t binaryLeft_ = 0;
};
