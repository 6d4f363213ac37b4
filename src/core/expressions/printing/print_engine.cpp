/*
 * Runs a print from the exported functions to the finished string. PrintTree selects one printing
 * form of node, wraps the tree as a condition where needed and calls Engine, which collects the
 * text in a buffer while nodes call back into Print and OutText. The engine holds the state of one
 * print at a time: form, context, root, buffer and the flag that Abort clears. Exceptions are
 * caught around the whole walk, and the text is checked and cut only afterwards.
 */
#include <morvane/expression_printing.h>

#include "core/expressions/evaluation/current_evaluator.h"
#include "core/stack/stack_text.h"
#include "foundation/collation/intl_tables.h"

#include <morvane/exceptions.h>
#include <morvane/string_routines.h>

namespace {

constexpr std::string_view kFailureText = "<<<Evaluation Error>>>";

// Printing computes values, and so may run the program's procedures.
class ProtectedPrint final : public CPPEH {
public:
    ProtectedPrint(PrintEngine& printer, EVALUATOR& evaluator, node& tree)
        : CPPEH{catchAll}, printer{printer}, evaluator{evaluator}, tree{tree}
    {
    }

    // False when an exception ended the print.
    bool Run()
    {
        // An exception can strike between a push and its pop, so the depth is noted first and
        // whatever lies above it is dropped afterwards.
        StrStack* const stack = ThreadStringStack();
        const unsigned depth = stack ? stack->Depth() : 0;
        _ProtectedRun(this);
        while (stack && stack->Depth() > depth)
            stack->Drop();
        return finished;
    }

    void MOR_CDECL Body() override
    {
        printer.Print(evaluator, &tree);
        // Reached only if Print returns, so an exception leaves the flag false.
        finished = true;
    }

    // Every fault counts, also those that guards usually pass on, such as a division by zero.
    int MOR_CDECL Filter(EXCEPTION_POINTERS* pointers) override
    {
        const DWORD code = pointers->ExceptionRecord->ExceptionCode;
        // The top four bits of a Windows exception code hold its severity. An access violation,
        // 0xC0000005, and an integer division by zero, 0xC0000094, both give 0xC; a C++ exception
        // from Visual C++ begins with 0xE and goes to the base class.
        const bool systemFault = code >> 28 == EXCEPTION_ACCESS_VIOLATION >> 28;
        return systemFault ? EXCEPTION_EXECUTE_HANDLER : CPPEH::Filter(pointers);
    }

    bool MOR_CDECL CatchAll() override { return true; }

private:
    PrintEngine& printer;
    EVALUATOR& evaluator;
    node& tree;
    bool finished = false;
};

char* PrintTree(node* tree, SqlContext* context, PrintEngine::Operation operation)
{
    EVALUATOR* const evaluator = RequireEvaluator();
    PrintEngine* const printer = evaluator ? evaluator->Engine() : nullptr;
    if (!printer || !tree)
        return nullptr;
    printer->Select(operation, context);
    printer->Expand(!printer->WritesSql());

    NodePtr root = tree->Share();
    // An item to sort by is a plain value, so it is left unwrapped.
    if (operation != &node::PrintSQLOrderText && root->Type() != node_type::Condition)
        root = WrapAsCondition(std::move(root));
    return printer->Engine(*evaluator, root.get());
}

} // namespace

void PrintEngine::Select(Operation operation, SqlContext* context)
{
    operation_ = operation;
    context_ = context;
}

char* PrintEngine::Engine(EVALUATOR& evaluator, node* tree)
{
    if (!tree)
        return nullptr;
    text_.clear();
    root_ = tree;
    writing_ = true;
    const bool finished = ProtectedPrint{*this, evaluator, *tree}.Run();
    // Reads whether the print was aborted and at the same time closes the buffer, so later output
    // is ignored until the next print.
    const bool aborted = !std::exchange(writing_, false);
    // The caller gets this marker text for an exception, but null for an abort.
    if (!finished)
        return _makestring(kFailureText.data(), kFailureText.size());

    // Part of a condition is another condition, which a server must never be given.
    std::string_view text = Clipped(text_);
    // SQL that is too long or holds a zero character is refused whole, while other text is cut to
    // the limit.
    if (aborted || (WritesSql() && (text.size() > LongestText || text.find('\0') != text.npos)))
        return nullptr;
    // The cut can fall just behind a blank, so the text is clipped again.
    text = Clipped(text.substr(0, LongestText));
    return _makestring(text.data(), text.size());
}

void PrintEngine::OutText(std::string_view text)
{
    if (writing_)
        text_ += text;
}

void MOR_CDECL PrintEngine::OutText(const char* text)
{
    if (text)
        OutText(std::string_view{text});
}

void MOR_CDECL PrintEngine::OutText(char character)
{
    OutText({&character, 1});
}

void MOR_CDECL PrintEngine::OutText()
{
    // The value is taken off the stack even when nothing is being written, so the stack stays
    // balanced after an abort.
    OutText(PoppedValue{}.text());
}

void MOR_CDECL PrintEngine::OutQuoted(const char* text)
{
    if (text)
        OutQuoted(std::string_view{text});
}

void PrintEngine::OutQuoted(std::string_view text)
{
    for (const char character : text) {
        if (character == '\'')
            OutText(character);
        OutText(character);
    }
}

void PrintEngine::Parenthesise(size_t start)
{
    if (!writing_)
        return;
    text_.insert(start, 1, '(');
    text_ += ')';
}

void MOR_CDECL PrintEngine::Print(EVALUATOR& evaluator, IVALUE* tree)
{
    // Each node is called in the form chosen by Select, so a tree is printed in one form
    // throughout. Null, as for an omitted argument, writes nothing, and after an abort no further
    // subtree is evaluated.
    if (tree && writing_)
        (tree->*operation_)(evaluator, *this);
}

MOR_API char* Mor$PrintMorvane(node* tree, SqlContext* context)
{
    return PrintTree(tree, context, &node::PrintMorvane);
}

MOR_API char* Mor$PrintSQL(node* tree, SqlContext* context)
{
    return PrintTree(tree, context, &node::PrintSQLText);
}

MOR_API char* Mor$PrintSQLOrder(node* tree, SqlContext* context)
{
    return PrintTree(tree, context, &node::PrintSQLOrderText);
}
