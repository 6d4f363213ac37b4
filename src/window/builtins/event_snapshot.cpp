// The block in which a debugger finds the current event, its fields and the error state.
#include "foundation/system/system_settings.h"
#include "window/events/accept_frame.h"

#include <morvane/diagnostics.h>
#include <morvane/errors.h>
#include <morvane/event_builtins.h>
#include <morvane/events.h>
#include <morvane/field_statements.h>
#include <morvane/keyboard.h>
#include <morvane/threads.h>

#include <cstdio>
#include <span>
#include <string_view>

// Fills one global block with the current event, key, fields, thread and error state, read through
// the run-time built-ins on the calling thread. WriteEvent and WriteField find a name for a number
// and leave the layout to WriteValue. A later call overwrites the same block, and no lock is taken
// here.
volatile std::uint32_t Wsl$EventSnapshotSwitch = 0;
EventSnapshotBlock Wsl$EventSnapshot{};

namespace {

// Text too long for the buffer is cut and still null-terminated. With the name X, 26 gives "X (26
// (01AH))"; without one, -1 gives "-1 (0FFFFFFFFH)".
void WriteValue(std::span<char> text, int value, const char* name)
{
    if (value == 0)
        std::snprintf(text.data(), text.size(), "0");
    else if (name && *name)
        std::snprintf(text.data(), text.size(), "%s (%d (0%XH))", name, value, static_cast<unsigned>(value));
    else
        std::snprintf(text.data(), text.size(), "%d (0%XH)", value, static_cast<unsigned>(value));
}

void WriteField(std::span<char> text, int equate)
{
    WriteValue(text, equate, equate != 0 ? Mor$FIELDNAME(equate) : nullptr);
}

void WriteEvent(std::span<char> text, int event)
{
    // The table writes a number that has no name in hexadecimal.
    char name[100] = "";
    // The lookup takes the number with Event::Base added, while the text shows it without.
    if (event != 0)
        WslDebug$NameMessage(name, static_cast<unsigned>(event) + Event::Base);
    const bool named = !std::string_view{name}.starts_with("0x");
    WriteValue(text, event, named ? name : nullptr);
}

} // namespace

void EventSnapshot()
{
    // The block then keeps what it last held.
    if (!systemSettings.active)
        return;
    EventSnapshotBlock& block = Wsl$EventSnapshot;
    block.keyCode = Mor$KEYCODE();
    WriteEvent(block.event, Mor$EVENT());
    WriteField(block.firstField, Mor$FIRSTFIELD());
    WriteField(block.lastField, Mor$LASTFIELD());
    WriteField(block.accepted, Mor$ACCEPTED());
    WriteField(block.field, Mor$FIELD());
    WriteField(block.focus, Mor$FOCUS());
    block.errorCode = Mor$ERRORCODE();
    // errorText has to stay an array, or sizeof would give a pointer's size.
    Mor$ERROR(block.errorText, sizeof block.errorText);
    block.thread = Mor$THREAD();
}
