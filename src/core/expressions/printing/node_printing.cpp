// How each kind of node writes itself.
#include <morvane/expression_printing.h>

#include "core/expressions/printing/operator_writer.h"
#include "core/expressions/printing/server_function.h"
#include "core/expressions/printing/sql_conditions.h"
#include "core/stack/stack_text.h"

namespace {

// OutQuoted doubles quotes inside the text, so it's is written 'it''s'.
void WriteString(PrintEngine& printer, std::string_view text)
{
    printer.OutText('\'');
    printer.OutQuoted(text);
    printer.OutText('\'');
}

// The language reads an exponent only after a point.
void WriteNumber(PrintEngine& printer, std::string number)
{
    // 1e5 becomes 1.0e5. In 1.5e5 the point is found first, and 12 has no mark, so both stay as
    // they are. SQL gets the number unchanged.
    const size_t mark = number.find_first_of(".eE");
    if (!printer.WritesSql() && mark != number.npos && number[mark] != '.')
        number.insert(mark, ".0");
    printer.OutText(number);
}

void WritePicture(PrintEngine& printer, std::string_view picture)
{
    // Outside quotes, the parentheses, quotes and comment marks that a picture may hold would change the statement
    // around it, and no server reads the language's pictures, so SQL receives the value: the picture's text.
    if (printer.WritesSql())
        return WriteString(printer, picture);
    printer.OutText('@');
    printer.OutText(picture);
}

// Writes the variable's column, if it is one.
bool WriteColumn(PrintEngine& printer, Ufo& variable)
{
    // The text is null for a variable that is no column. OutText ignores null, so it can be called
    // before the result is known.
    const char* const column = printer.Context()->ColumnText(&variable);
    printer.OutText(column);
    return column;
}

} // namespace

// The base class writes nothing here, and its other three forms fall back on PrintText, so a kind
// of node overrides just the forms in which it differs.
void node::PrintText(EVALUATOR&, PrintEngine&) {}

void node::PrintSQLText(EVALUATOR& evaluator, PrintEngine& printer)
{
    PrintText(evaluator, printer);
}

void node::PrintSQLOrderText(EVALUATOR& evaluator, PrintEngine& printer)
{
    PrintText(evaluator, printer);
}

void node::PrintMorvane(EVALUATOR& evaluator, PrintEngine& printer)
{
    PrintText(evaluator, printer);
}

void ConstNode::PrintText(EVALUATOR& evaluator, PrintEngine& printer)
{
    // Push leaves one value on the stack, and each branch takes off exactly one.
    Push(evaluator);
    switch (Type()) {
    case node_type::String: return WriteString(printer, PoppedValue{}.text());
    case node_type::Picture: return WritePicture(printer, PoppedValue{}.text());
    default: return WriteNumber(printer, PopText());
    }
}

void NameNode::PrintText(EVALUATOR& evaluator, PrintEngine& printer)
{
    if (WriteColumn(printer, variable_))
        return;
    if (!printer.Expanding())
        return printer.OutText(name_);
    // The parentheses keep a value such as -5 together as one operand. The text inside them is not
    // quoted.
    Push(evaluator);
    printer.OutText('(');
    printer.OutText();
    printer.OutText(')');
}

void NameNode::PrintMorvane(EVALUATOR& evaluator, PrintEngine& printer)
{
    if (WriteColumn(printer, variable_))
        return;
    if (!printer.Expanding())
        return printer.OutText(name_);
    // The value is written as a string whatever its type. OperatorWriter steps in beforehand where
    // that would change the meaning of a number.
    Push(evaluator);
    WriteString(printer, PoppedValue{}.text());
}

void NameNode::PrintSQLText(EVALUATOR& evaluator, PrintEngine& printer)
{
    if (WriteColumn(printer, variable_))
        return;
    // Expanding is not asked here: a variable that is no column goes into the statement as its
    // value, not its name.
    Push(evaluator);
    if (Type() == node_type::String)
        WriteString(printer, PoppedValue{}.text());
    else
        printer.OutText();
}

void NameNode::PrintSQLOrderText(EVALUATOR& evaluator, PrintEngine& printer)
{
    PrintSQLText(evaluator, printer);
}

void CallNode::PrintText(EVALUATOR& evaluator, PrintEngine& printer)
{
    printer.OutText(name_);
    printer.OutText('(');
    // An omitted argument prints as nothing but keeps its comma, so the later ones stay in
    // position: F(a, , b).
    for (size_t index = 0, count = ArgumentCount(); index < count; ++index) {
        printer.OutText(index ? ", " : "");
        printer.Print(evaluator, Argument(index));
    }
    printer.OutText(')');
}

// The server's order decides which arguments are written: with the order 2, 1, the arguments a and
// b come out as b, a. A function the server lacks aborts the print.
void CallNode::PrintSQLText(EVALUATOR& evaluator, PrintEngine& printer)
{
    const ServerFunction function{*printer.Context(), name_.c_str()};
    if (!function.Exists())
        return printer.Abort();
    function.Write(printer, [&] {
        const char* separator = "";
        for (const int position : function.ArgumentOrder()) {
            if (node* const argument = Argument(static_cast<size_t>(position) - 1)) {
                // The separator changes only once an argument has been written, so a skipped one
                // leaves no stray comma.
                printer.OutText(std::exchange(separator, ", "));
                printer.Print(evaluator, argument);
            }
        }
    });
}

void CallNode::PrintSQLOrderText(EVALUATOR& evaluator, PrintEngine& printer)
{
    // This call is virtual, so an SQL( ) item reaches SqlCallNode and gives its raw text here too.
    PrintSQLText(evaluator, printer);
}

void SqlCallNode::PrintText(EVALUATOR&, PrintEngine& printer)
{
    printer.OutText("SQL(" + rawText + ')');
}

void SqlCallNode::PrintSQLText(EVALUATOR&, PrintEngine& printer)
{
    printer.OutText(rawText);
}

void OperatorNode::PrintText(EVALUATOR& evaluator, PrintEngine& printer)
{
    OperatorWriter{evaluator, printer}.Write(*this);
}

void OperatorNode::PrintSQLText(EVALUATOR& evaluator, PrintEngine& printer)
{
    SqlConditionWriter{evaluator, printer}.Write(*this);
}

// Only a minus before the whole item reverses the order; any other is arithmetic.
void OperatorNode::PrintSQLOrderText(EVALUATOR& evaluator, PrintEngine& printer)
{
    // An item -price becomes price DESC. In -a + b the root is the addition, so the minus is
    // written as a sign.
    if (code_ != node_operator::Negate || !printer.IsRoot(*this))
        return PrintText(evaluator, printer);
    printer.Print(evaluator, &Left());
    printer.OutText(" DESC");
}

void SliceNode::PrintSQLText(EVALUATOR&, PrintEngine& printer)
{
    // Aborting makes the engine answer null instead of an incomplete statement.
    printer.Abort();
}

void SliceNode::PrintSQLOrderText(EVALUATOR&, PrintEngine& printer)
{
    // Without this override the form inherited from OperatorNode would write the brackets of the
    // slice into the statement.
    printer.Abort();
}
