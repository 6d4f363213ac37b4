#include "benchmark.h"

#include "support/records.h"

#include <morvane/any.h>
#include <morvane/evaluate.h>
#include <morvane/value_stack.h>

namespace {

constexpr int kRounds = 20000;

void CompareFilterWithText()
{
    constexpr char kFilter[] = "Qty > 2 AND Qty * Price <= 5000 AND (Stock <> 0 OR NOT Held)";
    const NodePtr filter{Mor$ParseCString(kFilter)};
    Compare(
        "a parsed numeric filter / EVALUATE of its text", 0.2,
        [&] {
            for (int round = 0; round < kRounds; ++round)
                Keep(EvaluateCondition(filter.get()));
        },
        [&] {
            for (int round = 0; round < kRounds; ++round) {
                Mor$PushCString(kFilter);
                Mor$Evaluate();
                Keep(Mor$PopLong());
            }
        });
}

void CompareLongTextWithShortOnes()
{
    constexpr int kPieces = 10;
    const auto parse = [](int terms, int times) {
        std::string text = "0";
        while (terms--)
            text += " OR Qty = 1";
        return [text, times] {
            for (int round = 0; round < times; ++round)
                Mor$FreeParsed(Mor$ParseCString(text.c_str()));
        };
    };
    Compare("parsing one long text / ten of a tenth its length", 1.5, parse(kRounds, 1),
            parse(kRounds / kPieces, kPieces));
}

} // namespace

int main()
{
    using namespace Declare;
    DeclaredRecord record{Long("Qty"), Real("Price"), Long("Stock"), Byte("Held")};
    record.Set("Qty", 3);
    record.Set("Price", "411.5");
    Mor$BindG(record.View().get());
    CompareFilterWithText();
    CompareLongTextWithShortOnes();
}
