// The texts of the error state on the value stack.
#include "core/stack/stack_text.h"
#include "foundation/errors/error_state.h"

void Mor$ERRORFILE()
{
    ErrorSpan name;
    Mor$ERRORFILENAME(&name, false);
    PushText({name.text, name.length});
}

void Mor$FILEERRORCODE()
{
    const ErrorBlock* block = ErrorBlock::Current();
    PushText(block ? Unpadded(block->state.fileCode) : std::string_view{});
}

void Mor$FILEERRORMSG()
{
    const ErrorBlock* block = ErrorBlock::Current();
    PushText(block ? Unpadded(block->state.fileMessage) : std::string_view{});
}
