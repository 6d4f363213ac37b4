// Writing a parse tree back as text: in the language's own syntax, or as SQL for a driver's server.
#pragma once

#include <morvane/expression_tree.h>

#include <string_view>

// How a caller maps variables to columns, and how its server spells things. It keeps the texts that it answers.
class SqlContext {
public:
    static constexpr size_t ArgumentOrderSize = 10;
    static constexpr size_t SuffixSize = 10;

    // The answers of OperatorText.
    static constexpr int NoSuchOperator = 0;
    static constexpr int UsualOperator = 1;
    static constexpr int OperatorWritten = 2;

    // The first slot is the implementer's own; the printers never call it.
    virtual void MOR_CDECL Destroy() {}
    // The column for a variable, or null when it is a plain value.
    virtual const char* MOR_CDECL ColumnText(Ufo* variable) = 0;
    // The server's name for a function, or null; one that starts with a blank takes no parentheses. Fills in the
    // positions (from 1, ended by 0) of the arguments to write, and a text to follow the call.
    virtual const char* MOR_CDECL FunctionName(const char* name, int* argumentOrder, char* suffix) = 0;
    virtual const char* MOR_CDECL DateLiteral(long date) = 0;
    virtual const char* MOR_CDECL TimeLiteral(long time) = 0;
    // May set texts to stand around each operand of a comparison of strings.
    virtual void MOR_CDECL StringWrap(const char** prefix, const char** suffix) = 0;
    virtual int MOR_CDECL OperatorText(node_operator code, PrintEngine* printer) = 0;

protected:
    ~SqlContext() = default;
};

// Each answers a heap text that the caller frees, "<<<Evaluation Error>>>" when an exception ended the print, or null:
// for a null tree, and with error 1013 when the thread has no evaluator. The tree is left as it is.

// The tree as a condition of the language, with the present values of the variables that are not columns. The text is
// cut after 31999 characters.
MOR_API char* Mor$PrintMorvane(node* tree, SqlContext* context);
// The tree as the condition of a WHERE clause, and as an item of an ORDER BY list. Null when the server cannot express
// it or the text would exceed 31999 characters; the caller must then evaluate the tree itself.
MOR_API char* Mor$PrintSQL(node* tree, SqlContext* context);
MOR_API char* Mor$PrintSQLOrder(node* tree, SqlContext* context);

// Collects the text while the nodes of a tree write themselves. A driver's context is handed the engine and may
// write through it by slot, so the virtual operations keep their order: the two destructor slots, the three OutText,
// OutQuoted, Print, Expand, Expanding, Abort and Context.
class MOR_CLASS PrintEngine {
public:
    using Operation = void (node::*)(EVALUATOR&, PrintEngine&);

    static constexpr size_t LongestText = 31999;

    virtual ~PrintEngine() = default;

    // These write nothing outside a print or after an abort. Without an argument, OutText pops the value stack.
    virtual void MOR_CDECL OutText(const char* text);
    virtual void MOR_CDECL OutText(char character);
    virtual void MOR_CDECL OutText();
    // Writes the text with every quote doubled.
    virtual void MOR_CDECL OutQuoted(const char* text);
    // Writes a part of the tree by the selected operation.
    virtual void MOR_CDECL Print(EVALUATOR& evaluator, IVALUE* tree);
    // While expanding, variables print as their values.
    virtual void MOR_CDECL Expand(int expanding) { expanding_ = expanding != 0; }
    virtual int MOR_CDECL Expanding() const { return expanding_; }
    virtual void MOR_CDECL Abort() { writing_ = false; }
    virtual SqlContext* MOR_CDECL Context() const { return context_; }

    // Chooses what the next prints write.
    void Select(Operation operation, SqlContext* context);
    // Prints a whole tree, and answers as the built-ins above do.
    char* Engine(EVALUATOR& evaluator, node* tree);

    void OutText(std::string_view text);
    void OutQuoted(std::string_view text);

    bool WritesSql() const { return operation_ == &node::PrintSQLText || operation_ == &node::PrintSQLOrderText; }
    bool IsRoot(const node& tree) const { return &tree == root_; }
    std::string_view Written() const { return text_; }
    // Puts parentheses around what was written from that length on.
    void Parenthesise(size_t start);

private:
    std::string text_;
    bool writing_ = false;
    bool expanding_ = false;
    SqlContext* context_ = nullptr;
    Operation operation_ = &node::PrintText;
    const node* root_ = nullptr;
};
