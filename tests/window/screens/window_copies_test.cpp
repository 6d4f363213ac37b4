// This program imports nothing from the library: it loads two copies of it, each of which opens a window.
#include "support/description/description.h"

#include <morvane/open_close.h>
#include <morvane/window_utilities.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <string_view>

#define CALL(library, name) reinterpret_cast<decltype(&name)>(reinterpret_cast<void*>(GetProcAddress(library, #name)))

namespace {

using namespace decl;

// The library's file copied under a name of this process's own and loaded: a second copy, started as the first is.
class SecondCopy {
public:
    explicit SecondCopy(HMODULE first)
    {
        char original[MAX_PATH];
        char directory[MAX_PATH];
        GetModuleFileNameA(first, original, MAX_PATH);
        GetTempPathA(MAX_PATH, directory);
        path = std::string{directory} + "MorRUN-" + std::to_string(GetCurrentProcessId()) + ".dll";
        if (CopyFileA(original, path.c_str(), FALSE))
            library = LoadLibraryA(path.c_str());
    }
    SecondCopy(const SecondCopy&) = delete;
    ~SecondCopy()
    {
        if (library)
            FreeLibrary(library);
        DeleteFileA(path.c_str());
    }

    HMODULE Module() const { return library; }

private:
    std::string path;
    HMODULE library = nullptr;
};

struct ClassSearch {
    std::string_view start;
    HWND found = nullptr;
};

BOOL CALLBACK NoteIfOfClass(HWND child, LPARAM context)
{
    auto& search = *reinterpret_cast<ClassSearch*>(context);
    char name[64] = {};
    GetClassNameA(child, name, sizeof name);
    if (!std::string_view{name}.starts_with(search.start))
        return TRUE;
    search.found = child;
    return FALSE;
}

// The first child window, at any depth, whose class's name starts with the text.
HWND ChildOfClass(HWND parent, std::string_view start)
{
    ClassSearch search{start};
    EnumChildWindows(parent, NoteIfOfClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The caption of the window that the copy opens.
std::string CaptionOf(HMODULE library)
{
    return "Copy " + std::to_string(reinterpret_cast<unsigned long>(library));
}

// A window with a string control, opened by one copy of the library for as long as this lives.
class CopysWindow {
public:
    explicit CopysWindow(HMODULE library) : library{library}
    {
        window = description.Declare(CALL(library, Mor$pwopen));
        CALL(library, Mor$OPENwindow)(window);
    }
    CopysWindow(const CopysWindow&) = delete;
    ~CopysWindow() { CALL(library, Mor$freewindow)(window); }

    const HMODULE library;

private:
    const Description description{Window(CaptionOf(library), At(0, 0, 200, 100), String("Text", At(10, 10, 60, 12)))};
    reportscreen* window = nullptr;
};

// Another copy of the library in the process names its classes as this one does, after its own instance, and keeps
// its screens where this one does: its window leads to no object of this copy's, and neither does a window of a
// control class of either copy, which keeps its control there.
TEST(WindowCopies, AWindowOfAnotherCopyOrOfAControlLeadsToNoScreen)
{
    const HMODULE first = LoadLibraryA("MorRUN.dll");
    ASSERT_TRUE(first);
    {
        const SecondCopy second{first};
        ASSERT_TRUE(second.Module() && second.Module() != first);
        const CopysWindow windows[] = {CopysWindow{first}, CopysWindow{second.Module()}};
        for (const CopysWindow& owner : windows) {
            const HWND hwnd = FindWindowA(nullptr, CaptionOf(owner.library).c_str());
            ASSERT_TRUE(hwnd);
            // A class of the library's with no base class: the control's window keeps its control at the start of
            // its extra bytes.
            const HWND control = ChildOfClass(hwnd, "MorString_");
            ASSERT_TRUE(control) << "no string control in the window";
            for (const CopysWindow& reader : windows) {
                SCOPED_TRACE(&owner == &reader ? "this copy's window" : "the other copy's window");
                const auto ownClassObject = CALL(reader.library, OwnClassObject);
                EXPECT_EQ(ownClassObject(hwnd) != nullptr, &owner == &reader);
                EXPECT_EQ(ownClassObject(control), nullptr) << "a control was read as a screen";
            }
        }
    }
    FreeLibrary(first);
}

} // namespace
