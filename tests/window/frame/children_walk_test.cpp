// The walk of a window's children while a thread of the program's opens and destroys children of it as fast as the
// walk goes: it ends, and lists the children that stay throughout.
#include "support/caught_diagnostics.h"
#include "support/import_diversion.h"
#include "support/window/other_thread_window.h"
#include "window/frame/application_frame.h"
#include "window/support/child_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace {

// Asked of the opener's window: open a child of the window in wParam and answer it, or destroy the child in wParam.
constexpr UINT openChild = WM_APP + 1;
constexpr UINT destroyChild = WM_APP + 2;

LRESULT CALLBACK Opener(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == openChild)
        return reinterpret_cast<LRESULT>(CreateWindowExA(WS_EX_NOPARENTNOTIFY, "STATIC", "", WS_CHILD, 0, 0, 10, 10,
                                                         reinterpret_cast<HWND>(wParam), nullptr, nullptr, nullptr));
    if (id == destroyChild)
        return DestroyWindow(reinterpret_cast<HWND>(wParam));
    return DefWindowProcA(window, id, wParam, lParam);
}

enum class Staged { Openings, OneDestroyed, OpeningsAndDestroyings };

// What the walk meets: the walking thread, the parent walked, the opener's window, how the children change and how
// often they did; past `stagedBound` changes the children change no more, and a walk that ends only then has not
// ended of itself.
std::atomic<DWORD> walker = 0;
std::atomic<HWND> walked = nullptr;
std::atomic<HWND> opener = nullptr;
std::atomic<Staged> staged = Staged::Openings;
std::atomic<int> changes = 0;
constexpr int stagedBound = 600;

// Each time a step of the walk finds the last child, the opener opens a child after it before the walk hears that
// there was none; or each step from a child has the opener destroy that child and open another at the end first.
HWND WINAPI StagedStep(HWND window, UINT step)
{
    static const auto system = reinterpret_cast<decltype(&GetWindow)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetWindow")));
    if (step != GW_HWNDNEXT || GetCurrentThreadId() != walker || changes >= stagedBound || GetParent(window) != walked)
        return system(window, step);
    const auto parent = reinterpret_cast<WPARAM>(walked.load());
    if (staged == Staged::OneDestroyed) {
        // The middle child of three goes as the walk steps from it, once.
        if (changes > 0 || system(window, GW_HWNDPREV) == nullptr || system(window, step) == nullptr)
            return system(window, step);
        ++changes;
        SendMessageA(opener, destroyChild, reinterpret_cast<WPARAM>(window), 0);
        return system(window, step);
    }
    if (staged == Staged::Openings) {
        const HWND answer = system(window, step);
        if (!answer) {
            ++changes;
            SendMessageA(opener, openChild, parent, 0);
        }
        return answer;
    }
    ++changes;
    SendMessageA(opener, destroyChild, reinterpret_cast<WPARAM>(window), 0);
    SendMessageA(opener, openChild, parent, 0);
    return system(window, step);
}

// Children opened during the walk at the end of the list are not waited for: the walk ends after the first, however
// many follow, and lists the three children there were as it began, in their order. A child that goes as the walk
// steps from it has the walk go on after the one before it, and is left out. Where every step from a child has
// that child destroyed and another opened, the walk takes up again after each that goes, and after as many as it
// allows ends of itself, saying so in the diagnostic log and answering no list: the few it found by then leave out the
// children opened in the place of those that went. The client's list, which the frame's close takes for all the
// children it waits for, is none then as well.
TEST(ChildWalk, EndsWhileAnotherThreadOpensAndDestroysChildrenAsFastAsItWalks)
{
    const OtherThreadWindow opening{"ChildWalkOpener", Opener, {0, 0, 1, 1}};
    ASSERT_TRUE(opening.Handle());
    opener = opening.Handle();
    const struct {
        Staged staged;
        const char* what;
    } rows[] = {
        {Staged::Openings, "a child opened each time the walk comes to the end"},
        {Staged::OneDestroyed, "the middle child destroyed as the walk steps from it"},
        {Staged::OpeningsAndDestroyings, "each child stepped from destroyed and another opened"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const HWND parent =
            CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(parent);
        std::vector<HWND> first;
        for (int at = 0; at < 3; ++at)
            first.push_back(
                reinterpret_cast<HWND>(SendMessageA(opener, openChild, reinterpret_cast<WPARAM>(parent), 0)));
        ASSERT_TRUE(std::ranges::none_of(first, [](HWND child) { return child == nullptr; }));
        ASSERT_EQ(GetWindow(parent, GW_CHILD), first[0]);

        CaughtDiagnostics log{"child_walk.log"};
        changes = 0;
        staged = row.staged;
        walked = parent;
        walker = GetCurrentThreadId();
        std::optional<std::vector<HWND>> children;
        std::optional<std::vector<HWND>> clientsList;
        int made = 0;
        {
            const LibraryImportDiversion stepping{"user32.dll", "GetWindow", reinterpret_cast<void*>(&StagedStep)};
            ASSERT_TRUE(stepping.Diverted());
            children = ChildrenInOrder(parent);
            made = changes;
            if (row.staged == Staged::OpeningsAndDestroyings) {
                changes = 0;
                clientsList = ClientChildren(parent, DestroyTurn::Wait::Yes);
            }
        }
        walker = 0;
        const std::string reported = log.Text();
        EXPECT_LT(made, stagedBound) << "the walk went on as long as the children changed";
        if (row.staged == Staged::Openings) {
            EXPECT_EQ(made, 1);
            EXPECT_EQ(children, std::optional{first}) << "the walk lists other children than there were as it began";
            EXPECT_EQ(reported.find("Error"), std::string::npos) << reported;
        } else if (row.staged == Staged::OneDestroyed) {
            EXPECT_EQ(made, 1);
            EXPECT_EQ(children, (std::optional<std::vector<HWND>>{{first[0], first[2]}}))
                << "the walk lists other children than those that stayed";
            EXPECT_EQ(reported.find("Error"), std::string::npos) << reported;
        } else {
            EXPECT_GT(made, 3);
            EXPECT_FALSE(children) << "a walk cut short answers " << children->size() << " children as all of them";
            EXPECT_FALSE(clientsList) << "a walk of the client cut short answers " << clientsList->size()
                                      << " children as all of them";
            EXPECT_NE(reported.find("went as fast as they were walked"), std::string::npos) << reported;
        }
        // The children go with their parent, on the opener's thread.
        for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(parent, GW_CHILD))
            SendMessageA(opener, destroyChild, reinterpret_cast<WPARAM>(child), 0);
        DestroyWindow(parent);
    }
}

} // namespace
