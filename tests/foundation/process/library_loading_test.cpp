// This program imports nothing from the library: each test loads it.
#include "foundation/process/shared_block.h"
#include "support/test_thread.h"

#include <morvane/errors.h>
#include <morvane/value_stack.h>

#include <gtest/gtest.h>

#include <cstdio>

#define CALL(library, name) reinterpret_cast<decltype(&name)>(reinterpret_cast<void*>(GetProcAddress(library, #name)))

namespace {

// Finds the block the way another copy of the library would.
const SharedBlock* PublishedBlock()
{
    char name[16];
    char text[8];
    std::snprintf(name, sizeof name, "%015lX", GetCurrentProcessId());
    if (GetEnvironmentVariableA(name, text, sizeof text) != 7)
        return nullptr;
    std::uintptr_t address = 0;
    for (const char digit : std::string_view{text})
        address = address * 64 + (digit - ' ');
    return reinterpret_cast<const SharedBlock*>(address);
}

HMODULE LoadSecondCopy(HMODULE first)
{
    char original[MAX_PATH];
    char directory[MAX_PATH];
    GetModuleFileNameA(first, original, MAX_PATH);
    GetTempPathA(MAX_PATH, directory);
    const std::string copy = std::string{directory} + "MorRUN-copy.dll";
    CopyFileA(original, copy.c_str(), FALSE);
    return LoadLibraryA(copy.c_str());
}

TEST(LibraryLoading, BareLoadGivesAWorkingRunTimeEachTime)
{
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(PublishedBlock(), nullptr);
        const HMODULE library = LoadLibraryA("MorRUN.dll");
        ASSERT_TRUE(library);
        EXPECT_EQ(std::string_view(PublishedBlock()->identification, 4), "AvMV");
        EXPECT_EQ(CALL(library, Mor$THREAD)(), 1);
        EXPECT_EQ(CALL(library, Mor$ERRORCODE)(), 0);
        CALL(library, Mor$seterror)(35);
        EXPECT_EQ(CALL(library, Mor$ERRORCODE)(), 35);

        char text[5] = "";
        CALL(library, Mor$PushCString)("abc");
        CALL(library, Mor$PopString)(text, 4);
        EXPECT_STREQ(text, "abc ");

        for (const char* alias : {"_AttachThreadToMorvane", "_exit", "_atexit", "_malloc", "_free", "_errno", "_rand"})
            EXPECT_TRUE(GetProcAddress(library, alias)) << alias;

        // The second time, a thread that never used the library frees it.
        if (round == 0)
            FreeLibrary(library);
        else
            TestThread{[=] { FreeLibrary(library); }};
    }
    EXPECT_EQ(PublishedBlock(), nullptr);
}

TEST(LibraryLoading, TwoCopiesShareTheirThreadsAndEitherMayGoFirst)
{
    const HMODULE first = LoadLibraryA("MorRUN.dll");
    const HMODULE second = LoadSecondCopy(first);
    ASSERT_TRUE(second && second != first);
    EXPECT_EQ(PublishedBlock()->attachCount, 2);
    EXPECT_EQ(CALL(first, CurrentThreadRecord)(), CALL(second, CurrentThreadRecord)());

    CALL(first, Mor$seterror)(40);
    TestThread{[&] {
        CALL(second, AttachThreadToMorvane)(1);
        EXPECT_EQ(CALL(first, Mor$THREAD)(), 2);
        CALL(first, Mor$seterror)(33);
        EXPECT_EQ(CALL(second, Mor$ERRORCODE)(), 33);
    }};
    EXPECT_EQ(CALL(second, Mor$ERRORCODE)(), 40);
    EXPECT_EQ(PublishedBlock()->threadCount, 1);

    FreeLibrary(first);
    EXPECT_EQ(PublishedBlock()->attachCount, 1);
    CALL(second, Mor$seterror)(2);
    EXPECT_EQ(CALL(second, Mor$ERRORCODE)(), 2);
    FreeLibrary(second);
    EXPECT_EQ(PublishedBlock(), nullptr);
}

} // namespace
