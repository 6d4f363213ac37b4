/*
 * Checks interned AStrings, the values tied to them, and BSTR handling. Interning gives equal
 * texts one pointer, so the AString tests compare pointers where others would compare characters.
 * The table of strings, the tied values and the hook belong to the whole process, so some expected
 * numbers hold only if nothing earlier in the run has used them. Two tests run the same work on a
 * second thread to exercise the shared tables.
 */
#include "foundation/system/system_settings.h"
#include "support/test_thread.h"

#include <morvane/astring.h>
#include <morvane/bstring.h>

#include <gtest/gtest.h>

#include <oleauto.h>

TEST(AString, EqualTextsAreOnePointer)
{
    AString padded;
    // The length 6 leaves out the "x", and the blanks before it are cut, so only "ABC" is
    // interned.
    Mor$MakeAString(&padded, "ABC   x", 6);
    EXPECT_EQ(padded, Mor$CString2AString("ABC"));
    EXPECT_STREQ(padded, "ABC");
    // A 16-bit length lies directly in front of the characters, which is why the 70000 characters
    // below are cut to 65535.
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(padded)[-1], 3);
    EXPECT_EQ(Mor$CString2AString("   "), nullptr);
    EXPECT_EQ(Mor$AStringLen(Mor$CString2AString(std::string(70000, 'x').c_str())), 65535u);

    const AString lower = Mor$CString2AString("abc");
    EXPECT_NE(lower, padded);
    EXPECT_EQ(Mor$AStringUPPER(lower), padded);
    EXPECT_EQ(Mor$AStringUPPER(padded), padded);
    EXPECT_EQ(Mor$AStringUPPER(nullptr), nullptr);
}

TEST(AString, ThreadsAgreeWhileTheTableGrows)
{
    std::vector<AString> seen[2];
    const auto internAll = [](std::vector<AString>& strings) {
        for (int number = 0; number < 3000; ++number)
            strings.push_back(Mor$CString2AString(std::to_string(number).c_str()));
    };
    {
        // Each thread fills its own vector, so the table is all they share. The block ends before
        // the comparison because destroying the TestThread has to wait for its work.
        const TestThread other{[&] { internAll(seen[0]); }};
        internAll(seen[1]);
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_STREQ(seen[0][639], "639");
}

TEST(AString, TheProgramsHookHearsOfEachNewText)
{
    static int calls;
    systemSettings.SetHook(Hook::InitAString, reinterpret_cast<void*>(+[] { ++calls; }));
    for (const char* text : {"new", "new ", "", "newer"})
        Mor$CString2AString(text);
    systemSettings.SetHook(Hook::InitAString, nullptr);
    // "new " is "new" once clipped and the empty text makes no entry, which leaves "new" and
    // "newer".
    EXPECT_EQ(calls, 2);
}

TEST(AString, CarriesTiedValues)
{
    const AString first = Mor$CString2AString("first");
    const AString second = Mor$CString2AString("second");
    // Key 0 asks for a fresh key, counted downwards from -101 across all strings, so the second
    // string gets -102.
    EXPECT_EQ(Mor$TIE(first, 0, 5), -101);
    EXPECT_EQ(Mor$TIE(second, 0, 6), -102);
    // Tying key 7 again replaces its value, and the null AString can carry values as well.
    for (const AString string : {first, second, AString{}}) {
        Mor$TIE(string, 7, 1);
        Mor$TIE(string, 7, 2);
        Mor$TIE(string, 3, 9);
    }

    Mor$UNTIE(first, false, 7);
    EXPECT_EQ(Mor$TIED(first, 7), 0);
    EXPECT_EQ(Mor$TIED(second, 7), 2);

    // With true the key goes from the other strings too, but the null AString keeps its 9.
    Mor$UNTIE(first, true, 3);
    EXPECT_EQ(Mor$TIED(second, 3), 0);
    EXPECT_EQ(Mor$TIED(nullptr, 3), 9);

    // -1 was never tied as a key, yet it removes the generated -102 from this string; the other
    // string's -101 stays.
    Mor$UNTIE(second, false, -1);
    EXPECT_EQ(Mor$TIED(second, -102), 0);
    EXPECT_EQ(Mor$TIED(first, -101), 5);
}

TEST(BString, ComparesByCodeUnits)
{
    // Units compare as unsigned numbers without regard to language, so \xFFFF is above "z" and "a"
    // above "B". SysAllocString returns null for null, so that row compares a null BSTR with an
    // empty one.
    const std::tuple<const wchar_t*, const wchar_t*, int> cases[] = {
        {L"AB", L"ABC", -1}, {L"B", L"AB", 1}, {nullptr, L"", 0}, {L"\xFFFF", L"z", 1}, {L"a", L"B", 1}};
    for (const auto& [leftText, rightText, order] : cases) {
        const BSTR left = SysAllocString(leftText), right = SysAllocString(rightText);
        EXPECT_EQ(BStringCompare(left, right), order);
        SysFreeString(left);
        SysFreeString(right);
    }
}

TEST(BString, ConvertsAndJoins)
{
    HeapText text;
    Mor$loadstr(&text, "a\0\x80", 3);
    // The conversion consumes the heap text and leaves its pointer null. The zero in the middle
    // must survive, and \x80 becomes \x20AC as in code page 1252.
    const BSTR string = AnsiToBString(&text, false);
    EXPECT_EQ(text.text, nullptr);
    EXPECT_EQ(std::wstring(string, SysStringLen(string)), std::wstring(L"a\0\x20AC", 3));

    EXPECT_EQ(BStringConcat(nullptr, nullptr), nullptr);
    BStringToAnsi(&text, BStringConcat(string, string), false);
    // The literal is split because "\x80a" would be read as one longer hexadecimal escape.
    EXPECT_EQ(std::string(text.text, text.length), std::string("a\0\x80"
                                                               "a\0\x80",
                                                               6));
    Mor$freestr(&text);
    SysFreeString(string);
}

TEST(BString, ATemporaryOutlivesTheVariableOnEveryThread)
{
    const auto work = [] {
        for (int round = 0; round < 2000; ++round) {
            const BSTR temporary = SysAllocString(L"temporary");
            BSTR variable = temporary;
            BStringTmpAdd(temporary);
            // Both names refer to one BSTR. As it is registered as a temporary, clearing the
            // variable must not free it; the new string of equal length would probably take over a
            // freed block and change what temporary reads.
            Mor$ClearBString(&variable, 1);
            const BSTR reused = SysAllocString(L"elsewhere");
            ASSERT_STREQ(temporary, L"temporary");
            ASSERT_STREQ(variable, L"\xFFFF");
            Mor$ClearBString(&variable, 0);
            Mor$FreeBStringTmp(temporary);
            Mor$FreeBStringTmp(reused);
        }
    };
    const TestThread other{work};
    work();
}
