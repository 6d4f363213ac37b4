/*
 * Keeps the counts of global atoms and builds or reads the movable memory blocks of DDE messages.
 * An AtomReference holds one count: Adopt takes over an existing one, ForText and Share add one,
 * and Release hands it on so that the destructor deletes nothing. The readers copy text out while
 * the block is locked, and the makers return a bare handle that somebody else must pass on or
 * free.
 */
#include "window/services/dde/dde_data.h"

#include "foundation/support/byte_reader.h"
#include "foundation/support/scopes.h"

#include <cstring>

namespace {

constexpr size_t kAtomRoom = 80;
constexpr size_t kHeaderSize = 4;
constexpr UINT kSharedZeroed = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE;

// The text up to its NUL or to the end of the bytes, whichever comes first.
std::string BoundedText(Bytes bytes)
{
    ByteReader reader{bytes};
    return std::string{reader.Text()};
}

} // namespace

AtomReference AtomReference::Adopt(ATOM atom)
{
    return AtomReference{atom};
}

AtomReference AtomReference::ForText(const char* text)
{
    return AtomReference{text && *text ? GlobalAddAtomA(text) : ATOM{0}};
}

AtomReference AtomReference::Share(ATOM atom)
{
    if (atom == 0)
        return {};
    // Windows raises an atom's count only through its text, so the name is looked up and added
    // again, which gives the same atom.
    const std::string name = AtomName(atom);
    return AtomReference{name.empty() ? ATOM{0} : GlobalAddAtomA(name.c_str())};
}

AtomReference& AtomReference::operator=(AtomReference&& other) noexcept
{
    // Moving onto itself must skip the delete, or the atom would be kept without its count.
    if (this != &other) {
        if (atom_)
            GlobalDeleteAtom(atom_);
        atom_ = other.Release();
    }
    return *this;
}

AtomReference::~AtomReference()
{
    if (atom_)
        GlobalDeleteAtom(atom_);
}

ATOM AtomReference::Release()
{
    return std::exchange(atom_, ATOM{0});
}

std::string AtomReference::Name() const
{
    return AtomName(atom_);
}

std::string AtomName(ATOM atom)
{
    char name[kAtomRoom] = "";
    if (atom)
        GlobalGetAtomNameA(atom, name, sizeof name);
    return name;
}

std::optional<DdeBlock> ReadDdeBlock(HGLOBAL block)
{
    if (!block)
        return std::nullopt;
    const LockedGlobal locked{block};
    if (!locked)
        return std::nullopt;
    ByteReader reader{Bytes{locked.bytes()}};
    DdeBlock read;
    read.flags = reader.Read<std::uint16_t>();
    read.format = reader.Read<std::uint16_t>();
    // One check after both reads covers a block that ends within either word.
    if (reader.Failed())
        return std::nullopt;
    read.text = BoundedText(reader.Rest());
    return read;
}

std::string ReadCommandBlock(HGLOBAL block)
{
    const LockedGlobal locked{block};
    return locked ? BoundedText(Bytes{locked.bytes()}) : std::string{};
}

HGLOBAL MakeDataBlock(std::uint16_t flags, const std::string& text, UINT allocation)
{
    // Room for the header, the text, its NUL and one spare byte: "abc" takes 3 + 4 + 2 = 9 bytes,
    // of which 8 are written below.
    const HGLOBAL block = GlobalAlloc(allocation, text.size() + kHeaderSize + 2);
    if (const LockedGlobal locked{block}) {
        const std::uint16_t header[] = {flags, CF_TEXT};
        std::memcpy(locked.data(), header, sizeof header);
        std::memcpy(locked.data() + kHeaderSize, text.c_str(), text.size() + 1);
    }
    return block;
}

HGLOBAL MakeAdviseBlock(std::uint16_t flags)
{
    const HGLOBAL block = GlobalAlloc(kSharedZeroed, kHeaderSize);
    if (const LockedGlobal locked{block}) {
        const std::uint16_t options[] = {flags, CF_TEXT};
        std::memcpy(locked.data(), options, sizeof options);
    }
    return block;
}

HGLOBAL MakeCommandBlock(const std::string& command)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, command.size() + 1);
    if (const LockedGlobal locked{block})
        std::memcpy(locked.data(), command.c_str(), command.size() + 1);
    return block;
}
