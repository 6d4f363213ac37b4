// Keys that a window, a control, a menu bar or a tool bar catches before the control with the focus gets them.
#pragma once

#include <morvane/api.h>
#include <morvane/key_codes.h>

#include <windows.h>

class screen;

class MOR_CLASS AlertKeyList {
public:
    // A pre-alert list only recognises its keys (ALERT). A routing list turns each into the WM_COMMAND of a target.
    enum Kind { PreAlert, Routing };

    explicit AlertKeyList(Kind kind = PreAlert) : kind{kind} {}
    // A list of the same keys, to look keys up in while the original may be replaced.
    AlertKeyList(const AlertKeyList& other);
    AlertKeyList(AlertKeyList&& other) noexcept;
    AlertKeyList& operator=(AlertKeyList&& other) noexcept;
    ~AlertKeyList();

    // Replaces an entry, or appends one when there is none at the index. A target is a field equate, 0 for none.
    void Set(unsigned index, KeyCode key, int target);
    void Add(int target, KeyCode key);

    // Adds Alt with the key that types the character.
    void AddHotLetter(int target, char letter);

    void RemoveTarget(int target);
    void ClearUntargeted() { RemoveTarget(0); }

    unsigned Count() const { return count; }

    // 0 beyond the end.
    KeyCode KeyAt(unsigned index) const;

    // Whether the message is one of the keys. A routing list has then sent `owner` the command of the first visible
    // target of that key, or else of its first target.
    bool Match(HWND owner, const MSG& message) const;
    // For a routing list, the target whose command Match would send to the window, 0 for none; it sends nothing.
    int Target(const screen* window, const MSG& message) const;
    // Sends the window's outer window or one within it the command of a target, as a key does.
    static void SendCommand(HWND owner, int target);

private:
    friend struct AlertKeyLayout;

    struct Entry {
        bool Is(KeyCode code) const { return (key & Key::CodeMask) == code; }

        KeyCode key;
        // 0 for none, else the target's child id.
        unsigned target;
    };

    // 0 when the message is none of the keys.
    KeyCode KeyOf(const MSG& message) const;
    int TargetOf(const screen* window, KeyCode key) const;
    // Program code reads the entries in place: the block holds exactly the entries, and none while there are none.
    void Replace(const Entry* from, unsigned newCount);

    Entry* entries = nullptr;
    unsigned count = 0;
    Kind kind;
};
