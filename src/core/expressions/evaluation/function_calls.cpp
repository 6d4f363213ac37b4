// Computes the built-in functions of expressions, by the same routines that compiled code calls.
#include <morvane/evaluate.h>

#include "core/expressions/evaluation/function_table.h"
#include "core/expressions/tree/operand_stack.h"
#include "core/stack/stack_text.h"

#include <morvane/arithmetic.h>
#include <morvane/dates.h>
#include <morvane/directories.h>
#include <morvane/errors.h>
#include <morvane/ini_files.h>
#include <morvane/patterns.h>
#include <morvane/strings.h>

#include <cmath>

namespace {

using enum func_type;

constexpr long kWholeLength = -1;
constexpr long kDefaultRepeatLength = 255;
constexpr char kDefaultPicture[] = "S255";

// The arguments of one call, each evaluated when it is asked for. Bound procedures may have side effects, so no
// statement asks for two of them in an order that the compiler is free to choose.
class Arguments {
public:
    Arguments(EVALUATOR& evaluator, const CallNode& call) : evaluator{evaluator}, call{call}, stack{evaluator} {}

    bool Has(size_t index) const { return call.Argument(index); }
    size_t Count() const { return call.ArgumentCount(); }

    // An omitted argument is pushed as the empty text.
    void Push(size_t index) { stack.Push(call.Argument(index)); }
    long Long(size_t index, long omitted = 0) { return Has(index) ? stack.Long(*call.Argument(index)) : omitted; }
    double Real(size_t index, double omitted = 0)
    {
        return Has(index) ? call.Argument(index)->Real(evaluator) : omitted;
    }

private:
    EVALUATOR& evaluator;
    const CallNode& call;
    OperandStack stack;
};

bool HasRequiredArguments(const CallNode& call)
{
    const BuiltInFunction* const function = FindBuiltInFunction(call.Function());
    for (unsigned index = 0; function && index < function->required; ++index) {
        if (!call.Argument(index))
            return false;
    }
    return true;
}

long RefuseNumber()
{
    SetError(Error::ParameterOmitted);
    return 0;
}

void RefuseText()
{
    SetError(Error::ParameterOmitted);
    Mor$PushNull();
}

void PushChoice(Arguments& arguments)
{
    const long choice = arguments.Long(0);
    const long last = arguments.Count() - 1;
    if (last == 0)
        return Mor$PushLong(choice != 0);
    const long index = choice >= 1 && choice < last ? choice : last;
    return arguments.Has(index) ? arguments.Push(index) : RefuseText();
}

void PushIniValue(Arguments& arguments)
{
    enum { Section, Entry, Default, File };
    if (!arguments.Has(Entry))
        return arguments.Push(Default);
    for (const int index : {File, Default, Entry, Section})
        arguments.Push(index);
    Mor$GETINI();
}

void PushFormatted(Arguments& arguments)
{
    if (!arguments.Has(1)) {
        arguments.Push(0);
        return Mor$StackFORMAT(kDefaultPicture);
    }
    arguments.Push(1);
    arguments.Push(0);
    Mor$StackFORMAT2();
}

void PushDeformatted(Arguments& arguments)
{
    if (arguments.Has(1))
        arguments.Push(1);
    arguments.Push(0);
    return arguments.Has(1) ? Mor$StackDEFORMAT2() : Mor$StackDEFORMAT(nullptr);
}

// The functions that replace the text of their first argument on the value stack.
void TransformText(func_type function, Arguments& arguments)
{
    arguments.Push(0);
    switch (function) {
    case Sub: {
        const long start = arguments.Long(1, 1);
        return Mor$StackSUB(start, arguments.Long(2, kWholeLength));
    }
    case Clip: return Mor$StackCLIP();
    case All: return Mor$StackALL(std::max(arguments.Long(1, kDefaultRepeatLength), 0L));
    case Center: return Mor$StackCENTER(arguments.Long(1, kWholeLength));
    case Left: return Mor$StackLEFT(arguments.Long(1, kWholeLength));
    case Right: return Mor$StackRIGHT(arguments.Long(1, kWholeLength));
    case Lower: return Mor$StackLOWER();
    case Upper: return Mor$StackUPPER();
    case Path:
    case Shortpath: return Mor$SHORTPATH();
    case Longpath: return Mor$LONGPATH();
    case Quote: return Mor$QUOTE(arguments.Long(1));
    case Unquote: return Mor$UNQUOTE();
    default: Mor$STACKpop(); return RefuseText();
    }
}

long FindInList(Arguments& arguments)
{
    unsigned char count = 0;
    for (size_t index = arguments.Count() - 1; index > 0; --index) {
        if (arguments.Has(index)) {
            arguments.Push(index);
            ++count;
        }
    }
    arguments.Push(0);
    return Mor$StackINLIST(count);
}

// The functions that look for one text in another.
long Search(func_type function, Arguments& arguments)
{
    arguments.Push(1);
    arguments.Push(0);
    if (function == Match)
        return Mor$MATCH(arguments.Long(2, MatchMode::Wild));
    if (function == Strpos)
        return Mor$REGULAR(arguments.Long(2));
    const long step = arguments.Long(2);
    return Mor$StackINSTRING(step, arguments.Long(3, 1));
}

long PopFirstCharacter()
{
    PoppedValue value;
    return value.text().empty() ? 0 : static_cast<unsigned char>(value.text().front());
}

// The functions of LONG arguments.
long CalculateLong(func_type function, Arguments& arguments)
{
    const long first = arguments.Long(0);
    const long second = arguments.Long(1);
    switch (function) {
    case Int: return first;
    case Null: return first == 0;
    case Random: return Mor$RANDOM(first, second);
    case Band: return first & second;
    case Bor: return first | second;
    case Bxor: return first ^ second;
    case Bshift: return Mor$BSHIFT(first, second);
    case Today: return Mor$TODAY();
    case Clock: return Mor$CLOCK();
    case Date: return Mor$DATE(first, second, arguments.Long(2));
    case Day: return Mor$DAY(first);
    case Month: return Mor$MONTH(first);
    case Year: return Mor$YEAR(first);
    default: return RefuseNumber();
    }
}

} // namespace

