// The global atoms and memory blocks that DDE messages carry, read with bounds, since they come from other programs.
#pragma once

#include <windows.h>

#include <dde.h>

#include <cstdint>
#include <optional>
#include <string>

// One reference to a global atom; 0 stands for "any" and owns nothing.
class AtomReference {
public:
    AtomReference() = default;
    // Takes over a reference that is already owned, as a message hands it over.
    static AtomReference Adopt(ATOM atom);
    // Adds a reference for the text; empty gives 0.
    static AtomReference ForText(const char* text);
    // A new reference to the same atom.
    static AtomReference Share(ATOM atom);

    AtomReference(AtomReference&& other) noexcept : atom_{other.Release()} {}
    AtomReference& operator=(AtomReference&& other) noexcept;
    ~AtomReference();

    ATOM get() const { return atom_; }
    // Gives the reference away, as a posted message takes it.
    ATOM Release();
    std::string Name() const;

private:
    explicit AtomReference(ATOM atom) : atom_{atom} {}

    ATOM atom_ = 0;
};

// The name of an atom, at most 79 characters; empty for 0.
std::string AtomName(ATOM atom);

// The flags word and format of a DDEDATA, DDEPOKE or DDEADVISE block, and the text that follows them in a data block,
// bounded by the block's size. Nothing for a null block, one that cannot be locked or one shorter than its header.
struct DdeBlock {
    std::uint16_t flags = 0;
    std::uint16_t format = 0;
    std::string text;
};
std::optional<DdeBlock> ReadDdeBlock(HGLOBAL block);
// The command text of an execute block, bounded by its size; empty when it cannot be locked.
std::string ReadCommandBlock(HGLOBAL block);

namespace DdeFlag {
constexpr std::uint16_t Response = 0x1000;
constexpr std::uint16_t Release = 0x2000;
constexpr std::uint16_t DeferUpdate = 0x4000;
constexpr std::uint16_t AckRequired = 0x8000;
constexpr std::uint16_t Ack = 0x8000; // in the status word of WM_DDE_ACK
} // namespace DdeFlag

// A shared block with the flags, CF_TEXT and the text with its NUL; null without memory.
HGLOBAL MakeDataBlock(std::uint16_t flags, const std::string& text, UINT allocation);
// The options of WM_DDE_ADVISE.
HGLOBAL MakeAdviseBlock(std::uint16_t flags);
// The command and its NUL.
HGLOBAL MakeCommandBlock(const std::string& command);
