#include "support/protected_call.h"
#include "support/test_thread.h"
#include "support/values.h"

#include <morvane/bstring.h>
#include <morvane/errors.h>
#include <morvane/strings.h>
#include <morvane/threads.h>
#include <morvane/variant.h>

#include <gtest/gtest.h>

#include <oleauto.h>

#include <functional>
#include <string>

using namespace std::string_literals;
using Ownership = StrStackEntry::Ownership;

namespace {

// Resumes every long exception of the body, and answers their codes.
std::vector<int> Resumed(const std::function<void()>& body)
{
    static std::vector<int> codes;
    struct Resumer : CPPEH {
        explicit Resumer(const std::function<void()>& body) : CPPEH{catchLong}, body{body} {}
        void MOR_CDECL Body() override { body(); }
        int MOR_CDECL Filter(EXCEPTION_POINTERS* pointers) override
        {
            codes.push_back(pointers->ExceptionRecord->ExceptionInformation[0]);
            return EXCEPTION_CONTINUE_EXECUTION;
        }
        const std::function<void()>& body;
    } resumer{body};
    _ProtectedRun(&resumer);
    return std::exchange(codes, {});
}

} // namespace

TEST(ValueStack, The33rdPushRaisesAndLeavesTheEntriesIntact)
{
    for (int number = 1; number <= 32; ++number)
        Push(std::string(number, 'x'));
    EXPECT_EQ(RaisedLong([] { Mor$PushCString("one too many"); }), 0x100000);
    for (int number = 32; number >= 1; --number)
        EXPECT_EQ(Pop(), std::string(number, 'x'));
    EXPECT_EQ(RaisedLong(Mor$STACKpop), 0x200000);
    EXPECT_EQ(RaisedLong([] { Mor$StackHeap(); }), 0x400000);
}

TEST(ValueStack, AResumedFailureDoesNothing)
{
    char field[] = "kept";
    EXPECT_EQ(Resumed([&] { Mor$PopString(field, 4); }), std::vector{0x200000});
    EXPECT_STREQ(field, "kept");
    EXPECT_EQ(Resumed([] { EXPECT_EQ(Mor$StackVAL(), 32u); }), std::vector{0x200000});

    Push("alone");
    EXPECT_EQ(Resumed(Mor$StackConcat), std::vector{0x400000});
    Push("alone");
    EXPECT_EQ(Resumed([] { EXPECT_EQ(Mor$StackCompare(), 0); }), std::vector{0x200000});
}

TEST(ValueStack, ShortTextsStayInTheEntry)
{
    for (const auto& [length, ownership] : {std::pair{24u, Ownership::Inline}, {25u, Ownership::Owned}}) {
        Mor$PushCString(std::string(length, 'a').c_str());
        const StrStackEntry* entry = Mor$StackHeap();
        EXPECT_EQ(entry->ownership, ownership);
        EXPECT_EQ(entry->capacity, length);
        EXPECT_EQ(Mor$StackLen(), length);
    }
}

// An owned text is a heap block, so a join that stays inline has allocated nothing.
TEST(ValueStack, JoinsOfUpTo24BytesStayInTheEntry)
{
    struct Case {
        std::function<void()> pushBoth;
        std::string joined;
        Ownership ownership;
    };
    const Case cases[] = {
        {[] { Push("Lovelace", ", Ada King"); }, "Lovelace, Ada King", Ownership::Inline},
        {[] { Push(std::string(12, 'a'), std::string(12, 'b')); }, std::string(12, 'a') + std::string(12, 'b'),
         Ownership::Inline},
        {[] {
             Mor$PushLong(-7);
             Push("abc");
         },
         "-7abc", Ownership::Inline},
        {[] { Push(std::string(12, 'a'), std::string(13, 'b')); }, std::string(12, 'a') + std::string(13, 'b'),
         Ownership::Owned},
    };
    for (const Case& joining : cases) {
        joining.pushBoth();
        Mor$StackConcat();
        const StrStackEntry* top = Mor$StackHeap();
        EXPECT_EQ(top->ownership, joining.ownership) << joining.joined;
        EXPECT_EQ(std::string(top->text, top->length), joining.joined);
        Mor$STACKpop();
    }
}

TEST(ValueStack, APushedStringIsBorrowedUntilStackHeap)
{
    char text[] = "abc";
    Mor$PushString(text, 3);
    text[0] = 'X';
    Mor$StackHeap();
    text[1] = 'Y';
    EXPECT_EQ(Pop(), "Xbc");

    Mor$PushString(nullptr, 7);
    EXPECT_EQ(Mor$StackLen(), 0u);
}

TEST(ValueStack, RotateMovesEntriesWithTheirStorage)
{
    Mor$PushLong(-12);
    Push(std::string(40, 'b'));
    Mor$PushVariantLong(7);
    EXPECT_EQ(RaisedLong([] { Mor$StackRotate(3); }), 0x400000);
    Mor$StackRotate(0);
    Mor$StackRotate(2);
    EXPECT_EQ(Pop(), "-12");
    EXPECT_EQ(Pop(), "7");
    EXPECT_EQ(Pop(), std::string(40, 'b'));
}

