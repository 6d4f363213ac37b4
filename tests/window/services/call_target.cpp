// Procedures for CALL. Each leaves its name where the calling test can read it.
#include <windows.h>

extern "C" void Touch()
{
    SetEnvironmentVariableA("CALL_TARGET", "Touch");
}

extern "C" void Third()
{
    SetEnvironmentVariableA("CALL_TARGET", "Third");
}
