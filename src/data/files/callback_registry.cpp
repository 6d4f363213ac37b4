#include "data/files/callback_registry.h"

#include "foundation/sync/locked.h"

#include <algorithm>
#include <unordered_map>

namespace {

CriticalSection section;
std::unordered_map<const RequestBlock*, RegistrationPtr> registrations;

} // namespace

int CallbackRegistration::FindCallback(const FileCallback* callback) const
{
    const auto found = std::ranges::find(callbacks, callback);
    return found == callbacks.end() ? kNotAttached : found - callbacks.begin();
}

RegistrationPtr FileCallbackRegistry::FindRegistration(const RequestBlock* block)
{
    if (!MayHold(block))
        return nullptr;
    const Locked locked{section};
    const auto found = registrations.find(block);
    return found == registrations.end() ? nullptr : found->second;
}

RegistrationPtr FileCallbackRegistry::AddRegistration(RequestBlock* block)
{
    const Locked locked{section};
    RegistrationPtr& registration = registrations[block];
    if (!registration) {
        registration = std::make_shared<CallbackRegistration>(block);
        ++BucketOf(block);
    }
    return registration;
}

void FileCallbackRegistry::RemoveRegistration(const RequestBlock* block)
{
    const Locked locked{section};
    BucketOf(block) -= registrations.erase(block);
}
