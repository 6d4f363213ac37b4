#include <morvane/evaluate.h>

#include "core/expressions/parsing/parser.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/thread_record.h"

#include <morvane/errors.h>
#include <morvane/exceptions.h>
#include <morvane/expression_printing.h>
#include <morvane/value_stack.h>

// The table pointer, the scope, the parser and the print engine; the run-time's own evaluator adds its state.
static_assert(sizeof(EVALUATOR) == 16);

namespace {

// Holds a thread's evaluator in its record.
struct ThreadEvaluator final : ThreadService {
    static constexpr auto recordField = &THREAD::evaluator;

    ~ThreadEvaluator() override { delete std::exchange(evaluator, nullptr); }

    EVALUATOR* evaluator = nullptr;
};

class RuntimeEvaluator final : public EVALUATOR {
public:
    void SetState(SharedAttachment* state) override
    {
        if (!madeFor)
            madeFor = state;
    }

    SharedAttachment* ReleaseState(SharedAttachment* state) override
    {
        if (state != madeFor)
            return nullptr;
        delete this;
        return state;
    }

    bool AssignVariable(NodeKind kind, Ufo& target, node& tree) override
    {
        if (kind != NodeKind::Variable)
            return false;
        target.Assign(*UfoPtr{tree.MakeUfo(*this)});
        return true;
    }

private:
    SharedAttachment* madeFor = nullptr;
};

EVALUATOR* NewEvaluator()
{
    if (const auto factory = systemSettings.evaluatorFactory)
        return static_cast<EVALUATOR*>(factory());
    return new RuntimeEvaluator;
}

template <typename Part>
Part* Exchange(std::unique_ptr<Part>& part, Part* replacement)
{
    if (replacement) {
        std::ignore = part.release();
        part.reset(replacement);
    }
    return part.get();
}

} // namespace

EVALUATOR* EVALUATOR::CURRENT()
{
    THREAD* const thread = ThreadSlot::Get();
    if (!thread) {
        RaiseLong(LongException::NoMemory);
        return nullptr;
    }
    EVALUATOR*& evaluator = ServiceOf<ThreadEvaluator>(*thread).evaluator;
    if (!evaluator) {
        evaluator = NewEvaluator();
        if (evaluator)
            evaluator->SetState(RtlState());
        else
            RaiseLong(LongException::NoEvaluator);
    }
    return evaluator;
}

EVALUATOR::EVALUATOR() : scope_{std::make_unique<scope>()}, parser_{std::make_unique<ExprParser>(*this)} {}

EVALUATOR::~EVALUATOR()
{
    if (auto* const holder = FindService<ThreadEvaluator>(); holder && holder->evaluator == this)
        holder->evaluator = nullptr;
}

scope* EVALUATOR::Scope(scope* replacement)
{
    return Exchange(scope_, replacement);
}

ExprParser* EVALUATOR::Parser(ExprParser* replacement)
{
    return Exchange(parser_, replacement);
}

PrintEngine* EVALUATOR::Engine(PrintEngine* replacement)
{
    if (!engine_ && !replacement)
        engine_ = std::make_unique<PrintEngine>();
    return Exchange(engine_, replacement);
}

node* EVALUATOR::Parse(const char* text)
{
    return text && *text && Parser() && Scope() ? Parser()->Parse(text, *Scope()).release() : nullptr;
}

node* EVALUATOR::ParseR(const char** text)
{
    return text && *text && **text && Parser() && Scope() ? Parser()->ParseR(text, *Scope()).release() : nullptr;
}

Ufo* EVALUATOR::Variable(const char* name)
{
    if (!name)
        return nullptr;
    if (const Binding* binding = Scope() ? Scope()->Lookup(name) : nullptr)
        return binding->CloneVariable();
    if (CurrentError() != Error::None)
        return nullptr;
    if (Scope())
        Error(static_cast<int>(Error::NotBound), name);
    else
        Error(static_cast<int>(Error::UnknownEvaluationContext), nullptr);
    return nullptr;
}

void EVALUATOR::Push(node* tree)
{
    return tree ? tree->Push(*this) : Mor$PushNull();
}

long EVALUATOR::Long(node* tree)
{
    return tree ? tree->Long(*this) : 0;
}

double EVALUATOR::Real(node* tree)
{
    return tree ? tree->Real(*this) : 0;
}

bool EVALUATOR::Bool(node* tree)
{
    return tree && tree->Bool(*this);
}

Ufo* EVALUATOR::MakeUfo(node* tree)
{
    return tree ? tree->MakeUfo(*this) : nullptr;
}

void EVALUATOR::AssignTo(Ufo& target, node* tree)
{
    if (tree && AssignVariable(tree->Kind(), target, *tree))
        return;
    switch (tree ? tree->Type() : node_type::String) {
    case node_type::Long: return target.Assign(Long(tree));
    case node_type::Real: return target.Assign(Real(tree));
    case node_type::Condition:
        if (Bool(tree))
            return target.Assign(1);
        Mor$PushNull();
        break;
    default: Push(tree); break;
    }
    target.Pop();
}

bool EVALUATOR::CheckArity(const CallNode* call, int count)
{
    return call && count >= call->Signature().least && count <= call->Signature().greatest;
}

void EVALUATOR::SetState(SharedAttachment*) {}

SharedAttachment* EVALUATOR::ReleaseState(SharedAttachment*)
{
    return nullptr;
}

void EVALUATOR::Error(int code, const char* text)
{
    parser_->Error(code, text);
}

void EVALUATOR::RunTimeError(int code, const char* module)
{
    parser_->RunTimeError(code, module);
}
