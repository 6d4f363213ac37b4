#include <morvane/alert_keys.h>

#include <morvane/control.h>
#include <morvane/keyboard.h>
#include <morvane/screen.h>
#include <morvane/window_utilities.h>

#include <algorithm>

namespace {

constexpr WORD fromAccelerator = 1;

// The owner is a window's outer window or lies within it.
const screen* ScreenOf(HWND owner)
{
    for (HWND window = owner; window; window = GetParent(window)) {
        if (const LRESULT found = SendMessageA(window, QueryScreenMessage(), 0, 0))
            return reinterpret_cast<const screen*>(found);
    }
    return nullptr;
}

} // namespace

void AlertKeyList::Set(unsigned index, KeyCode key, int target)
{
    if (index < entries.size())
        entries[index] = {key, target};
    else
        Add(target, key);
}

void AlertKeyList::Add(int target, KeyCode key)
{
    entries.push_back({key, target});
}

void AlertKeyList::AddHotLetter(int target, char letter)
{
    Add(target, Key::Alt | LOBYTE(VkKeyScanA(letter)));
}

void AlertKeyList::RemoveTarget(int target)
{
    std::erase_if(entries, [target](const Entry& entry) { return entry.target == target; });
}

KeyCode AlertKeyList::KeyAt(unsigned index) const
{
    return index < entries.size() ? entries[index].key : 0;
}

bool AlertKeyList::Match(HWND owner, const MSG& message) const
{
    const KeyCode key = entries.empty() ? 0 : Keyboard$TranslateMessage(nullptr, &message) & Key::CodeMask;
    if (key == 0 || std::ranges::none_of(entries, [key](const Entry& entry) { return entry.Is(key); }))
        return false;
    if (kind == PreAlert)
        return true;
    const int target = TargetOf(owner, key);
    if (target != 0)
        SendMessageA(owner, WM_COMMAND, MAKEWPARAM(ControlIdBase + target, fromAccelerator), 0);
    return target != 0;
}

int AlertKeyList::TargetOf(HWND owner, KeyCode key) const
{
    const screen* window = ScreenOf(owner);
    int first = 0;
    for (const Entry& entry : entries) {
        if (!entry.Is(key) || entry.target == 0)
            continue;
        const field* candidate = window ? window->GetFieldData(entry.target) : nullptr;
        if (candidate && candidate->visible())
            return entry.target;
        if (first == 0)
            first = entry.target;
    }
    return first;
}
