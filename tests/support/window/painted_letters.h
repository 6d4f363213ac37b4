// What a window's client area shows at some points, painted into a DC as the system would have it paint.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>

// The letters of Canvas for the pixels at the points of the client area, after its background and its contents.
std::string PaintedLetters(HWND client, std::initializer_list<POINT> points);
