// In a test program that holds the library itself, this gives the library the calls that Windows gives a DLL.
#include <morvane/diagnostics.h>

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved);

namespace {

void NTAPI OnLoaderEvent(void* module, DWORD reason, void* reserved)
{
    if (reason == DLL_THREAD_ATTACH || reason == DLL_THREAD_DETACH)
        DllMain(static_cast<HINSTANCE>(module), reason, reserved);
}

[[gnu::section(".CRT$XLB"), gnu::used]] const PIMAGE_TLS_CALLBACK loaderCallback = OnLoaderEvent;

} // namespace

// Called from main, when the library's static objects exist.
void AttachEmbeddedLibrary()
{
    DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
}

void NameEmbeddedLibraryLog(const char* name)
{
    WslDebug$SetLogFile(name);
}
