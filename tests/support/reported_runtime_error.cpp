#include "foundation/system/system_settings.h"
#include "support/protected_call.h"
#include "support/values.h"

#include <windows.h>

#include <map>
#include <mutex>

namespace {

// The hook is the process's, and threads that open windows at once are inside at once: the first one in puts the hook
// in and the last one out puts the previous one back.
std::mutex hookLock;
int threadsInside = 0;
void* previousHook = nullptr;

std::map<DWORD, RuntimeErrorReport> reported; // by thread, under the lock

void AbandonBody(int number)
{
    RuntimeErrorReport report{number, Pop()};
    {
        const std::scoped_lock held{hookLock};
        reported[GetCurrentThreadId()] = std::move(report);
    }
    RaiseLong(number);
}

void Enter()
{
    const std::scoped_lock held{hookLock};
    if (threadsInside++ == 0) {
        previousHook = reinterpret_cast<void*>(systemSettings.HookAs<void(int)>(Hook::FatalError));
        systemSettings.SetHook(Hook::FatalError, reinterpret_cast<void*>(AbandonBody));
    }
}

RuntimeErrorReport Leave()
{
    const std::scoped_lock held{hookLock};
    if (--threadsInside == 0)
        systemSettings.SetHook(Hook::FatalError, previousHook);
    const auto entry = reported.find(GetCurrentThreadId());
    if (entry == reported.end())
        return {};
    RuntimeErrorReport report = std::move(entry->second);
    reported.erase(entry);
    return report;
}

} // namespace

RuntimeErrorReport ReportedRuntimeError(const std::function<void()>& body)
{
    Enter();
    RaisedLong(body);
    return Leave();
}
