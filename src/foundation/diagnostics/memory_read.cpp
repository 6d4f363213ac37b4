#include "foundation/diagnostics/memory_read.h"

#include <morvane/exceptions.h>

#include <cstdint>

namespace {

// A fault ends the copy: the catch-all answers that the body is to be abandoned.
class MemoryReadGuard final : public CPPEH {
public:
    MemoryReadGuard(const void* source, void* destination, std::size_t count)
        : CPPEH{catchAll}, source{static_cast<const volatile std::uint8_t*>(source)},
          destination{static_cast<std::uint8_t*>(destination)}, count{count}
    {
    }

    void MOR_CDECL Body() override
    {
        while (copied < count) {
            destination[copied] = source[copied];
            ++copied;
        }
    }

    bool MOR_CDECL CatchAll() override { return true; }

    std::size_t Copied() const { return copied; }

private:
    const volatile std::uint8_t* source;
    std::uint8_t* destination;
    std::size_t count;
    std::size_t copied = 0;
};

constexpr DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD writable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

bool HasAccess(const void* address, std::size_t count, DWORD access)
{
    auto at = reinterpret_cast<std::uintptr_t>(address);
    if (count == 0)
        return true;
    if (at == 0 || at + count < at)
        return false;
    const std::uintptr_t end = at + count;
    while (at < end) {
        MEMORY_BASIC_INFORMATION region{};
        if (VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region) == 0)
            return false;
        if (region.State != MEM_COMMIT || !(region.Protect & access) || (region.Protect & PAGE_GUARD))
            return false;
        at = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
        if (at == 0)
            break;
    }
    return true;
}

} // namespace

std::size_t ProtectedRead(const void* address, void* buffer, std::size_t count)
{
    if (!buffer || count == 0)
        return 0;
    MemoryReadGuard guard{address, buffer, count};
    _ProtectedRun(&guard);
    return guard.Copied();
}

bool IsReadableMemory(const void* address, std::size_t count)
{
    return HasAccess(address, count, readable);
}

bool IsWritableMemory(const void* address, std::size_t count)
{
    return HasAccess(address, count, writable);
}
