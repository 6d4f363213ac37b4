// Sending requests to drivers.
#pragma once

#include "data/files/callback_registry.h"
#include "data/files/callbacks.h"

#include <morvane/files.h>

#include <type_traits>

template <typename Argument>
RequestWord ToRequestWord(Argument argument)
{
    if constexpr (std::is_pointer_v<Argument>)
        return reinterpret_cast<RequestWord>(argument);
    else
        return static_cast<RequestWord>(argument);
}

// Runs a deferred initialisation that is due, routes the request, and makes the initialisation due again after a close.
int DispatchWithInitialisation(int request, RequestBlock& block, const RequestWord* arguments);

[[gnu::always_inline]] inline bool MayHaveCallbacks(const RequestBlock& block)
{
    return FileCallbackRegistry::MayHold(&block) ||
           (block.IsView() && FileCallbackRegistry::MayHold(static_cast<const Mor_VCBBLK&>(block).PrimaryFile()));
}

// Most requests have nothing to do on the way, and go to the driver without a further call or a lock.
[[gnu::always_inline]] inline int Dispatch(int request, RequestBlock& block, const RequestWord* arguments)
{
    const bool isSettled =
        !block.initialise || (block.IsFile() && request != DriverOp::Close && request != DriverOp::Destroy &&
                              (static_cast<Mor_FCBBLK&>(block).flags & FileFlag::Initialised));
    if (isSettled && !MayHaveCallbacks(block)) [[likely]]
        return block.entry(request, &block, arguments);
    return DispatchWithInitialisation(request, block, arguments);
}

// Sends a request through the dispatcher.
template <typename... Arguments>
[[gnu::always_inline]] inline int SendRequest(DriverOpcode request, RequestBlock* block, Arguments... arguments)
{
    const RequestWord words[]{ToRequestWord(arguments)..., 0};
    return Dispatch(request, *block, words);
}

// Sends a request straight to an entry: no initialisation runs and no callback sees it.
template <typename... Arguments>
int CallDriver(DriverEntry entry, DriverOpcode request, RequestBlock* block, Arguments... arguments)
{
    const RequestWord words[]{ToRequestWord(arguments)..., 0};
    return entry(request, block, words);
}
