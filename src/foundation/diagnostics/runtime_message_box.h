// The run-time's own message box, which the window layer provides. Until it does, the system's box stands in.
#pragma once

// Style bits of the run-time's message box.
namespace MessageBoxStyle {
constexpr unsigned IconMask = 0x00F0;
constexpr unsigned Stop = 0x10;
constexpr unsigned Question = 0x20;
constexpr unsigned Exclamation = 0x30;
constexpr unsigned Information = 0x40;
constexpr unsigned SystemModal = 0x1000;
constexpr unsigned FixedPitch = 0x4000;
constexpr unsigned SelectableText = 0x8000;
} // namespace MessageBoxStyle

// The standard buttons, and the answers of a box made of them.
namespace MessageBoxButton {
constexpr unsigned Ok = 0x01;
}

class RuntimeMessageBoxes {
public:
    // Answers the code of the button chosen.
    virtual int WithButtonMask(const char* text, unsigned defaultButton, const char* caption, unsigned mask,
                               unsigned style) = 0;
    // Buttons given as captions separated by '|'. Answers the button's position, from 1.
    virtual int WithButtonTexts(const char* text, unsigned defaultButton, const char* caption, const char* buttons,
                                unsigned style) = 0;

protected:
    ~RuntimeMessageBoxes() = default;
};

void InstallRuntimeMessageBoxes(RuntimeMessageBoxes* boxes);

// Through the program's MessageHook, when it has one, as Wsl$MsgBox and Wsl$MsgBoxExt do.
int RuntimeMessageBox(const char* text, unsigned defaultButton, const char* caption, unsigned mask, unsigned style);
int RuntimeMessageBoxExt(const char* text, unsigned defaultButton, const char* caption, const char* buttons,
                         unsigned style);
