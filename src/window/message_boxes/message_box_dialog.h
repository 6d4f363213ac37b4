// The run-time's message box: a dialog template written in memory, sized to the text in the program's SYSTEM font.
#pragma once

#include <windows.h>

#include <cstdint>

class FontInstance;
struct THREAD;

struct MsgBoxResult {
    std::uint16_t id;
    int result;
};

// One box, on the caller's stack. While it is built or shown the thread's record points at it.
struct MsgBoxDialog {
    static constexpr int maxButtons = 8;

    THREAD* thread = nullptr;
    // The box that was showing when this one was built, which is current again once this one is freed.
    MsgBoxDialog* outer = nullptr;
    HGLOBAL dialogTemplate = nullptr;
    HICON icon = nullptr;
    WNDPROC iconProcedure = nullptr;
    FontInstance* dialogFont = nullptr;
    FontInstance* textFont = nullptr;
    bool inDefaultProcedure = false;
    MsgBoxResult results[maxButtons]{};
    int focusId = 0;
};

// Buttons given as captions separated by '|'. The box answers the position of the button, from 1.
void MsgBox$BuildTemplate(MsgBoxDialog* box, const char* text, const char* caption, const char* iconName,
                          unsigned style, unsigned defaultButton, const char* buttons);
// Standard buttons by their bits. The box answers the bit of the button.
void MsgBox$BuildTemplate2(MsgBoxDialog* box, const char* text, const char* caption, const char* iconName,
                           unsigned style, unsigned defaultMask, unsigned buttonMask);
// Answers the result of the button pressed, or 0.
int MsgBox$Run(MsgBoxDialog* box);
void MsgBox$FreeTemplate(MsgBoxDialog* box);

// The dialog's procedure, found by the icon control too.
INT_PTR CALLBACK MsgBoxProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
