#include <morvane/bind.h>

#include "foundation/collation/intl_tables.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>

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

struct scope::Level {
    std::unordered_map<std::string, Binding> bindings; // by the name in upper case
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct ScopeLayout {
    static_assert(offsetof(scope, root_) == 4 && offsetof(scope, saved_) == 8 && offsetof(scope, hiding_) == 12);
    static_assert(sizeof(scope) == 16);
};
#pragma GCC diagnostic pop

scope::scope() = default;

scope::~scope()
{
    delete root_;
    delete saved_;
}

void scope::PushLevel(int keepVisible)
{
    saved_ = new scope(std::exchange(root_, nullptr), saved_, keepVisible == 0);
}

int scope::PopLevel()
{
    if (!saved_)
        return 0;
    scope* const below = saved_;
    delete root_;
    root_ = std::exchange(below->root_, nullptr);
    saved_ = std::exchange(below->saved_, nullptr);
    delete below;
    return 1;
}

void scope::ClearLevel()
{
    delete std::exchange(root_, nullptr);
}

int scope::IsEmpty() const
{
    for (const scope* level = this; level; level = level->Below()) {
        if (level->root_ && !level->root_->bindings.empty())
            return 0;
    }
    return 1;
}

const Binding* scope::Add(Binding* binding)
{
    const std::unique_ptr<Binding> owned{binding};
    return owned ? Add(std::move(*owned)) : nullptr;
}

const Binding* scope::Add(Binding binding)
{
    if (!root_)
        root_ = new Level;
    std::string key = KeyOf(binding.Name());
    return &root_->bindings.insert_or_assign(std::move(key), std::move(binding)).first->second;
}

const Binding* scope::Lookup(const char* name) const
{
    return name ? Lookup(std::string_view{name}) : nullptr;
}

const Binding* scope::Lookup(std::string_view name) const
{
    const std::string key = KeyOf(name);
    for (const scope* level = this; level; level = level->Below()) {
        if (!level->root_)
            continue;
        const auto& bindings = level->root_->bindings;
        if (const auto found = bindings.find(key); found != bindings.end())
            return &found->second;
    }
    return nullptr;
}

int scope::Unbind(const char* name)
{
    return name && Unbind(std::string_view{name});
}

bool scope::Unbind(std::string_view name)
{
    const std::string key = KeyOf(name);
    for (const scope* level = this; level; level = level->Below()) {
        if (level->root_ && level->root_->bindings.erase(key))
            return true;
    }
    return false;
}

const Binding* scope::BindVariable(const char* name, const Ufo* variable)
{
    return variable ? Add({name, UfoPtr{variable->Clone(CloneView)}}) : nullptr;
}

void scope::BindProcedure(const char* name, void* procedure, int parameterCount, int typeCode)
{
    const int greatest = std::clamp(parameterCount, 0, kMostParameters);
    Add({name, FunctionSignature{func_type::Procedure, ProcedureResult(typeCode), 0, greatest, procedure}});
}

void scope::BindExpression(const char* name, node* expression)
{
    Add({name, NodePtr{expression}});
}

void scope::bind(const char* name, func_type number, node_type result, int greatest, int least)
{
    Add({name, FunctionSignature{number, result, least, greatest}});
}

void scope::bind(const char* name, node_operator code)
{
    Add({name, code});
}
