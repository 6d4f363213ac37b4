#include "support/test_thread.h"
#include "support/values.h"

#include <morvane/program_services.h>

#include <gtest/gtest.h>

TEST(Clipboard, HoldsATextUntilABlankOneEmptiesIt)
{
    for (const auto& [given, held] : {std::pair{"Ann  ", "Ann"}, {" ", ""}}) {
        Push(given);
        Mor$SETCLIPBOARD();
        EXPECT_EQ(IsClipboardFormatAvailable(CF_TEXT), *held != 0);
        Mor$CLIPBOARD(0);
        EXPECT_EQ(Pop(), held);
    }
}

TEST(Yield, RunsTheIdleProcedure)
{
    static bool ran = false;
    const Procedure idle = [] { ran = true; };
    Mor$IDLE(idle, 1);
    EXPECT_TRUE(Eventually([] {
        Mor$YIELD();
        return ran;
    }));
    EXPECT_EQ(Mor$IDLE(nullptr, 0), idle);
}
