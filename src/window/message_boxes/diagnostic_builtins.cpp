// The diagnostic log's entry points that need the value stack and the current event.
#include "foundation/diagnostics/message_names.h"

#include <morvane/event_builtins.h>
#include <morvane/field_statements.h>
#include <morvane/value_stack.h>

namespace {

constexpr unsigned printedRoom = 256;
constexpr unsigned eventMessageBase = 0xA000;

} // namespace

void WslDebug$Print()
{
    char text[printedRoom];
    Mor$PopCString(text, sizeof text);
    WslDebug$Diagnostic(nullptr, text);
}

void WslDebug$PrintEvent()
{
    const std::int32_t event = Mor$EVENT();
    const std::int32_t field = Mor$FIELD();
    char name[messageNameRoom];
    WslDebug$NameMessage(name, eventMessageBase + event);
    const char* fieldName = Mor$FIELDNAME(field);
    if (fieldName && *fieldName)
        WslDebug$Diagnostic("%-25s %-15s(%ld)\r\n", name, fieldName, static_cast<long>(field));
    else
        WslDebug$Diagnostic("%-25s %ld\r\n", name, static_cast<long>(field));
}
