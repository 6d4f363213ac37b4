// BIND: the names that EVALUATE knows. Each thread has its own, and case does not matter in them.
//
// The built-ins take at most 99 characters of a name. They set error 1013 when the thread has no evaluator and 1014
// when that has no scope, and leave ERRORCODE alone when they succeed.
#pragma once

#include <morvane/expression_tree.h>

#include <string_view>

// Opens a level of bindings. With `keepVisible` 0 the names bound so far are hidden until it is closed.
MOR_API void Mor$PushBind(int keepVisible);
// Closes the newest level; run-time error 1012 when none is open.
MOR_API void Mor$PopBind();

// Pops a name and binds it to the variable, whose storage must stay in place for as long as it is bound or parsed.
MOR_API void Mor$BindV(Ufo* variable);
// Pops a name and binds it to a procedure that pops `parameterCount` texts, the first from the top. It returns a LONG
// or a REAL for those type codes, and pushes a text for any other.
MOR_API void Mor$BindP(void* procedure, int parameterCount, int typeCode);
// Pops a name (the top) and the text of an expression, which is parsed now. Sets 1010 or 1011 when that fails.
MOR_API void Mor$BindE();

// Pops a name and removes its newest visible binding. Sets 1011 when it has none.
MOR_API void Mor$UnbindV();
// Removes every binding of the newest level.
MOR_API void Mor$UnbindA();

inline constexpr size_t LongestBoundName = 99;

// What a name stands for: a variable, an operator keyword, a function or an expression.
class MOR_CLASS Binding {
public:
    using Meaning = std::variant<UfoPtr, node_operator, FunctionSignature, NodePtr>;

    Binding(std::string name, Meaning meaning) : name_{std::move(name)}, meaning_{std::move(meaning)} {}

    const std::string& Name() const { return name_; }
    // Null unless the name is an operator keyword.
    const node_operator* Keyword() const { return std::get_if<node_operator>(&meaning_); }
    bool IsExpression() const { return std::holds_alternative<NodePtr>(meaning_); }

    // The node for one mention of the name. A bound expression gives its own; a keyword has none.
    NodePtr MakeNode() const;
    // A new view of the variable, or null when the name is something else.
    Ufo* CloneVariable() const;

private:
    std::string name_;
    Meaning meaning_;
};

// A stack of levels of bindings, searched from the newest down. Within a level a name has one binding, the latest.
// Program code makes scopes in its own storage and calls them by slot, so the fields and the order of the virtual
// operations keep their places: the newest level, the scope that holds the levels below it, and whether the level
// above a saved one hides it. How a level holds its bindings is the library's own: by name in upper case, since the
// program may change the collating sequence while names are bound.
class MOR_CLASS scope {
public:
    scope();
    scope(const scope&) = delete;
    scope& operator=(const scope&) = delete;
    virtual ~scope();

    // With `keepVisible` 0 the names bound so far are hidden until the level is closed.
    virtual void MOR_CDECL PushLevel(int keepVisible);
    // 0 when only the bottom level is left.
    virtual int MOR_CDECL PopLevel();
    // Non-zero when no name is visible.
    virtual int MOR_CDECL IsEmpty() const;
    // Takes the binding, which may be null. A binding stays valid until it is unbound or its level goes.
    virtual const Binding* MOR_CDECL Add(Binding* binding);
    virtual int MOR_CDECL Unbind(const char* name);
    virtual void MOR_CDECL ClearLevel();
    virtual const Binding* MOR_CDECL Lookup(const char* name) const;
    virtual const Binding* MOR_CDECL BindVariable(const char* name, const Ufo* variable);
    virtual void MOR_CDECL BindProcedure(const char* name, void* procedure, int parameterCount, int typeCode);
    // Takes the tree.
    virtual void MOR_CDECL BindExpression(const char* name, node* expression);

    const Binding* Add(Binding binding);
    const Binding* Lookup(std::string_view name) const;
    bool Unbind(std::string_view name);
    const Binding* BindVariable(const char* name, const Ufo& variable) { return BindVariable(name, &variable); }
    void BindExpression(const char* name, NodePtr expression) { BindExpression(name, expression.release()); }
    void bind(const char* name, func_type number, node_type result, int greatest, int least);
    void bind(const char* name, node_operator code);

private:
    friend struct ScopeLayout;
    struct Level;

    // A saved level, with those below it.
    scope(Level* root, scope* saved, int hiding) : root_{root}, saved_{saved}, hiding_{hiding} {}

    // The next level that lookups reach, or null.
    const scope* Below() const { return saved_ && !saved_->hiding_ ? saved_ : nullptr; }

    Level* root_ = nullptr; // null while the level is empty
    scope* saved_ = nullptr;
    int hiding_ = 0;
};
