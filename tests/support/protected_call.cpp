#include "support/protected_call.h"

#include "support/faults.h"

namespace {

class CatchingGuard final : public CPPEH {
public:
    CatchingGuard(unsigned mask, const std::function<void()>& body) : CPPEH{mask}, body{body} { _ProtectedRun(this); }

    void MOR_CDECL Body() override { body(); }

    bool MOR_CDECL CatchLong(int code) override
    {
        longCode = code;
        return true;
    }

    bool MOR_CDECL CatchAll() override
    {
        exceptionCode = exception->ExceptionRecord->ExceptionCode;
        return true;
    }

    std::optional<int> longCode;
    std::optional<DWORD> exceptionCode;

private:
    const std::function<void()>& body;
};

} // namespace

std::optional<DWORD> RaisedException(const std::function<void()>& body)
{
    const ExpectedFaults expected;
    return CatchingGuard{CPPEH::catchAll, body}.exceptionCode;
}

std::optional<int> RaisedLong(const std::function<void()>& body)
{
    return CatchingGuard{CPPEH::catchLong, body}.longCode;
}
