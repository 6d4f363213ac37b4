// The texts that FORMAT records share: headers and pictures. Equal texts are one atom with a use count.
#pragma once

#include <morvane/hash_table.h>

#include <string_view>
#include <utility>

class SharedAtom {
public:
    SharedAtom() = default;
    explicit SharedAtom(std::string_view text) { Assign(text); }
    SharedAtom(const SharedAtom& other);
    SharedAtom& operator=(const SharedAtom& other);
    SharedAtom(SharedAtom&& other) noexcept : atom_(std::exchange(other.atom_, nullptr)) {}
    SharedAtom& operator=(SharedAtom&& other) noexcept;
    ~SharedAtom() { Reset(); }

    // An empty text leaves no atom.
    void Assign(std::string_view text);
    void Reset();
    // Null without an atom.
    const char* Text() const { return atom_ ? atom_->GetAtomNamePtr() : nullptr; }
    std::string_view View() const { return atom_ ? std::string_view{atom_->GetAtomNamePtr()} : std::string_view{}; }
    explicit operator bool() const { return atom_ != nullptr; }

    // The uses of a text, for tests of the sharing; 0 when it is not held.
    static unsigned Uses(std::string_view text);

private:
    Atom* atom_ = nullptr;
};
