// Moving 64-bit integers and REALs by way of the decimal stack.
#include "core/decimal/dec_stack.h"

#include <morvane/decimal.h>
#include <morvane/int64.h>
#include <morvane/storage.h>

namespace {

// A full stack raises the long exception first; NoDecimal is the answer once a handler has
// resumed.
template <typename Integer>
int PushInteger(const Integer* value, void (DecEntry::*load)(const Integer*))
{
    DecEntry* const entry = PushDecEntry();
    if (!entry)
        return Int64Status::NoDecimal;
    (entry->*load)(value);
    return Int64Status::Done;
}

// An empty stack has a status of its own here, so it raises nothing.
template <typename Integer>
int PopInteger(Integer* value, int (DecEntry::*store)(Integer*))
{
    *value = 0;
    // The depth is tested before Pop, which would raise Failure::Empty. A thread without a stack
    // gets one here, and a failure to make it still raises.
    DecStack* const stack = ThreadDecStack();
    return stack && stack->Depth() != 0 ? (stack->Pop()->*store)(value) : Int64Status::NoDecimal;
}

} // namespace

MOR_API int Mor$i64DPush(const int64_t* a)
{
    return PushInteger(a, &DecEntry::FromInt64);
}

MOR_API int Mor$i64DPushU(const uint64_t* a)
{
    return PushInteger(a, &DecEntry::FromUInt64);
}

MOR_API int Mor$i64DPop(int64_t* a)
{
    return PopInteger(a, &DecEntry::ToInt64);
}

MOR_API int Mor$i64DPopU(uint64_t* a)
{
    return PopInteger(a, &DecEntry::ToUInt64);
}

// Here places comes before size, the reverse of the order Mor$DPopDec takes. After a failed push
// nothing is popped, as that would take an entry that belongs to the caller.
MOR_API void Mor$i64ToDecS(unsigned places, unsigned size, void* field, const int64_t* a)
{
    if (Mor$i64DPush(a) == Int64Status::Done)
        Mor$DPopDec(field, size, places);
}

MOR_API void Mor$i64ToDecU(unsigned places, unsigned size, void* field, const uint64_t* a)
{
    if (Mor$i64DPushU(a) == Int64Status::Done)
        Mor$DPopDec(field, size, places);
}

MOR_API int Mor$i64FromDecS(int64_t* a, unsigned places, unsigned size, const void* field)
{
    // A null field or a size of 0 pushes zero. The push answers no status, so the result is the
    // pop's alone.
    Mor$DPushDec(field, size, places);
    return Mor$i64DPop(a);
}

MOR_API int Mor$i64FromDecU(uint64_t* a, unsigned places, unsigned size, const void* field)
{
    Mor$DPushDec(field, size, places);
    return Mor$i64DPopU(a);
}

MOR_API void Mor$storedec(void* field, unsigned size, unsigned places, double value)
{
    Mor$DPushReal(value);
    Mor$DPopDec(field, size, places);
}

MOR_API void Mor$pstoredec(void* field, unsigned size, unsigned places, double value)
{
    Mor$DPushReal(value);
    Mor$DPopPdec(field, size, places);
}

// With size 3 and places 2, the bytes 01 23 45 (hex) load as 123.45, the first half-byte being the
// sign.
MOR_API double Mor$loaddec(const void* field, unsigned size, unsigned places)
{
    Mor$DPushDec(field, size, places);
    return Mor$DPopReal();
}

// The sign is the last half-byte here: with size 3 and places 2, 12 34 5D (hex) loads as -123.45.
MOR_API double Mor$ploaddec(const void* field, unsigned size, unsigned places)
{
    Mor$DPushPdec(field, size, places);
    return Mor$DPopReal();
}