TEST(ValueStack, PopsIntoEveryKindOfField)
{
    std::string field = "......";
    Push("abcdef", "abcdef", "abc");
    Mor$PopString(field.data(), 5);
    EXPECT_EQ(field, "abc  .");
    Mor$PopCString(field.data(), 4);
    EXPECT_EQ(field, "abc\0 ."s);
    Mor$PopPString(field.data(), 5);
    EXPECT_EQ(field, "\4abcd.");

    HeapText text{};
    Mor$PushString("borrowed", 8);
    Mor$PopTemp(&text);
    Mor$PushTemp(text.text, text.length);
    EXPECT_EQ(Mor$StackHeap()->text, text.text);
    EXPECT_EQ(Pop(), "borrowed");
}

TEST(ValueStack, AVariableCanBeAssignedToItself)
{
    BSTR string = SysAllocString(L"same");
    Mor$PushBString(string);
    Mor$Stack2BString(&string);
    EXPECT_STREQ(string, L"same");

    VARIANT variant{};
    Mor$PushBStringTmp(string);
    Mor$Stack2Variant(&variant);
    EXPECT_EQ(variant.bstrVal, string) << "an owned BSTR is handed on";
    Mor$PushVariant(&variant);
    Mor$Stack2Variant(&variant);
    ASSERT_EQ(variant.vt, VT_BSTR);
    EXPECT_STREQ(variant.bstrVal, L"same");
    Mor$ClearVariant(&variant);
}

TEST(ValueStack, ConvertsBetweenItsFourTypes)
{
    Push("abc   ");
    const AString interned = Mor$PopAString();
    EXPECT_EQ(interned, Mor$CString2AString("abc"));

    Mor$PushAString(interned);
    const BSTR temporary = Mor$PopBStringTmp();
    EXPECT_STREQ(temporary, L"abc");
    Mor$PushBStringTmp(temporary);
    VARIANT* const variant = Mor$Stack2VariantTmp();
    Mor$PushVariant(variant);
    EXPECT_EQ(Pop(), "abc");
    EXPECT_STREQ(variant->bstrVal, L"abc") << "a borrowed variant is left alone";
    Mor$ClearVariant(variant);
    Mor$FreeVariantTmp(variant);

    VARIANT number{};
    Mor$PushVariantReal(2.5);
    Mor$Stack2Variant(&number);
    EXPECT_EQ(number.vt, VT_R8);
    EXPECT_EQ(number.dblVal, 2.5);
    Mor$PushVariant(&number);
    number.dblVal = 4;
    EXPECT_EQ(Pop(), "4") << "a borrowed variant is read where it stands";
}

TEST(ValueStack, EachThreadHasItsOwnAndKeepsItsLastError)
{
    const StackMark mark;
    TestThread{[] {
        EXPECT_EQ(RaisedLong(Mor$PushNull), 0x4000000) << "the run-time does not know this thread yet";
        AttachThreadToMorvane(false);
        SetLastError(1234);
        Push("left behind, for the end of the thread to free");
        EXPECT_EQ(GetLastError(), 1234u);
        EXPECT_EQ(RaisedLong([] { Mor$StackRotate(1); }), 0x400000);
    }};
    EXPECT_TRUE(mark.Reached());
}

TEST(ValueStack, PushesTheErrorText)
{
    Mor$seterror(2);
    Mor$StackErrstr();
    EXPECT_EQ(Pop(), "File Not Found");
    Mor$clearerror();
    Mor$StackErrstr();
    EXPECT_EQ(Pop(), "");
}

TEST(FixedFields, StoresCutPadAndMark)
{
    const struct {
        const char* source;
        int length;
        std::string string, cstring;
    } cases[] = {
        {"ab", 2, "ab  .", "ab\0.."s},
        {"abcdef", 6, "abcd.", "abc\0."s},
        {nullptr, 0, "    .", "\0...."s},
        {nullptr, -1, "\0\0\0\0."s, "\0...."s},
        {nullptr, 2, "\xFF\xFF\xFF\xFF.", "\xFF\xFF\xFF\0."s},
    };
    for (const auto& row : cases) {
        std::string string = ".....", cstring = string;
        Mor$storestr(string.data(), 4, row.source, row.length);
        Mor$storecstr(cstring.data(), 4, row.source, row.length);
        EXPECT_EQ(string, row.string);
        EXPECT_EQ(cstring, row.cstring);
    }
}

TEST(FixedFields, ClipsAtEveryLengthAndAlignment)
{
    for (unsigned offset = 0; offset < 4; ++offset) {
        for (unsigned used = 0; used <= 37; ++used) {
            std::string text = std::string(offset + used, 'x') + std::string(37 - used, ' ');
            EXPECT_EQ(Mor$FastClip(37, text.data() + offset), used);
            EXPECT_EQ(Mor$clipstr(text.data() + offset), used);
            EXPECT_EQ(text[offset + used], '\0');
        }
    }
}

TEST(FixedFields, DuplicatesTheFirstElement)
{
    std::string array = "ABC.............";
    Mor$duplicate(array.data(), 3, -1);
    Mor$duplicate(array.data(), 3, 5);
    EXPECT_EQ(array, "ABCABCABCABCABC.");
}

TEST(FixedFields, StashesTheCallersFrame)
{
    void* frame = nullptr;
    Mor$StashBP(&frame);
    EXPECT_EQ(frame, __builtin_frame_address(0));
}
