#include "foundation/system/system_settings.h"
#include "support/protected_call.h"
#include "support/values.h"

namespace {

RuntimeErrorReport reported;

void AbandonBody(int number)
{
    reported = {number, Pop()};
    RaiseLong(number);
}

} // namespace

RuntimeErrorReport ReportedRuntimeError(const std::function<void()>& body)
{
    void* const previous = reinterpret_cast<void*>(systemSettings.HookAs<void(int)>(Hook::FatalError));
    systemSettings.SetHook(Hook::FatalError, reinterpret_cast<void*>(AbandonBody));
    RaisedLong(body);
    systemSettings.SetHook(Hook::FatalError, previous);
    return std::exchange(reported, {});
}
