#include <morvane/ufo_values.h>

#include <morvane/value_stack.h>

namespace {

constexpr int kLastIntegerKind = 1;
constexpr int kLastRealKind = 3;

} // namespace

ComputedUfo::ComputedUfo(UfoExpression* node) : node_{node} {}

ComputedUfo::~ComputedUfo()
{
    Free();
}

void ComputedUfo::Free()
{
    if ((flags_ & kOwnsNode) && node_)
        node_->Release();
    node_ = nullptr;
}

Ufo* ComputedUfo::AClone(char) const
{
    auto* clone = new ComputedUfo{node_};
    clone->flags_ &= ~kOwnsNode;
    return clone;
}

int ComputedUfo::Type() const
{
    return BaseType();
}

int ComputedUfo::BaseType() const
{
    const int kind = node_->ResultKind();
    if (kind < 0 || kind > kLastRealKind)
        return TypeCode::String;
    return kind <= kLastIntegerKind ? TypeCode::Long : TypeCode::Real;
}

char* ComputedUfo::Address() const
{
    return nullptr;
}

unsigned ComputedUfo::Size() const
{
    return 0;
}

void ComputedUfo::Push() const
{
    node_->EvaluateAndPush();
}

void ComputedUfo::DPush() const
{
    Push();
    Mor$Stack2DStack();
}

double ComputedUfo::Real() const
{
    return node_->EvaluateReal();
}

long ComputedUfo::Long() const
{
    return node_->EvaluateLong();
}

void ComputedUfo::ToMem(vmem&) const
{
    TypingError(UfoReadOnly);
}

void ComputedUfo::FromMem(vmem&)
{
    TypingError(UfoReadOnly);
}

void ComputedUfo::Clear(char)
{
    TypingError(UfoReadOnly);
}

void ComputedUfo::Assign(long)
{
    TypingError(UfoReadOnly);
}

void ComputedUfo::Assign(double)
{
    TypingError(UfoReadOnly);
}

void ComputedUfo::Assign(const Ufo&)
{
    TypingError(UfoReadOnly);
}
