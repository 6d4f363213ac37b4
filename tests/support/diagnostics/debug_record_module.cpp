// A module whose image says where its debug record lies. The tests fill in the locator and append the record to a
// copy of the file.
#include <windows.h>

extern "C" __attribute__((section(".mvdebug"), used)) const unsigned char debugLocator[32] = {'L', 'O', 'C'};

extern "C" __declspec(dllexport) __attribute__((noinline)) void WriteThroughPointer(volatile int* target)
{
    *target = 1;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, void*)
{
    return TRUE;
}
