#include <morvane/bind.h>

#include "foundation/collation/intl_tables.h"

#include <algorithm>

namespace {

constexpr int kMostParameters = 127;

// Names are hashed rather than ordered: the program may change the collating sequence while they are bound.
std::string KeyOf(std::string_view name)
{
    std::string key{name};
    std::ranges::transform(key, key.begin(), FoldCase);
    return key;
}

node_type ProcedureResult(int typeCode)
{
    if (typeCode == TypeCode::Long)
        return node_type::Long;
    return typeCode == TypeCode::Real ? node_type::Real : node_type::String;
}

} // namespace

NodePtr Binding::MakeNode() const
{
    if (Ufo* const variable = CloneVariable())
        return NewNode<NameNode>(UfoPtr{variable}, name_);
    if (const auto* function = std::get_if<FunctionSignature>(&meaning_))
        return function->number == func_type::Sql ? NewNode<SqlCallNode>() : NewNode<CallNode>(name_, *function);
    const auto* expression = std::get_if<NodePtr>(&meaning_);
    return expression ? (*expression)->Share() : nullptr;
}

Ufo* Binding::CloneVariable() const
{
    const auto* variable = std::get_if<UfoPtr>(&meaning_);
    return variable ? (*variable)->Clone(CloneView) : nullptr;
}

scope::scope()
{
    PushLevel(false);
}

scope::~scope() = default;

void scope::PushLevel(bool keepVisible)
{
    levels_.push_back(std::make_unique<Level>());
    levels_.back()->hidesOlder = !keepVisible;
}

bool scope::PopLevel()
{
    if (levels_.size() == 1)
        return false;
    levels_.pop_back();
    return true;
}

void scope::ClearLevel()
{
    levels_.back()->bindings.clear();
}

size_t scope::OldestVisible() const
{
    size_t index = levels_.size() - 1;
    while (!levels_[index]->hidesOlder)
        --index;
    return index;
}

bool scope::IsEmpty() const
{
    return std::all_of(levels_.begin() + OldestVisible(), levels_.end(),
                       [](const auto& level) { return level->bindings.empty(); });
}

const Binding* scope::Add(Binding binding)
{
    std::string key = KeyOf(binding.Name());
    return &levels_.back()->bindings.insert_or_assign(std::move(key), std::move(binding)).first->second;
}

const Binding* scope::Lookup(std::string_view name) const
{
    const std::string key = KeyOf(name);
    for (size_t index = levels_.size(), oldest = OldestVisible(); index-- > oldest;) {
        const auto& bindings = levels_[index]->bindings;
        if (const auto found = bindings.find(key); found != bindings.end())
            return &found->second;
    }
    return nullptr;
}

bool scope::Unbind(std::string_view name)
{
    const std::string key = KeyOf(name);
    for (size_t index = levels_.size(), oldest = OldestVisible(); index-- > oldest;) {
        if (levels_[index]->bindings.erase(key))
            return true;
    }
    return false;
}

const Binding* scope::BindVariable(const char* name, const Ufo& variable)
{
    return Add({name, UfoPtr{variable.Clone(CloneView)}});
}

void scope::BindProcedure(const char* name, void* procedure, int parameterCount, int typeCode)
{
    const int greatest = std::clamp(parameterCount, 0, kMostParameters);
    Add({name, FunctionSignature{func_type::Procedure, ProcedureResult(typeCode), 0, greatest, procedure}});
}

void scope::BindExpression(const char* name, NodePtr expression)
{
    Add({name, std::move(expression)});
}

void scope::bind(const char* name, func_type number, node_type result, int greatest, int least)
{
    Add({name, FunctionSignature{number, result, least, greatest}});
}

void scope::bind(const char* name, node_operator code)
{
    Add({name, code});
}
