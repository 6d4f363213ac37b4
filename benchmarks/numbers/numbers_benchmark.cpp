// FORMAT against snprintf, and decimal arithmetic against OLE's and against GCC's decimal floating point.
#include "benchmark.h"

#include <morvane/decimal.h>
#include <morvane/pictures.h>

#include <windows.h>

#include <oleauto.h>

#include <decimal/decimal>

#include <cstring>

namespace {

using std::decimal::decimal128;
using std::decimal::make_decimal128;

constexpr int Rounds = 20'000;
constexpr unsigned Places = 2;

// 1234567890123.45 and 7654321098765.43, as DECIMAL(15,2) fields.
constexpr uint8_t FieldA[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x23, 0x45};
constexpr uint8_t FieldB[] = {0x07, 0x65, 0x43, 0x21, 0x09, 0x87, 0x65, 0x43};
constexpr ULONGLONG DigitsA = 123'456'789'012'345, DigitsB = 765'432'109'876'543;

template <typename Work>
auto Repeated(Work work)
{
    return [work] {
        for (int round = 0; round < Rounds; ++round)
            work();
    };
}

DECIMAL OleDecimal(ULONGLONG digits)
{
    DECIMAL number{};
    number.scale = Places;
    number.Lo64 = digits;
    return number;
}

void PushOperands()
{
    Mor$DPushDec(FieldA, sizeof FieldA, Places);
    Mor$DPushDec(FieldB, sizeof FieldB, Places);
}

// One operation as each side does it, with its result worked out beforehand.
struct Operation {
    const char* oleLine;
    const char* decimal128Line;
    void (*library)();
    decltype(VarDecAdd)* ole;
    decimal128 (*gcc)(decimal128 a, decimal128 b);
    const char* expectedText;
    decimal128 expected;
};

bool LibraryAnswers(const Operation& operation)
{
    PushOperands();
    operation.library();
    char text[80];
    DecPopText(text, sizeof text);
    return std::strcmp(text, operation.expectedText) == 0;
}

bool OleAnswers(const Operation& operation)
{
    DECIMAL a = OleDecimal(DigitsA), b = OleDecimal(DigitsB), result;
    BSTR text = nullptr;
    if (FAILED(operation.ole(&a, &b, &result)) || FAILED(VarBstrFromDec(&result, LOCALE_INVARIANT, 0, &text)))
        return false;
    char narrow[80] = {};
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    SysFreeString(text);
    // OLE keeps 28 or 29 significant digits, fewer than the library, so only the leading ones are compared.
    return std::strncmp(narrow, operation.expectedText, 16) == 0;
}

decimal128 Decimal128Of(ULONGLONG digits)
{
    return make_decimal128(static_cast<long long>(digits), -static_cast<int>(Places));
}

// Made once: making a decimal128 from a coefficient and an exponent takes a multiplication for each power of ten.
const decimal128 Decimal128A = Decimal128Of(DigitsA), Decimal128B = Decimal128Of(DigitsB);

// The operands pass through memory that the compiler cannot see into, so that it cannot work the result out
// beforehand.
decimal128 Decimal128Result(const Operation& operation)
{
    decimal128 a = Decimal128A, b = Decimal128B;
    Keep(a);
    Keep(b);
    return operation.gcc(a, b);
}

void CompareDecimals(const Operation& operation)
{
    // OLE and GCC work on numbers that are ready in memory, so the time of loading the operands is taken off.
    const auto loadingWork = Repeated([] {
        PushOperands();
        DecDrop();
        DecDrop();
    });
    const auto wholeWork = Repeated([&] {
        PushOperands();
        operation.library();
        DecDrop();
    });
    const auto oleWork = Repeated([&] {
        DECIMAL a = OleDecimal(DigitsA), b = OleDecimal(DigitsB), result;
        operation.ole(&a, &b, &result);
        Keep(result);
    });
    const auto gccWork = Repeated([&] { Keep(Decimal128Result(operation)); });
    // The four take turns, as the two sides of Compare do, so that a busy moment spoils one run of each.
    constexpr int Runs = 9;
    double loading = std::numeric_limits<double>::max(), whole = loading, ole = loading, gcc = loading;
    for (int run = 0; run < Runs; ++run) {
        loading = std::min(loading, Seconds(loadingWork, 1));
        whole = std::min(whole, Seconds(wholeWork, 1));
        ole = std::min(ole, Seconds(oleWork, 1));
        gcc = std::min(gcc, Seconds(gccWork, 1));
    }
    const bool libraryRight = LibraryAnswers(operation);
    if (!libraryRight || !OleAnswers(operation)) {
        PrintWrong(operation.oleLine);
    } else {
        PrintRatio(operation.oleLine, whole - loading, ole, 3);
        PrintRatio("  with the operands loaded from fields", whole, ole, 3);
    }
    if (!libraryRight || Decimal128Result(operation) != operation.expected)
        PrintWrong(operation.decimal128Line);
    else
        PrintRatio(operation.decimal128Line, whole - loading, gcc, 1);
}

} // namespace

int main()
{
    static char text[32];
    static volatile double amount = 1234567.89;
    static volatile long count = 1234567;
    Compare("FORMAT of a REAL with @N15.2 / snprintf", 2,
            Repeated([] { Mor$pictstorereal(text, 15, "@N15.2", amount); }),
            Repeated([] { std::snprintf(text, sizeof text, "%15.2f", amount); }));
    Mor$pictstorereal(text, 15, "@N15.2", amount);
    if (std::memcmp(text, "   1,234,567.89", 15) != 0)
        PrintWrong("FORMAT of a REAL with @N15.2 / snprintf");
    Compare("FORMAT of a LONG with @N11 / snprintf", 1, Repeated([] { Mor$pictstorelong(text, 11, "@N11", count); }),
            Repeated([] { std::snprintf(text, sizeof text, "%11ld", count); }));
    Mor$pictstorelong(text, 11, "@N11", count);
    if (std::memcmp(text, "  1,234,567", 11) != 0)
        PrintWrong("FORMAT of a LONG with @N11 / snprintf");

    // The expected values were worked out with another program's exact decimal arithmetic.
    const Operation operations[] = {
        {"Decimal sum / VarDecAdd", "Decimal sum / _Decimal128", Mor$DecAdd, VarDecAdd,
         [](decimal128 a, decimal128 b) { return a + b; }, "8888888988888.88", make_decimal128(888888898888888LL, -2)},
        {"Decimal product / VarDecMul", "Decimal product / _Decimal128", Mor$DecMul, VarDecMul,
         [](decimal128 a, decimal128 b) { return a * b; }, "9449779049230244459685292.3335",
         make_decimal128(944977904923LL, 13) + make_decimal128(244459685292'3335LL, -4)},
        {"Decimal quotient / VarDecDiv", "Decimal quotient / _Decimal128", Mor$DecDivide, VarDecDiv,
         [](decimal128 a, decimal128 b) { return a / b; }, "0.16129031878772033601592124156317",
         make_decimal128(1612903187877203360LL, -19) + make_decimal128(159212415631709LL, -34)},
    };
    for (const Operation& operation : operations)
        CompareDecimals(operation);
}
