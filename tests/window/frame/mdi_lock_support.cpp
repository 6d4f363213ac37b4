/*
 * Waits for a flag set on the child's thread.
 */
#include "window/frame/mdi_lock_support.h"

#include <atomic>
#include <memory>

bool RoundTrip(MdiThread& child)
{
    // Shared, since the task may outlive this call.
    const auto done = std::make_shared<std::atomic<bool>>(false);
    child.RunOnThread([done] { *done = true; });
    return WaitServingSentMessages([&] { return done->load(); });
}