void EVALUATOR::StringFunction(CallNode* call)
{
    if (!call)
        return Mor$PushNull();
    if (!HasRequiredArguments(*call))
        return RefuseText();

    Arguments arguments{*this, *call};
    switch (call->Function()) {
    case Chr: {
        const char character = static_cast<char>(arguments.Long(0));
        return PushText({&character, 1});
    }
    case Age: {
        const long birth = arguments.Long(0);
        return Mor$StackAGE(birth, arguments.Has(1) ? arguments.Long(1) : Mor$TODAY());
    }
    case Format: return PushFormatted(arguments);
    case Deformat: return PushDeformatted(arguments);
    case Choose: return PushChoice(arguments);
    case Getini: return PushIniValue(arguments);
    default: return TransformText(call->Function(), arguments);
    }
}

long EVALUATOR::LongFunction(CallNode* call)
{
    if (!call)
        return 0;
    if (!HasRequiredArguments(*call))
        return RefuseNumber();

    Arguments arguments{*this, *call};
    switch (call->Function()) {
    case Len: arguments.Push(0); return Mor$StackLen();
    case Numeric: arguments.Push(0); return Mor$StackNUMERIC();
    case Val: arguments.Push(0); return PopFirstCharacter();
    case Instring:
    case Match:
    case Strpos: return Search(call->Function(), arguments);
    case Inlist: return FindInList(arguments);
    case Inrange: {
        const double value = arguments.Real(0);
        const double low = arguments.Real(1);
        const double high = arguments.Real(2);
        return low <= value && value <= high;
    }
    default: return CalculateLong(call->Function(), arguments);
    }
}

double EVALUATOR::RealFunction(CallNode* call)
{
    if (!call)
        return 0;
    if (!HasRequiredArguments(*call))
        return RefuseNumber();

    Arguments arguments{*this, *call};
    const double x = arguments.Real(0);
    switch (call->Function()) {
    case Abs: return std::fabs(x);
    case Round: return Mor$ROUND(x, arguments.Real(1, 1));
    case Sqrt: return Mor$SQRT(x);
    case Loge: return Mor$LOGE(x);
    case Log10: return Mor$LOG10(x);
    case Sin: return Mor$SIN(x);
    case Cos: return Mor$COS(x);
    case Tan: return Mor$TAN(x);
    case Asin: return Mor$ASIN(x);
    case Acos: return Mor$ACOS(x);
    case Atan: return Mor$ATAN(x);
    default: return RefuseNumber();
    }
}
