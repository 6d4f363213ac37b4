// The library reads the file version of "COMCTL32.DLL" to learn whether visual styles are there. On Windows, a program
// with the manifest finds version 6; Wine's copies all carry an older number. Before any test of the program runs,
// the library's look-up of the version functions is diverted to ones that answer 6.0 for that file, as Windows' copy
// does.
#include "support/import_diversion.h"

#include "foundation/system/theme_state.h"

#include <gtest/gtest.h>

namespace {

decltype(&GetFileVersionInfoSizeA) realGetSize;
decltype(&GetFileVersionInfoA) realGetInfo;

DWORD WINAPI GetLoadedSize(LPCSTR file, LPDWORD handle)
{
    return realGetSize(file, handle);
}

BOOL WINAPI GetLoadedInfo(LPCSTR file, DWORD handle, DWORD length, LPVOID data)
{
    constexpr DWORD Version6 = 0x60000;
    if (!realGetInfo(file, handle, length, data))
        return FALSE;
    const auto query = reinterpret_cast<decltype(&VerQueryValueA)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("VERSION.DLL"), "VerQueryValueA")));
    void* root = nullptr;
    UINT size = 0;
    if (lstrcmpiA(file, "COMCTL32.DLL") == 0 && query(data, "\\", &root, &size) && size >= sizeof(VS_FIXEDFILEINFO))
        static_cast<VS_FIXEDFILEINFO*>(root)->dwFileVersionMS = Version6;
    return TRUE;
}

FARPROC WINAPI FindVersionFunction(HMODULE module, LPCSTR name)
{
    const FARPROC found = GetProcAddress(module, name);
    if (!found || module != GetModuleHandleA("VERSION.DLL") || !HIWORD(reinterpret_cast<UINT_PTR>(name)))
        return found;
    if (lstrcmpA(name, "GetFileVersionInfoSizeA") == 0) {
        realGetSize = reinterpret_cast<decltype(realGetSize)>(reinterpret_cast<void*>(found));
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(GetLoadedSize));
    }
    if (lstrcmpA(name, "GetFileVersionInfoA") == 0) {
        realGetInfo = reinterpret_cast<decltype(realGetInfo)>(reinterpret_cast<void*>(found));
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(GetLoadedInfo));
    }
    return found;
}

class LoadedCommonControls : public testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(DivertImport(GetModuleHandleA("MorRUN.dll"), "kernel32.dll", "GetProcAddress",
                                 reinterpret_cast<void*>(FindVersionFunction)));
        ResetThemeState();
        EXPECT_TRUE(UsesVisualStyles());
    }
};
const auto* const loadedControls = testing::AddGlobalTestEnvironment(new LoadedCommonControls);

} // namespace
