/*
 * Shows the run-time's message boxes through the installed implementation, or through MessageBoxA
 * while none is installed. Each entry point loads the shared atomic pointer once, so the null test
 * and the call use the same object. The system's box gets no button choice, so the answer is then
 * fixed: Ok, or position 1.
 */
#include "foundation/diagnostics/runtime_message_box.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<RuntimeMessageBoxes*> installed = nullptr;

UINT SystemStyle(unsigned style)
{
    constexpr UINT icons[] = {0, MB_ICONSTOP, MB_ICONQUESTION, MB_ICONEXCLAMATION, MB_ICONINFORMATION};
    // Bits 4 to 7 are the icon's index: Exclamation, 0x30, gives 3. An index past the array shows
    // no icon.
    const unsigned icon = (style & MessageBoxStyle::IconMask) >> 4;
    return (icon < std::size(icons) ? icons[icon] : 0) | (style & MessageBoxStyle::SystemModal ? MB_SYSTEMMODAL : 0);
}

} // namespace

void InstallRuntimeMessageBoxes(RuntimeMessageBoxes* boxes)
{
    installed = boxes;
}

int RuntimeMessageBox(const char* text, unsigned defaultButton, const char* caption, unsigned mask, unsigned style)
{
    if (RuntimeMessageBoxes* boxes = installed)
        return boxes->WithButtonMask(text, defaultButton, caption, mask, style);
    MessageBoxA(nullptr, text, caption, SystemStyle(style));
    return MessageBoxButton::Ok;
}

int RuntimeMessageBoxExt(const char* text, unsigned defaultButton, const char* caption, const char* buttons,
                         unsigned style)
{
    if (RuntimeMessageBoxes* boxes = installed)
        return boxes->WithButtonTexts(text, defaultButton, caption, buttons, style);
    MessageBoxA(nullptr, text, caption, SystemStyle(style));
    return 1;
}
