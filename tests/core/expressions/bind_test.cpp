/*
 * Binds names to values, procedures and expressions, then evaluates texts to see which binding is
 * found and how long it lives. The fixture supplies one level with the record's fields, and tests
 * add, hide or clear levels above or in it. Other tests check that bindings stay within their
 * thread, that a scope works through its slots alone, and that a thread gets its evaluator from
 * the installed factory.
 */
#include "bound_record.h"

#include "foundation/system/system_settings.h"
#include "support/protected_call.h"
#include "support/slots.h"
#include "support/test_thread.h"

#include <morvane/bind.h>
#include <morvane/threads.h>

#include <cstddef>
#include <new>

namespace {

using Bind = BoundRecord;

void BindValue(std::string_view name, long value)
{
    Push(name);
    // The temporary UfoPtr ends with this statement while the name is evaluated later, so the
    // binding must not depend on this pointer staying alive.
    Mor$BindV(UfoPtr{Mor$Long2Ufo(value)}.get());
}

void Unbind(std::string_view name)
{
    Push(name);
    Mor$UnbindV();
}

TEST_F(Bind, LevelsShadowAndHide)
{
    // A level pushed with 1 lets outer names through, so 7 - 5 + 1 gives 3 with Debt from the
    // fixture. One pushed with 0 hides them, and LEN is then the built-in function again.
    Mor$PushBind(1);
    BindValue("QTY", 7);
    BindValue("Len", 1);
    ExpectValues({{"Qty+Debt+LEN", "3"}});
    Mor$PushBind(0);
    ExpectValues({{"Qty", "!1011"}, {"LEN('ab')", "2"}});
    Mor$PopBind();
    Unbind("len");
    ExpectValues({{"Qty+LEN('ab')", "9"}});
    Mor$UnbindA();
    ExpectValues({{"Qty", "3"}});
    Mor$PopBind();

    BindValue("LEN", 5);
    Unbind("LEN");
    // On the fixture's own level, the unbound LEN still keeps the built-in from being found until
    // UnbindA clears the level. That also removes the record's fields, hence the error for Qty.
    ExpectValues({{"LEN('a')", "!1011"}});
    Mor$UnbindA();
    ExpectValues({{"LEN('a')", "1"}, {"Qty", "!1011"}});
    Unbind("Gone");
    EXPECT_EQ(ErrorText(), "BIND has not been called for Gone");
}

TEST_F(Bind, Names)
{
    // A name ends at the first blank, a second dollar sign is dropped, and case is ignored. The
    // name of 120 letters is found by 105, so the excess does not count.
    BindValue("Cus:Name  extra", 1);
    BindValue("Amount$$", 2);
    BindValue(Repeated("n", 120), 3);
    BindValue("?List", 4);
    DeclaredRecord named{Declare::Long("Id").Name("Key"), Declare::Group("G", {Declare::String("S", 2)})};
    named.Set("Id", 7);
    named.Set("S", "ab");
    Mor$BindG(named.View().get());
    ExpectValues({{"cus:name & Amount$ & " + Repeated("N", 105) + " & ?list", "1234"}, {"Id&Key&G&S", "77abab"}});

    EXPECT_EQ(
        UfoPtr { EVALUATOR::CURRENT()->Variable("key") } -> Long(), 7);
    EXPECT_FALSE(EVALUATOR::CURRENT()->Variable("Nope"));
    EXPECT_EQ(Mor$ERRORCODE(), 1011);
}

TEST_F(Bind, Procedures)
{
    // The counter is static because a lambda with a capture cannot become a plain function
    // pointer.
    static long calls;
    calls = 0;
    BindProcedure(
        "Tick", +[] { return ++calls; }, 0, TypeCode::Long);
    BindProcedure(
        "Half", +[] { return Mor$PopReal() / 2; }, 1, TypeCode::Real);
    const auto list = +[] {
        std::string text;
        for (int argument = 0; argument < 3; ++argument)
            text += Pop() + '|';
        Push(text);
    };
    BindProcedure("List", list, 3, TypeCode::String);
    // AND and OR skip the right side once the left decides, but XOR needs both. Only the XOR and
    // the last Tick run, giving 0, 1, 0 and 2. The next row is 3 - 4, so the left operand is
    // evaluated first.
    ExpectValues({{"Half(5)", "2.5"},
                  {"List(1,,Half(Qty))", "1||1.5|"},
                  {"List('a')", "a|||"},
                  {"Half(1,2)", "!1010"},
                  {"(0 AND Tick()) & (1 OR Tick()) & (1 XOR Tick()) & Tick()", "0102"},
                  {"Tick()-Tick()", "-1"}});
}

TEST_F(Bind, AnExpressionLivesAsLongAsItIsUsed)
{
    BindExpression("A", "Qty+1");
    BindExpression("B", "A*A");
    Mor$FreeParsed(Mor$ParseCString("A"));
    const NodePtr tree = Parsed("B+A");
    Unbind("A");
    // The new B refers to the old one, which still holds A although that name is gone. With Qty at
    // 4, A is 5 and B is 5 * 5 + 1. The tree parsed earlier keeps the old B and gives 25 + 5.
    BindExpression("B", "B+1");
    record.Set("Qty", 4);
    ExpectValues({{"B", "26"}, {"A", "!1011"}});
    Mor$UnbindA();
    EXPECT_EQ(ValueOf(tree), "30");

    Mor$clearerror();
    BindExpression("Bad", "1 )");
    EXPECT_EQ(Mor$ERRORCODE(), 1010);
    ExpectValues({{"Bad", "!1011"}});
}

TEST_F(Bind, BindingsBelongToTheirThread)
{
    TestThread{[] {
        EXPECT_EQ(RaisedLong(EVALUATOR::CURRENT), 0x8000000);
        AttachThreadToMorvane(false);
        BindValue("Mine", 1);
        ExpectValues({{"Qty", "!1011"}, {"Mine", "1"}});
        EXPECT_EQ(ReportedRuntimeError(Mor$PopBind).number, 1012);
    }};
    ExpectValues({{"Mine", "!1011"}});
}

// Program code makes a scope in storage of its own and calls it by slot, as it knows the class.
TEST(Scope, IsMadeInPlaceAndCalledBySlot)
{
    // The numbers are positions in the class's table of virtual functions, so their order must
    // follow that table and not the order of use.
    enum { PushLevel = 2, PopLevel, IsEmpty, Add, Unbind, ClearLevel, Lookup, BindVariable, BindProcedure };
    struct Fields {
        const void* slots;
        const void* root;
        const void* saved;
        int hiding;
    };
    constexpr std::size_t specifiedSize = 16;

    alignas(4) unsigned char storage[specifiedSize];
    scope* const names = new (storage) scope;
    const auto& fields = *reinterpret_cast<const Fields*>(storage);
    EXPECT_EQ(fields.root, nullptr);
    EXPECT_NE(CallSlot<int>(names, IsEmpty), 0);

    const UfoPtr total{Mor$Long2Ufo(5)};
    ASSERT_NE(CallSlot<const Binding*>(names, BindVariable, "Total", total.get()), nullptr);
    EXPECT_NE(fields.root, nullptr);
    CallSlot<void>(names, PushLevel, 0);
    EXPECT_NE(fields.saved, nullptr);
    EXPECT_EQ(CallSlot<const Binding*>(names, Lookup, "TOTAL"), nullptr);
    EXPECT_NE(CallSlot<int>(names, IsEmpty), 0);
    EXPECT_EQ(CallSlot<int>(names, PopLevel), 1);
    EXPECT_EQ(CallSlot<int>(names, PopLevel), 0);
    const Binding* const found = CallSlot<const Binding*>(names, Lookup, "total");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Name(), "Total");
    EXPECT_EQ(CallSlot<int>(names, Unbind, "TOTAL"), 1);
    EXPECT_EQ(CallSlot<int>(names, Unbind, "TOTAL"), 0);
    names->~scope();
}

TEST(Evaluator, AThreadTakesItsEvaluatorFromTheInstalledFactory)
{
    static int made = 0;
    systemSettings.evaluatorFactory = []() -> void* { return ++made, nullptr; };
    TestThread{[] {
        AttachThreadToMorvane(false);
        // The factory runs once and returns null, which raises an error. The failure is not
        // remembered: with the factory removed, the same thread gets an evaluator.
        EXPECT_EQ(RaisedLong(EVALUATOR::CURRENT), 0x4000000);
        EXPECT_EQ(made, 1);
        systemSettings.evaluatorFactory = nullptr;
        EXPECT_NE(EVALUATOR::CURRENT(), nullptr);
    }};
    systemSettings.evaluatorFactory = nullptr;
}

} // namespace
