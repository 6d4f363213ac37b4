/*
 * Checks how window classes are registered, shared and dropped. A class object's init registers at
 * most once and tells by its result whether this call did it; the outer window of an open screen
 * has a class of its own that goes with it. The tests look from outside, through GetClassInfoA,
 * messages and windows made with plain CreateWindowA. The last two set threads against each other
 * on one class object, whose state decides who registers and who waits.
 */
#include "support/in_parallel.h"
#include "support/protected_call.h"
#include "support/test_thread.h"
#include "support/window/window_script.h"

#include <morvane/screen.h>
#include <morvane/window_utilities.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <utility>

namespace {

using namespace decl;

std::string ClassOf(HWND window)
{
    char name[64]{};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Written like a hexadecimal literal with a leading 0 and a final H: an instance at 0x6F400000
// gives 06F400000H. Class names carry it so that two modules in one process do not clash.
std::string InstanceLiteral()
{
    return (std::ostringstream{} << '0' << std::hex << std::uppercase << std::uintptr_t(classbase::Instance()) << 'H')
        .str();
}

// These objects are template arguments of ControlProcedure, so they need static storage and cannot
// be locals of a test.
ctlclassinfo editClass;
ctlclassinfo plainClass;

TEST(WindowClass, EachOpenWindowHasAClassOfItsOwn)
{
    const Opened first{Window("A")};
    // Kept outside the inner block, because the name is looked up again once its window has gone.
    std::string secondClass;
    WNDCLASSA found;
    {
        const Opened second{Window("B")};
        secondClass = ClassOf(second->hwnd);
        EXPECT_TRUE(secondClass.starts_with("MorWin" + InstanceLiteral() + "_"));
        EXPECT_NE(secondClass, ClassOf(first->hwnd));
        EXPECT_EQ(ClassOf(HwndOf(second)), "MorChildClient");
        // The client window answers this message with the address of its screen object.
        EXPECT_EQ(SendMessageA(HwndOf(second), QueryScreenMessage(), 0, 0), reinterpret_cast<LRESULT>(second.get()));
        EXPECT_NE(SendMessageA(second->hwnd, WM_GETICON, ICON_SMALL, 0), 0);
    }
    // Closing the second window took its class along, while the class of the first, still open,
    // remains.
    EXPECT_FALSE(GetClassInfoA(classbase::Instance(), secondClass.c_str(), &found));
    EXPECT_TRUE(GetClassInfoA(classbase::Instance(), ClassOf(first->hwnd).c_str(), &found));
}

TEST(WindowClass, AControlClassExtendsItsBaseOnce)
{
    EXPECT_TRUE(editClass.init("MorTestEdit", ControlProcedure<editClass>, "Edit", CS_VREDRAW));
    EXPECT_FALSE(editClass.init("MorTestEdit", ControlProcedure<editClass>, "Edit", CS_VREDRAW));
    WNDCLASSA base;
    WNDCLASSEXA own;
    ASSERT_TRUE(GetClassInfoA(nullptr, "Edit", &base) && editClass.GetInfo(own));
    // The base's style is inherited except for CS_GLOBALCLASS, so the new class stays private to
    // its module.
    EXPECT_EQ(own.style, (base.style & ~CS_GLOBALCLASS) | CS_VREDRAW);
    // The four bytes are added to the base's own, which the base's procedure goes on using.
    EXPECT_EQ(own.cbWndExtra, base.cbWndExtra + 4);
    EXPECT_EQ(own.hCursor, nullptr);

    const HWND edit =
        CreateWindowA(editClass.ClassName(), "abc", 0, 0, 0, 9, 9, nullptr, nullptr, own.hInstance, nullptr);
    EXPECT_EQ(ClassOf(edit), "MorTestEdit_" + InstanceLiteral());
    // Edit's own procedure still answers: the line holding character 0 of "abc" has 3 characters.
    EXPECT_EQ(SendMessageA(edit, EM_LINELENGTH, 0, 0), 3);
    SendMessageA(edit, QUERY_DESTROY, 0, 0);
    EXPECT_FALSE(IsWindow(edit));
}

// A class of the library's own, with no base, keeps the text and the scroll bars that its windows are made with.
TEST(WindowClass, AWindowOfAControlClassWithoutBaseKeepsItsTextAndBars)
{
    plainClass.init("MorTestPlain", ControlProcedure<plainClass>, nullptr, 0);
    const struct {
        const char* text;
        DWORD bars;
        const char* shown;
    } rows[] = {{"abc", 0, "abc"},         {"", 0, ""},
                {nullptr, 0, ""},          {"", WS_VSCROLL, ""},
                {nullptr, WS_HSCROLL, ""}, {"xy", WS_VSCROLL | WS_HSCROLL, "xy"}};
    for (const auto& [text, bars, shown] : rows) {
        const HWND window = CreateWindowA(plainClass.ClassName(), text, WS_POPUP | bars, 0, 0, 40, 40, nullptr, nullptr,
                                          classbase::Instance(), nullptr);
        ASSERT_NE(window, nullptr) << shown;
        const int length = static_cast<int>(std::strlen(shown));
        // Filled beforehand, so that the rows with empty text prove that an empty string was
        // really written.
        char read[16] = "unchanged";
        EXPECT_EQ(GetWindowTextA(window, read, sizeof read), length) << shown;
        EXPECT_STREQ(read, shown);
        EXPECT_EQ(GetWindowTextLengthA(window), length) << shown;
        // A new bar ranges from 0 to 100.
        for (const auto& [style, bar] : {std::pair{WS_HSCROLL, SB_HORZ}, {WS_VSCROLL, SB_VERT}}) {
            // Values that no new bar has, so a call that writes nothing is noticed.
            int low = -1;
            int high = -1;
            if (bars & style) {
                EXPECT_TRUE(GetScrollRange(window, bar, &low, &high)) << shown;
                EXPECT_EQ(std::pair(low, high), std::pair(0, 100)) << shown;
            }
        }
        SetWindowTextA(window, "later");
        EXPECT_EQ(GetWindowTextA(window, read, sizeof read), 5);
        DestroyWindow(window);
    }
}

TEST(WindowClass, TheBaseMayServeAsItIsButMustExist)
{
    classinfo plain, unknown;
    // With no procedure of its own nothing is registered: init answers false and the atom stays 0,
    // yet ownProcedure is filled in.
    EXPECT_FALSE(plain.init("MorPlain", nullptr, "Static", 0));
    EXPECT_NE(plain.ownProcedure, nullptr);
    EXPECT_EQ(plain.atom, 0);
    EXPECT_EQ(ReportedRuntimeError([&] { unknown.init("MorNone", DefWindowProcA, "No such class", 0); }).number, 502);
    // The same object as in the failed call: an error must leave it free to be registered later.
    EXPECT_TRUE(unknown.init("MorNone", DefWindowProcA, nullptr, 0));
}

TEST(WindowClass, OfThreadsThatRegisterAtOnceOneDoesIt)
{
    static ctlclassinfo raced;
    std::atomic<int> registrations = 0;
    std::atomic<int> ready = 0;
    InParallel([&](int) {
        // Holds the threads back until all have arrived, so that their calls of init fall
        // together. The loop ends only if kParallelThreads of them run at once.
        ++ready;
        while (ready < kParallelThreads)
            std::this_thread::yield();
        // Adds 1 for the call that registered and 0 for one that found it done.
        registrations += raced.init("MorTestRace", ControlProcedure<raced>, "Static", 0);
    });
    EXPECT_EQ(registrations, 1);
    EXPECT_NE(raced.atom, 0);
    WNDCLASSEXA own;
    EXPECT_TRUE(raced.GetInfo(own));
}

// A claim made while another thread registers the class waits until that registration ends: it takes over a class
// whose registration failed, and leaves one that was registered.
TEST(WindowClass, AClaimWaitsForTheRegistrationUnderWay)
{
    // Derived from classbase to reach its state and Settle: it plays the registering thread,
    // stopped halfway until End is called.
    struct BeingRegistered : classbase {
        BeingRegistered() { state = State::Registering; }
        void End(bool registered) { Settle(registered ? State::Registered : State::None); }
    };
    for (const bool registered : {false, true}) {
        SCOPED_TRACE(registered ? "registered" : "failed");
        BeingRegistered registering;
        // Neither answer of Claim, so an unfinished claim cannot pass for one.
        std::atomic<int> claimed = -1;
        const TestThread claimer{[&] { claimed = registering.Claim(); }};
        EXPECT_FALSE(claimer.EndsWithin(50)) << "the claim did not wait";
        registering.End(registered);
        EXPECT_TRUE(claimer.EndsWithin(hangBound));
        // After a failure the waiting thread gets the class to register, 1; after a success there
        // is nothing left to claim, 0.
        EXPECT_EQ(claimed, registered ? 0 : 1);
    }
}

} // namespace
