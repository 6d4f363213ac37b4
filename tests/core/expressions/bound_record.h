// A record whose fields are bound for the length of a test, and short ways to parse and evaluate.
#pragma once

#include "support/records.h"
#include "support/values.h"

#include <morvane/any.h>
#include <morvane/bind.h>
#include <morvane/errors.h>
#include <morvane/evaluate.h>

#include <gtest/gtest.h>

inline std::string ErrorText()
{
    Mor$StackErrstr();
    return Pop();
}

// The value, followed by ERRORCODE if that is set: "3" or "!1010".
inline std::string Evaluated(std::string_view text)
{
    // Marked before the text is pushed, so that Reached, after the pop, tells whether evaluation
    // took the text and left exactly one value.
    const StackMark mark;
    Push(text);
    Mor$Evaluate();
    const std::string value = Pop();
    EXPECT_TRUE(mark.Reached()) << text.substr(0, 200);
    return Mor$ERRORCODE() ? value + '!' + std::to_string(Mor$ERRORCODE()) : value;
}

inline NodePtr Parsed(const std::string& text)
{
    NodePtr tree{Mor$ParseCString(text.c_str())};
    EXPECT_TRUE(tree) << text << ": " << ErrorText();
    return tree;
}

inline std::string ValueOf(const NodePtr& tree)
{
    Mor$EvaluateParsed(tree.get());
    return Pop();
}

// A text that does not parse causes no failure here. The error stays in ERRORCODE and the name
// remains unbound.
inline void BindExpression(std::string_view name, std::string_view text)
{
    Push(text, name);
    Mor$BindE();
}

// The cast drops the result type, so nothing checks it against the type code. The caller has to
// pass a matching pair, such as long with TypeCode::Long.
template <typename Result>
void BindProcedure(std::string_view name, Result (*procedure)(), int parameters, int type)
{
    Push(name);
    Mor$BindP(reinterpret_cast<void*>(procedure), parameters, type);
}

// The count must not be negative, since the loop ends only at 0.
inline std::string Repeated(std::string_view text, int count)
{
    std::string result;
    while (count--)
        result += text;
    return result;
}

struct TextCase {
    std::string text;
    std::string expected;
};

inline void ExpectValues(std::initializer_list<TextCase> cases)
{
    for (const TextCase& row : cases)
        EXPECT_EQ(Evaluated(row.text), row.expected) << row.text.substr(0, 200);
}

// Each test gets a fresh level that hides outer names, with the record's fields bound in it. The
// destructor pops that level before the record itself is destroyed, so no binding outlives its
// field. Tests that push further levels must pop them first, or this pop would remove the wrong
// one.
class BoundRecord : public testing::Test {
protected:
    BoundRecord()
    {
        record.Set("Qty", 3);
        record.Set("Price", "411.5");
        record.Set("Debt", -5);
        record.Set("Name", "Smith");
        record.Set("Owner", "O'Hara");
        for (unsigned element = 1; element <= 3; ++element)
            record.Set("Sales", element * 10, element);
        // Grid is two by two shorts in a row, so index 3 is its last element. It is written
        // directly into the record's memory.
        reinterpret_cast<short*>(record.AddressOf("Grid"))[3] = 44;
        Mor$PushBind(0);
        Mor$BindG(record.View().get());
    }
    ~BoundRecord() override { Mor$PopBind(); }

    DeclaredRecord record{Declare::Long("Qty"),
                          Declare::Decimal("Price", 4, 2),
                          Declare::Long("Debt"),
                          Declare::Long("Zero"),
                          Declare::String("Name", 8),
                          Declare::Cstring("Owner", 12),
                          FieldDeclaration{TypeCode::Date, "Born"},
                          FieldDeclaration{TypeCode::Time, "Start"},
                          Declare::Long("Sales").Dim(3),
                          Declare::Short("Grid").Dim(2).Dim(2)};
};
