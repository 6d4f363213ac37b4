#include "core/expressions/evaluation/function_table.h"

namespace {

using enum func_type;
using enum node_type;

// In the order of their numbers.
// clang-format off
constexpr BuiltInFunction kFunctions[] = {
    {"MEMORY", Memory, Long, 1, 1, 1},
    {"SUB", Sub, String, 1, 3, 1},
    {"INSTRING", Instring, Long, 2, 4, 2},
    {"CLIP", Clip, String, 1, 1, 1},
    {"ALL", All, String, 1, 2, 1},
    {"CENTER", Center, String, 1, 2, 1},
    {"CHR", Chr, String, 1, 1, 1},
    {"DEFORMAT", Deformat, String, 1, 2, 1},
    {"FORMAT", Format, String, 2, 2, 1},
    {"LEFT", Left, String, 1, 2, 1},
    {"LEN", Len, Long, 1, 1, 1},
    {"LOWER", Lower, String, 1, 1, 1},
    {"NUMERIC", Numeric, Long, 1, 1, 1},
    {"RIGHT", Right, String, 1, 2, 1},
    {"UPPER", Upper, String, 1, 1, 1},
    {"VAL", Val, Long, 1, 1, 1},
    {"ABS", Abs, Real, 1, 1, 1},
    {"INRANGE", Inrange, Long, 3, 3, 3},
    {"INT", Int, Long, 1, 1, 1},
    {"LOGE", Loge, Real, 1, 1, 1},
    {"LOG10", Log10, Real, 1, 1, 1},
    {"RANDOM", Random, Long, 2, 2, 2},
    {"ROUND", Round, Real, 2, 2, 1},
    {"SQRT", Sqrt, Real, 1, 1, 1},
    {"SIN", Sin, Real, 1, 1, 1},
    {"COS", Cos, Real, 1, 1, 1},
    {"TAN", Tan, Real, 1, 1, 1},
    {"ASIN", Asin, Real, 1, 1, 1},
    {"ACOS", Acos, Real, 1, 1, 1},
    {"ATAN", Atan, Real, 1, 1, 1},
    {"BAND", Band, Long, 2, 2, 2},
    {"BOR", Bor, Long, 2, 2, 2},
    {"BXOR", Bxor, Long, 2, 2, 2},
    {"BSHIFT", Bshift, Long, 2, 2, 2},
    {"TODAY", Today, Long, 0, 0, 0},
    {"CLOCK", Clock, Long, 0, 0, 0},
    {"DATE", Date, Long, 3, 3, 3},
    {"DAY", Day, Long, 1, 1, 1},
    {"MONTH", Month, Long, 1, 1, 1},
    {"YEAR", Year, Long, 1, 1, 1},
    {"AGE", Age, String, 1, 2, 1},
    {"CHOOSE", Choose, String, 1, 25, 1},
    {"INLIST", Inlist, Long, 3, 25, 1},
    {"GETINI", Getini, String, 2, 4, 1},
    {"MATCH", Match, Long, 2, 3, 2},
    {"NULL", Null, Long, 1, 1, 1},
    {"SQL", Sql, Condition, 0, 0, 0},
    {"STRPOS", Strpos, Long, 2, 3, 2},
    {"PATH", Path, String, 0, 1, 0},
    {"LONGPATH", Longpath, String, 0, 1, 0},
    {"SHORTPATH", Shortpath, String, 0, 1, 0},
    {"QUOTE", Quote, String, 2, 2, 1},
    {"UNQUOTE", Unquote, String, 1, 1, 1},
};
// clang-format on

static_assert(std::size(kFunctions) == static_cast<size_t>(Unquote));

} // namespace

std::span<const BuiltInFunction> BuiltInFunctions()
{
    return kFunctions;
}

const BuiltInFunction* FindBuiltInFunction(func_type number)
{
    const size_t index = static_cast<size_t>(number) - 1;
    return index < std::size(kFunctions) ? &kFunctions[index] : nullptr;
}

NodePtr MakeCall(func_type function, NodePtr argument)
{
    const BuiltInFunction* const entry = FindBuiltInFunction(function);
    if (!entry || entry->greatest == 0)
        return nullptr;
    NodePtr call =
        NewNode<CallNode>(entry->name, FunctionSignature{function, entry->result, entry->least, entry->greatest});
    call->Operands().front() = std::move(argument);
    return call;
}
