// Exports the functions that Windows 8's USER32 has for pointer input, under their exported names. Only the mouse's
// pointer mode does anything: it is kept, so that the caller can see that it reached these functions.
#include <windef.h>

namespace {

BOOL mouseInPointer = FALSE;

} // namespace

#define STAND_IN extern "C" __attribute__((dllexport)) BOOL WINAPI

STAND_IN EnableMouseInPointer(BOOL enable)
{
    mouseInPointer = enable;
    return TRUE;
}

STAND_IN IsMouseInPointerEnabled()
{
    return mouseInPointer;
}

STAND_IN GetPointerInfo(UINT32, void*)
{
    return FALSE;
}

STAND_IN GetPointerPenInfo(UINT32, void*)
{
    return FALSE;
}

STAND_IN GetPointerTouchInfo(UINT32, void*)
{
    return FALSE;
}

STAND_IN GetPointerFrameInfo(UINT32, UINT32*, void*)
{
    return FALSE;
}

STAND_IN GetPointerInfoHistory(UINT32, UINT32*, void*)
{
    return FALSE;
}

STAND_IN GetPointerType(UINT32, void*)
{
    return FALSE;
}

STAND_IN RegisterPointerInputTarget(HWND, int)
{
    return FALSE;
}
