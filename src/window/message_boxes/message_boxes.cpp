// MESSAGE and the run-time's message boxes, through the program's hook or the run-time's dialog.
#include "window/message_boxes/message_box_dialog.h"

#include "foundation/diagnostics/runtime_message_box.h"
#include "foundation/errors/error_state.h"
#include "foundation/process/library_init.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/thread_record.h"
#include "window/attachments/window_services.h"

#include <morvane/dynstr.h>
#include <morvane/message_boxes.h>
#include <morvane/value_stack.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace {

using MessageHook = int MOR_CDECL(std::uint8_t, unsigned, std::uint8_t, std::uint8_t, unsigned);

namespace Mode {
// These are bits of MESSAGE's own mode argument, so they add up: 5 asks for a system-modal box in
// fixed pitch.
constexpr unsigned SystemModal = 1, SelectableText = 2, FixedPitch = 4;
}

// Each known bit is translated by itself and unknown bits are dropped, so a mode of 0 or 8 gives
// style 0.
unsigned StyleOfMode(unsigned mode)
{
    return (mode & Mode::SystemModal ? MessageBoxStyle::SystemModal : 0) |
           (mode & Mode::SelectableText ? MessageBoxStyle::SelectableText : 0) |
           (mode & Mode::FixedPitch ? MessageBoxStyle::FixedPitch : 0);
}

// Takes one string off the top of the value stack and clips it. Each call removes an argument, so
// callers must pop in the reverse order of pushing.
DynStr PopClipped()
{
    DynStr text;
    text.PopString();
    text.clip();
    return text;
}

// Each '|' of MESSAGE's text starts a new line.
DynStr WithLineBreaks(const DynStr& text)
{
    DynStr lines;
    for (const char character : text.view()) {
        if (character == '|')
            lines.cat("\r\n");
        else
            lines.cat(character);
    }
    return lines;
}

// The report of a damaged process comes this way too: the builders are templates, so that nothing is allocated for
// them.
template <typename Build>
int BuildAndRun(const Build& build)
{
    // The box lives only for this call. Its template must outlast MsgBox$Run, so the answer is
    // held while the template is freed.
    MsgBoxDialog box;
    build(box);
    const int answer = MsgBox$Run(&box);
    MsgBox$FreeTemplate(&box);
    return answer;
}

// A thread without a record has no error state to keep; building its box raises the long exception.
template <typename Build>
int ShowBuilt(const Build& build)
{
    if (!ThreadSlot::Get())
        return BuildAndRun(build);
    // Lives until the return, so it spans the building, the running and the freeing of the
    // template.
    const auto kept = KeepingErrorState();
    return BuildAndRun(build);
}

// Lets the lower layers show boxes through the RuntimeMessageBoxes interface. Both methods go
// through the Wsl$ functions, so an installed hook gets these boxes first.
class DialogBoxes final : public RuntimeMessageBoxes {
public:
    int WithButtonMask(const char* text, unsigned defaultButton, const char* caption, unsigned mask,
                       unsigned style) override
    {
        return Wsl$MsgBox(text, defaultButton, caption, mask, style);
    }

    int WithButtonTexts(const char* text, unsigned defaultButton, const char* caption, const char* buttons,
                        unsigned style) override
    {
        return Wsl$MsgBoxExt(text, defaultButton, caption, buttons, style);
    }
};

DialogBoxes dialogBoxes;

// Skips the hook and goes straight to the dialog. It exists to give the function pointer
// showRunTimeBox a matching signature with an unsigned result.
unsigned ShowWithoutHook(const char* text, unsigned defaultButton, const char* caption, unsigned buttons,
                         unsigned style)
{
    return MsgBox$ShowMask(text, defaultButton, caption, buttons, style);
}

void Install()
{
    InstallRuntimeMessageBoxes(&dialogBoxes);
    showRunTimeBox = ShowWithoutHook;
}

// Clears both routes that Install set, so that neither leads into this library once it has shut
// down.
void Uninstall()
{
    InstallRuntimeMessageBoxes(nullptr);
    showRunTimeBox = nullptr;
}

const LibraryInit init{{.priority = InitPriority::System, .processInit = Install, .processTerm = Uninstall}};

// The digits that start the text; a number beyond 32 bits names no buttons, and the box gets OK.
unsigned MaskOf(std::string_view digits)
{
    // from_chars stops at the first character that is no digit, so "3x" gives 3. Empty text is an
    // error to it and gives 0 as well.
    unsigned mask = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), mask).ec != std::errc{})
        return 0;
    return mask;
}

