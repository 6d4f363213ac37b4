// The process's font records, shared by every thread that asks for a font.
#include "foundation/errors/unwinding.h"
#include "images/fonts/font_cache.h"
#include "support/child_process.h"
#include "support/compiled_module.h"
#include "support/held_layout.h"
#include "support/language_threads.h"
#include "support/test_thread.h"

#include <morvane/close_down.h>
#include <morvane/modules.h>
#include <morvane/standard_library.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

FontDescription Tahoma(int height)
{
    FontDescription description;
    description.SetFace("Tahoma");
    description.height = height;
    return description;
}

// The last use of a record frees the layout it keeps, which waits for the text layout lock while another thread lays
// out text. Other threads make and share fonts meanwhile: the cache is not held while a record goes.
TEST(FontCache, MakesFontsWhileARecordThatGoesWaitsForTheLayoutLock)
{
    ASSERT_NE(Measure(), nullptr);
    auto going = std::make_unique<SharedFont>(Tahoma(-37));
    const LOGFONTA logFont = LogFontOf((*going)->description);
    (*going)->AdoptHandle(CreateFontIndirectA(&logFont));
    ASSERT_NE((*going)->handle.load(), nullptr);

    HeldLayout held;
    ASSERT_TRUE(held.Holds());
    std::atomic<THREAD*> freeingRecord = nullptr;
    TestThread freeing{[&] {
        freeingRecord = OwnRecord();
        going.reset();
    }};
    const Finally letGo{[&] { held.LetGo(); }};
    ASSERT_TRUE(Eventually([&] { return AtTheLock(freeingRecord); }));

    std::atomic<bool> shared = false;
    TestThread making{[&] {
        const SharedFont made{Tahoma(-39)};
        const SharedFont copy{made};
        shared = copy == made && copy->uses == 2;
    }};
    EXPECT_TRUE(making.EndsWithin(hangBound)) << "making a font waited for a record that goes";
    EXPECT_TRUE(shared);

    held.LetGo();
    EXPECT_TRUE(freeing.EndsWithin(hangBound));
    EXPECT_TRUE(held.Ends());
}

// An exit jump runs the program's exit procedures while its other threads run on: both make and drop fonts, which
// changes the cache's map, and each does so under the cache's lock, so neither finds the other's change half made.
TEST(FontCache, IsSharedWithTheOtherThreadsWhileAnExitJumpsProceduresRun)
{
    static std::atomic<bool> stop = false;
    static std::atomic<bool> running = false;
    static TestThread* other = nullptr;
    const auto exitJump = [] {
        EndIfHung();
        other = new TestThread{[] {
            for (int round = 0; !stop; ++round) {
                const SharedFont made{Tahoma(-1 - round % 64)};
                running = true;
            }
        }};
        while (!running)
            Sleep(0);
        StdAtExit([] {
            for (int round = 0; round < 100000; ++round)
                const SharedFont made{Tahoma(-100 - round % 64)};
            stop = true;
            delete other;
            Trace("shared ");
        });
        RTLExitJump(6);
    };
    EXPECT_CHILD(exitJump(), 6, "shared ");
}

// An exit jump made on another thread stops the main thread wherever it is, and the main thread then runs the exit
// procedures, which use fonts. Stopped while it changed the cache under the cache's lock, it would find the lock still
// held, by itself, and wait for it for ever: the stop waits until the change is over.
void UseFontsUntilStopped()
{
    // Kept, so that the loop finds each font in the cache and spends its time changing counts under the cache's lock,
    // not making and freeing fonts (the stop's hold of the heaps is shown by the close-down's own tests).
    std::vector<SharedFont> kept;
    for (int size = 0; size < 64; ++size)
        kept.emplace_back(Tahoma(-1 - size));
    RepeatUntilAnExitJumpStopsIt(6, [](int round) {
        const SharedFont made{Tahoma(-1 - round % 64)};
        const SharedFont copy{made};
    });
}

TEST(FontCache, IsLeftFreeByAnExitJumpThatStopsTheMainThreadFromAnother)
{
    const auto program = [] {
        EndIfHung();
        (new CompiledModule{{}})->RegisterAsProgram();
        StdAtExit([] {
            for (int round = 0; round < 1000; ++round)
                const SharedFont made{Tahoma(-100 - round % 64)};
            Trace("exited ");
        });
        ExitProcess(__sysstart(UseFontsUntilStopped));
    };
    EXPECT_CHILD(program(), 6, "exited ");
}

} // namespace
