// The drawing statements. Each one adds an object to the drawing of the current target: the SETTARGET window, report,
// report section or IMAGE control, else the thread's current window. Positions and sizes are in the target window's
// units; pen widths are pixels. Angles are tenths of a degree counterclockwise from 3 o'clock. Colours are colour
// values (-1 for none). Without a target every statement pops the texts named for it and does nothing else.
//
// The annotation that most statements pop last is kept, without its trailing blanks, in a comment around the object,
// for programs that read a report's pages. A flag is tested in its low byte only. None of them sets an error.
#pragma once

#include <morvane/api.h>

#include <windows.h>

#include <cstdint>

// The pen of the target: its colour (0x80000008 without a target), style and width (0 without a target).
MOR_API int Mor$PENCOLOR();
MOR_API int Mor$PENSTYLE();
MOR_API int Mor$PENWIDTH();
MOR_API void Mor$SETPENCOLOR(int colour);
MOR_API void Mor$SETPENSTYLE(int style);
MOR_API void Mor$SETPENWIDTH(int width);

// Erases the whole drawing when x and y are 0 or omitted and neither size is given; otherwise every object that lies
// wholly inside the rectangle. An omitted width or height reaches the edge of what is drawn.
MOR_API void Mor$BLANK(int x, int xOmitted, int y, int yOmitted, int width, int widthOmitted, int height,
                       int heightOmitted);

// Pops the text, then the annotation, and draws the text in the window's font with its top left corner at (x, y).
MOR_API void Mor$SHOW(int x, int y);
// Pops the text and draws it where the last SHOW or TYPE ended, on a new line when it would pass the right edge.
MOR_API void Mor$StackTYPE();

// Each pops the annotation. `unused` is passed by compiled code and not read.
MOR_API void Mor$BOX(int x, int y, int width, int height, int fill, int unused);
MOR_API void Mor$ROUNDBOX(int x, int y, int width, int height, int fill, int unused);
MOR_API void Mor$ELLIPSE(int x, int y, int width, int height, int fill, int unused);
// From (x, y) to (x + width, y + height).
MOR_API void Mor$LINE(int x, int y, int width, int height, int unused);
MOR_API void Mor$ARC(int x, int y, int width, int height, int startAngle, int endAngle, int unused);
MOR_API void Mor$CHORD(int x, int y, int width, int height, int startAngle, int endAngle, int fill, int unused);
// The points are x and y values alternately; a final odd element is ignored.
MOR_API void Mor$POLYGON(int count, const std::int32_t* points, int fill, int unused);
// A pie chart: the values are parts of `whole` (at least their sum), laid clockwise from 12 o'clock, starting at
// `start`, slice i in colours[i modulo colourCount]. A depth draws the rim below, taken from the height.
MOR_API void Mor$PIE(int x, int y, int width, int height, int valueCount, const std::uint32_t* values, int colourCount,
                     const std::int32_t* colours, int depth, int whole, int start, int unused);
// Pops the image name, then the annotation. A width or height of 0 is the picture's own. A picture that cannot be
// loaded draws nothing.
MOR_API void Mor$IMAGE(int x, int y, int width, int height, int unused);

// Replays the target's drawing into the device context, whose state it keeps. Answers 0 without a target.
MOR_API int Wsl$DrawCopy(HDC dc);
