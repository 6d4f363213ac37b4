#include "benchmark.h"

#include "support/records.h"

#include <morvane/any.h>
#include <morvane/evaluate.h>
#include <morvane/value_stack.h>

namespace {

constexpr int kRounds = 20000;

// Qty 3, Price 411.5, Stock 0 and Held 0 pass the filter: both sides count the rounds in which it held. Afterwards a
// Qty of 2 must fail it on both sides, which a filter that held whatever the row would not.
void CompareFilterWithText(DeclaredRecord& record)
{
    constexpr char kFilter[] = "Qty > 2 AND Qty * Price <= 5000 AND (Stock <> 0 OR NOT Held)";
    const NodePtr filter{Mor$ParseCString(kFilter)};
    int parsedHeld = 0, textHeld = 0;
    const auto textHolds = [&] {
        Mor$PushCString(kFilter);
        Mor$Evaluate();
        return Mor$PopLong() != 0;
    };
    const auto failsWithQtyTwo = [&] {
        record.Set("Qty", 2);
        const bool fails = !EvaluateCondition(filter.get()) && !textHolds();
        record.Set("Qty", 3);
        return fails;
    };
    Compare(
        "a parsed numeric filter / EVALUATE of its text", 0.2,
        [&] {
            parsedHeld = 0;
            for (int round = 0; round < kRounds; ++round)
                parsedHeld += EvaluateCondition(filter.get()) != 0;
        },
        [&] {
            textHeld = 0;
            for (int round = 0; round < kRounds; ++round)
                textHeld += textHolds();
        },
        [&] { return filter && parsedHeld == kRounds && textHeld == kRounds && failsWithQtyTwo(); });
}

// Both sides count the texts that parsed.
void CompareLongTextWithShortOnes()
{
    constexpr int kPieces = 10;
    int longParsed = 0, shortParsed = 0;
    const auto parse = [](int terms, int times, int& parsed) {
        std::string text = "0";
        while (terms--)
            text += " OR Qty = 1";
        return [text, times, &parsed] {
            parsed = 0;
            for (int round = 0; round < times; ++round) {
                node* const parsedTree = Mor$ParseCString(text.c_str());
                parsed += parsedTree != nullptr;
                Mor$FreeParsed(parsedTree);
            }
        };
    };
    Compare("parsing one long text / ten of a tenth its length", 1.5, parse(kRounds, 1, longParsed),
            parse(kRounds / kPieces, kPieces, shortParsed), [&] { return longParsed == 1 && shortParsed == kPieces; });
}

} // namespace

int main()
{
    using namespace Declare;
    DeclaredRecord record{Long("Qty"), Real("Price"), Long("Stock"), Byte("Held")};
    record.Set("Qty", 3);
    record.Set("Price", "411.5");
    Mor$BindG(record.View().get());
    CompareFilterWithText(record);
    CompareLongTextWithShortOnes();
}
