#include "foundation/platform/optional_functions.h"

#include <morvane/windows_version.h>

#include <gtest/gtest.h>

namespace {

template <class Function>
void* Address(Function* function)
{
    return reinterpret_cast<void*>(function);
}

struct Bound {
    const char* exported;
    void* (*address)(const TouchFunctions&);
};

// Each pointer function with the name under which USER32 exports it.
const Bound pointerFunctions[] = {
    {"GetPointerInfo", [](const TouchFunctions& found) { return Address(found.GetPointerInfo); }},
    {"GetPointerPenInfo", [](const TouchFunctions& found) { return Address(found.GetPointerPenInfo); }},
    {"GetPointerTouchInfo", [](const TouchFunctions& found) { return Address(found.GetPointerTouchInfo); }},
    {"GetPointerFrameInfo", [](const TouchFunctions& found) { return Address(found.GetPointerFrameInfo); }},
    {"GetPointerInfoHistory", [](const TouchFunctions& found) { return Address(found.GetPointerInfoHistory); }},
    {"GetPointerType", [](const TouchFunctions& found) { return Address(found.GetPointerType); }},
    {"IsMouseInPointerEnabled", [](const TouchFunctions& found) { return Address(found.IsMousePointerEnabled); }},
    {"EnableMouseInPointer", [](const TouchFunctions& found) { return Address(found.EnableMouseInPointer); }},
    {"RegisterPointerInputTarget",
     [](const TouchFunctions& found) { return Address(found.RegisterPointerInputTarget); }},
};

void* Exported(HMODULE module, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(module, name));
}

// Wine's USER32 lacks some of them, so a module that has them all stands in for Windows 8's.
TEST(OptionalFunctions, BindEveryPointerFunctionByItsExportedName)
{
    const HMODULE standIn = LoadLibraryA("pointer_stand_in.dll");
    ASSERT_TRUE(standIn);
    const TouchFunctions found = TouchFunctionsOf(WindowsVersion::Windows8, standIn);
    for (const Bound& function : pointerFunctions) {
        EXPECT_NE(function.address(found), nullptr) << function.exported;
        EXPECT_EQ(function.address(found), Exported(standIn, function.exported)) << function.exported;
    }
    for (const BOOL enabled : {TRUE, FALSE, TRUE}) {
        found.EnableMouseInPointer(enabled);
        EXPECT_EQ(found.IsMousePointerEnabled(), enabled);
    }
    FreeLibrary(standIn);
}

// What the library bound at start is what this system's USER32 has, and answers as it does.
TEST(OptionalFunctions, AnswerAsTheSystemDoes)
{
    const HMODULE user = GetModuleHandleA("USER32.DLL");
    const bool pointers = Wsl$GetWindowsVersion() >= WindowsVersion::Windows8;
    for (const Bound& function : pointerFunctions) {
        EXPECT_EQ(function.address(Touch()), pointers ? Exported(user, function.exported) : nullptr)
            << function.exported;
    }
    if (const auto system = reinterpret_cast<BOOL(WINAPI*)()>(Exported(user, "IsMouseInPointerEnabled"));
        system && pointers) {
        EXPECT_EQ(Touch().IsMousePointerEnabled(), system());
    }
}

} // namespace
