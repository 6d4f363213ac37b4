// MESSAGE and the run-time's own message boxes. While SYSTEM{PROP:MessageHook} holds a procedure, that procedure is
// called in place of every box, with the arguments of Mor$MessageBox, and its answer is the answer.
#pragma once

#include <morvane/api.h>

#include <cstdint>

// MESSAGE. Pops four texts, the top first: the message, the caption, the icon name and the buttons; the flags say
// which of them the program left out. The buttons are a mask of standard buttons written in digits, or captions
// separated by '|'. A '|' in the message starts a new line. The mode's bits: 1 system modal, 2 selectable text,
// 4 fixed-pitch font. Answers the bit of the standard button chosen, or the position of the caption from 1; 0 when
// no button ended the box. The error state is kept, except by a hook, which also pops the texts itself.
MOR_API int Mor$MessageBox(std::uint8_t captionOmitted, unsigned defaultButton, std::uint8_t iconOmitted,
                           std::uint8_t buttonsOmitted, unsigned mode);

// The run-time's boxes take the text as it is and the icon from the style word (0x10 stop, 0x20 question,
// 0x30 exclamation, 0x40 information; 0x1000 system modal, 0x4000 fixed pitch, 0x8000 selectable text).
// A standard-button mask, answering the bit of the button chosen.
MOR_API int Wsl$MsgBox(const char* text, unsigned defaultButton, const char* caption, unsigned buttonMask,
                       unsigned style);
// Captions separated by '|', answering the position of the button chosen.
MOR_API int Wsl$MsgBoxExt(const char* text, unsigned defaultButton, const char* caption, const char* buttons,
                          unsigned style);

// The same without the hook, as HALT and STOP show their boxes.
MOR_API int MsgBox$ShowMask(const char* text, unsigned defaultButton, const char* caption, unsigned buttonMask,
                            unsigned style);
MOR_API int MsgBox$ShowTexts(const char* text, unsigned defaultButton, const char* caption, const char* buttons,
                             unsigned style);
