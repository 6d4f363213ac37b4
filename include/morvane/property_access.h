// Reading and writing properties: target{PROP:x} and target{PROP:x, index}.
//
// The designator is a text on the value stack: a property's number, its name with or without "PROP:", or any other
// name, under which the object keeps a value for the program. An index counts from 1; 0 is none. The target is the
// field of that number in the window, or for 0 the window itself; a null window is the target window.
// Nothing here sets ERRORCODE: a read of what does not exist pushes the empty text, and such a write is ignored.
#pragma once

#include <morvane/api.h>

#include <windows.h>

#include <cstdint>

class DynStr;
class Ufo;
class reportscreen;
struct QueueBlock;

// In place of a window; the field number then plays no part.
inline reportscreen* const PrinterTarget = reinterpret_cast<reportscreen*>(-1);
inline reportscreen* const SystemTarget = reinterpret_cast<reportscreen*>(-4);

// Replaces the designator by the value.
MOR_API void Mor$GetPropS(int feq, int index, reportscreen* window);

// Pops the value, then the designator.
MOR_API void Mor$SetPropS(int feq, int index, reportscreen* window);

// These pop the designator and assign a typed value, a QUEUE or one field of a QUEUE.
MOR_API void Mor$SetPropV(int feq, Ufo* value, int index, reportscreen* window);
MOR_API void Mor$SetPropQ(int feq, QueueBlock* queue, int index, reportscreen* window);
MOR_API void Mor$SetPropF(int feq, QueueBlock* queue, int fieldNumber, int index, reportscreen* window);

// Pops the text of a method call.
MOR_API void Mor$DoProp(int feq, reportscreen* window);

// 0 open, 1 not open, 2 no window, 3 about to close, 4 closing.
MOR_API int Mor$STATUSwindow(reportscreen* window);

// For companion libraries. They leave the value stack as it is, and those that take a field number work on the thread's
// current window. Only Wsl$SetWindowProperty reaches array properties.
MOR_API void Wsl$GetControlProperty(HWND window, int prop, DynStr& out);
MOR_API void Wsl$GetFieldProperty(int feq, int prop, char* buffer, unsigned size);
MOR_API void Wsl$SetWindowProperty(int prop, int index, const char* text);
MOR_API void Wsl$SetFieldProperty(int feq, int prop, const char* text);
MOR_API void Wsl$SetControlProperty(HWND window, int prop, const char* text);
MOR_API void Wsl$SetFieldUse(int feq, Ufo* variable);
MOR_API void Wsl$SetClassProperty(int feq, int prop, void* object);

// As SYSTEM{PROP:CharSet}.
MOR_API void Wsl$SetDefaultCharSet(std::uint8_t charSet);