// Callers take null to mean that the box has to be shown by the run-time's own dialog.
MessageHook* InstalledHook()
{
    return systemSettings.HookAs<MessageHook>(Hook::Message);
}

// Pushes in the order that a MESSAGE call leaves on the stack: buttons, icon, caption, and the
// text on top. The icon is empty here, and null strings become empty ones.
void PushForHook(const char* buttons, const char* caption, const char* text)
{
    Mor$PushCString(buttons);
    Mor$PushCString("");
    Mor$PushCString(caption ? caption : "");
    Mor$PushCString(text ? text : "");
}

} // namespace

// The string arguments come on the value stack, not as parameters. The three "omitted" flags serve
// the hook alone; the dialog below works from the popped strings, where an omitted argument is
// simply empty.
int Mor$MessageBox(std::uint8_t captionOmitted, unsigned defaultButton, std::uint8_t iconOmitted,
                   std::uint8_t buttonsOmitted, unsigned mode)
{
    // The hook is called before anything is popped, because it takes the strings from the stack
    // itself.
    if (MessageHook* hook = InstalledHook())
        return hook(captionOmitted, defaultButton, iconOmitted, buttonsOmitted, mode);
    const auto kept = KeepingErrorState();
    // The text was pushed last and so comes off first. Separate statements fix this order, which
    // the arguments of a single call would not.
    const DynStr text = WithLineBreaks(PopClipped());
    const DynStr caption = PopClipped();
    const DynStr icon = PopClipped();
    const DynStr buttons = PopClipped();
    const unsigned style = StyleOfMode(mode);

    const std::string_view given = buttons.view();
    // Empty text or a leading digit without any '|' is a mask: "3" gives mask 3. "1|2" and
    // "Yes|No" are lists of button texts. The cast keeps characters above 127 from reaching
    // isdigit as negative values.
    const bool isMask = given.empty() || (std::isdigit(static_cast<unsigned char>(given[0])) &&
                                          given.find('|') == std::string_view::npos);
    return BuildAndRun([&](MsgBoxDialog& box) {
        if (isMask)
            MsgBox$BuildTemplate2(&box, text, caption, icon, style, defaultButton, MaskOf(given));
        else
            MsgBox$BuildTemplate(&box, text, caption, icon, style, defaultButton, buttons);
    });
}

// Never asks the hook, which makes it the end point for the callers that found none. The null
// passed to the builder stands for no icon.
int MsgBox$ShowMask(const char* text, unsigned defaultButton, const char* caption, unsigned buttonMask, unsigned style)
{
    return ShowBuilt([&](MsgBoxDialog& box) {
        MsgBox$BuildTemplate2(&box, text, caption, nullptr, style, defaultButton, buttonMask);
    });
}

int MsgBox$ShowTexts(const char* text, unsigned defaultButton, const char* caption, const char* buttons, unsigned style)
{
    return ShowBuilt(
        [&](MsgBoxDialog& box) { MsgBox$BuildTemplate(&box, text, caption, nullptr, style, defaultButton, buttons); });
}

// With a hook installed, the arguments are laid out on the value stack as a MESSAGE statement
// would leave them, then Mor$MessageBox passes them on. The mask goes as a number, not as text. A
// null caption is pushed as an empty string, and only the first flag tells the hook that it was
// omitted.
int Wsl$MsgBox(const char* text, unsigned defaultButton, const char* caption, unsigned buttonMask, unsigned style)
{
    if (InstalledHook()) {
        Mor$PushLong(static_cast<int>(buttonMask));
        Mor$PushCString("");
        Mor$PushCString(caption ? caption : "");
        Mor$PushCString(text ? text : "");
        return Mor$MessageBox(caption == nullptr, defaultButton, 1, 0, style);
    }
    return MsgBox$ShowMask(text, defaultButton, caption, buttonMask, style);
}

// Works like Wsl$MsgBox, but with a list of button texts. Null is replaced by empty strings only
// for the stack; the dialog gets the pointers as they were given.
int Wsl$MsgBoxExt(const char* text, unsigned defaultButton, const char* caption, const char* buttons, unsigned style)
{
    if (InstalledHook()) {
        PushForHook(buttons ? buttons : "", caption, text);
        return Mor$MessageBox(caption == nullptr, defaultButton, 1, 0, style);
    }
    return MsgBox$ShowTexts(text, defaultButton, caption, buttons, style);
}
