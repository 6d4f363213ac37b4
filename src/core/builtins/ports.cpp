// I/O ports. Windows lets a process use them only when a driver has granted it that.
#include <morvane/memory.h>

#include "foundation/errors/unwinding.h"

#include <morvane/errors.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include <intrin.h>

namespace {

// While one lives, a port instruction that Windows refuses is skipped.
class PortAccess : ExceptionFrame {
public:
    PortAccess() : ExceptionFrame{OnException} {}

    // The compiler cannot see that the handler runs in the middle of an instruction.
    bool Refused()
    {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        return refused;
    }

    ~PortAccess()
    {
        if (Refused())
            SetError(Error::AccessDenied);
    }

private:
    static EXCEPTION_DISPOSITION OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT* context, void*)
    {
        constexpr BYTE operandSizePrefix = 0x66;
        if (record->ExceptionCode != EXCEPTION_PRIV_INSTRUCTION)
            return ExceptionContinueSearch;
        static_cast<PortAccess*>(frame)->refused = true;
        context->Eip += *reinterpret_cast<const BYTE*>(context->Eip) == operandSizePrefix ? 2 : 1;
        return ExceptionContinueExecution;
    }

    bool refused = false;
};

} // namespace

void Mor$OUT(unsigned port, const void* variable, unsigned size)
{
    std::uint16_t value = 0;
    std::memcpy(&value, variable, size < sizeof value ? 1 : sizeof value);
    PortAccess access;
    size < sizeof value ? __outbyte(port, value) : __outword(port, value);
}

void Mor$IN(unsigned port, void* variable, unsigned size)
{
    PortAccess access;
    const std::uint32_t value = size < sizeof(std::uint16_t) ? __inbyte(port) : __inword(port);
    if (!access.Refused())
        std::memcpy(variable, &value, std::clamp<unsigned>(size, 1, sizeof value));
}
