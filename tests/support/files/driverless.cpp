// A DLL that a driver name may lead to, but which has no driver entry.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, void*)
{
    return TRUE;
}
