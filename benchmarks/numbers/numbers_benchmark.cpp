// FORMAT against snprintf, and decimal arithmetic against OLE's.
#include "benchmark.h"

#include <morvane/decimal.h>
#include <morvane/pictures.h>

#include <windows.h>

#include <oleauto.h>

namespace {

constexpr int Rounds = 20'000;
constexpr unsigned Places = 2;
constexpr uint8_t FieldA[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x23, 0x45};
constexpr uint8_t FieldB[] = {0x07, 0x65, 0x43, 0x21, 0x09, 0x87, 0x65, 0x43};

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

// OLE works on numbers that are ready in memory, so the time of loading the operands is taken off.
void CompareWithOle(const char* what, void (*operation)(), decltype(VarDecAdd)* oleOperation)
{
    const double loading = Seconds(Repeated([] {
        PushOperands();
        DecDrop();
        DecDrop();
    }));
    const double whole = Seconds(Repeated([=] {
        PushOperands();
        operation();
        DecDrop();
    }));
    const double ole = Seconds(Repeated([=] {
        DECIMAL a = OleDecimal(123'456'789'012'345), b = OleDecimal(765'432'109'876'543), result;
        oleOperation(&a, &b, &result);
        Keep(result);
    }));
    PrintRatio(what, whole - loading, ole, 3);
    PrintRatio("  with the operands loaded from fields", whole, ole, 3);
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
    Compare("FORMAT of a LONG with @N11 / snprintf", 2, Repeated([] { Mor$pictstorelong(text, 11, "@N11", count); }),
            Repeated([] { std::snprintf(text, sizeof text, "%11ld", count); }));
    CompareWithOle("Decimal sum / VarDecAdd", Mor$DecAdd, VarDecAdd);
    CompareWithOle("Decimal product / VarDecMul", Mor$DecMul, VarDecMul);
    CompareWithOle("Decimal quotient / VarDecDiv", Mor$DecDivide, VarDecDiv);
}
