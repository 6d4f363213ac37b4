/*
 * Keeps a list of keys with the child ids they stand for, and finds the field that a key message
 * is meant for. Match sends the command to the owner itself, while Target only names the field and
 * leaves the sending to its caller. Each change of the list's length builds a new array through
 * Replace.
 */
#include <morvane/alert_keys.h>

#include <morvane/control.h>
#include <morvane/keyboard.h>
#include <morvane/screen.h>
#include <morvane/window_utilities.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace {

constexpr WORD fromAccelerator = 1;

// The owner is a window's outer window or lies within it.
const screen* ScreenOf(HWND owner)
{
    // Asks each window on the way up until one answers with its screen; null when none does.
    for (HWND window = owner; window; window = GetParent(window)) {
        if (const LRESULT found = SendMessageA(window, QueryScreenMessage(), 0, 0))
            return reinterpret_cast<const screen*>(found);
    }
    return nullptr;
}

unsigned ChildIdOf(int target)
{
    // Zero means no target and stays zero, so that it is not taken for the control at
    // ControlIdBase. Target 5 becomes ControlIdBase + 5, and FieldOf turns that back into 5.
    return target == 0 ? 0 : ControlIdBase + target;
}

int FieldOf(unsigned childId)
{
    return childId == 0 ? 0 : static_cast<int>(childId) - ControlIdBase;
}

} // namespace

struct AlertKeyLayout {
    // These sizes hold only with pointers of four bytes; the build stops if a member moves.
    static_assert(sizeof(AlertKeyList::Entry) == 8 && offsetof(AlertKeyList::Entry, target) == 4);
    static_assert(offsetof(AlertKeyList, entries) == 0 && offsetof(AlertKeyList, count) == 4);
    static_assert(offsetof(AlertKeyList, kind) == 8 && sizeof(AlertKeyList) == 12);
};

AlertKeyList::AlertKeyList(const AlertKeyList& other) : kind{other.kind}
{
    Replace(other.entries, other.count);
}

AlertKeyList::AlertKeyList(AlertKeyList&& other) noexcept
    : entries{std::exchange(other.entries, nullptr)}, count{std::exchange(other.count, 0)}, kind{other.kind}
{
}

AlertKeyList& AlertKeyList::operator=(AlertKeyList&& other) noexcept
{
    if (this != &other) {
        delete[] entries;
        entries = std::exchange(other.entries, nullptr);
        count = std::exchange(other.count, 0);
        kind = other.kind;
    }
    return *this;
}

AlertKeyList::~AlertKeyList()
{
    delete[] entries;
}

void AlertKeyList::Replace(const Entry* from, unsigned newCount)
{
    // The new array is filled before the old one is freed, so a failed allocation leaves the list
    // as it was, and the source may lie in the old array.
    Entry* const replaced = newCount == 0 ? nullptr : new Entry[newCount];
    std::copy_n(from, newCount, replaced);
    delete[] std::exchange(entries, replaced);
    count = newCount;
}

void AlertKeyList::Set(unsigned index, KeyCode key, int target)
{
    // An index past the end appends: with two entries, index 5 fills the third place.
    if (index < count)
        entries[index] = {key, ChildIdOf(target)};
    else
        Add(target, key);
}

void AlertKeyList::Add(int target, KeyCode key)
{
    std::vector<Entry> grown(entries, entries + count);
    grown.push_back({key, ChildIdOf(target)});
    Replace(grown.data(), grown.size());
}

void AlertKeyList::AddHotLetter(int target, char letter)
{
    // The low byte is the virtual key; dropping the shift state in the high byte gives a capital
    // and a small letter the same hot key.
    Add(target, Key::Alt | LOBYTE(VkKeyScanA(letter)));
}

void AlertKeyList::RemoveTarget(int target)
{
    std::vector<Entry> kept(entries, entries + count);
    if (std::erase_if(kept, [childId = ChildIdOf(target)](const Entry& entry) { return entry.target == childId; }))
        Replace(kept.data(), kept.size());
}

KeyCode AlertKeyList::KeyAt(unsigned index) const
{
    return index < count ? entries[index].key : 0;
}

KeyCode AlertKeyList::KeyOf(const MSG& message) const
{
    const std::span<const Entry> all{entries, count};
    // An empty list skips the translation.
    const KeyCode key = all.empty() ? 0 : Keyboard$TranslateMessage(nullptr, &message) & Key::CodeMask;
    if (key == 0 || std::ranges::none_of(all, [key](const Entry& entry) { return entry.Is(key); }))
        return 0;
    return key;
}

bool AlertKeyList::Match(HWND owner, const MSG& message) const
{
    const KeyCode key = KeyOf(message);
    if (key == 0)
        return false;
    // This kind only reports that the key is in the list and sends no command.
    if (kind == PreAlert)
        return true;
    const int target = TargetOf(ScreenOf(owner), key);
    if (target != 0)
        SendCommand(owner, target);
    return target != 0;
}

int AlertKeyList::Target(const screen* window, const MSG& message) const
{
    const KeyCode key = kind == Routing ? KeyOf(message) : 0;
    return key == 0 ? 0 : TargetOf(window, key);
}

void AlertKeyList::SendCommand(HWND owner, int target)
{
    SendMessageA(owner, WM_COMMAND, MAKEWPARAM(ControlIdBase + target, fromAccelerator), 0);
}

int AlertKeyList::TargetOf(const screen* window, KeyCode key) const
{
    int first = 0;
    for (const Entry& entry : std::span{entries, count}) {
        const int target = FieldOf(entry.target);
        if (!entry.Is(key) || target == 0)
            continue;
        const field* candidate = window ? window->GetFieldData(target) : nullptr;
        // The first visible field wins. If fields 3 and 7 share a key and 3 is hidden, the result
        // is 7; if both are hidden, or there is no window to ask, it is 3. Entries without a
        // target are passed over.
        if (candidate && candidate->visible())
            return target;
        if (first == 0)
            first = target;
    }
    return first;
}
