// Real keys and mouse input, which Windows delivers to whatever has the focus or lies under the mouse. Nothing happens
// until the thread that gets them takes its messages.
#pragma once

#include <windows.h>

#include <string_view>

namespace user {

// A key code of the language: a virtual key with Key::Shift, Key::Ctrl and Key::Alt.
void Press(unsigned keyCode);
void Type(std::string_view text);
void KeyDown(BYTE virtualKey);
void KeyUp(BYTE virtualKey);

enum class Button { Left, Right, Middle };

// Points are on the screen.
POINT CentreOf(HWND window);
POINT PointIn(HWND window, int clientX, int clientY);

void MoveTo(POINT point);
// Presses never pair up into a double click, however quickly they follow each other.
void ButtonDown(Button button = Button::Left);
void ButtonUp(Button button = Button::Left);
// The same with the mouse put at the point in the same input, so that no move that Windows still owes to an earlier
// MoveTo can come between and press or release it elsewhere.
void ButtonDown(POINT at, Button button = Button::Left);
void ButtonUp(POINT at, Button button = Button::Left);
void Click(POINT point, Button button = Button::Left);
void DoubleClick(POINT point, Button button = Button::Left);
// Positive notches turn the wheel away from the user.
void Wheel(POINT point, int notches);

} // namespace user
