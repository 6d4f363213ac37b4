// This program imports nothing from the library: the test loads it, and sees what is left when it has gone.
#include <morvane/properties.h>
#include <morvane/property_access.h>
#include <morvane/value_stack.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#define CALL(library, name) reinterpret_cast<decltype(&name)>(reinterpret_cast<void*>(GetProcAddress(library, #name)))

namespace {

struct ClassSearch {
    std::string prefix;
    std::vector<std::string> found;
};

BOOL CALLBACK NoteClass(HWND window, LPARAM parameter)
{
    auto& search = *reinterpret_cast<ClassSearch*>(parameter);
    char name[256] = "";
    if (GetClassNameA(window, name, sizeof name) && std::string_view{name}.starts_with(search.prefix))
        search.found.emplace_back(name);
    return TRUE;
}

// The class names of this thread's windows that start with the prefix.
std::vector<std::string> ThreadWindowClasses(const std::string& prefix)
{
    ClassSearch search{prefix, {}};
    EnumThreadWindows(GetCurrentThreadId(), NoteClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST(MenuOwner, GoesWithTheLibrary)
{
    const HMODULE library = LoadLibraryA("MorRUN.dll");
    ASSERT_TRUE(library);
    CALL(library, Mor$PushLong)(Prop::MenuStyle);
    CALL(library, Mor$GetPropS)(0, 0, SystemTarget);
    char owner[12] = "";
    CALL(library, Mor$PopString)(owner, sizeof owner - 1);
    EXPECT_NE(std::stol(owner), 0);

    const std::vector<std::string> windows = ThreadWindowClasses("MorMenuOwner");
    ASSERT_EQ(windows.size(), 1u);
    FreeLibrary(library);
    EXPECT_EQ(ThreadWindowClasses("MorMenuOwner"), std::vector<std::string>{});
    WNDCLASSEXA description{};
    description.cbSize = sizeof description;
    EXPECT_FALSE(GetClassInfoExA(library, windows.front().c_str(), &description));
}

} // namespace
