#include "data/files/callbacks.h"

#include "data/files/callback_context.h"
#include "foundation/errors/unwinding.h"

#include <morvane/errors.h>

#include <cstring>
#include <optional>

namespace {

enum class Pass { Before, After };

// Answers whether the callback lets the request go on. One that cannot be read has no objection.
bool Ask(FileCallback* callback, Pass pass, CallbackRegistration& registration, CallbackContext& context)
{
    if (!callback || IsBadReadPtr(callback, sizeof(void*)))
        return true;
    const auto operation = pass == Pass::Before ? &FileCallback::BeforeRequest : &FileCallback::AfterRequest;
    return (callback->*operation)(context.request, &context.parameters, sizeof context.parameters,
                                  registration.errorMessage, sizeof registration.errorMessage, registration.errorCode,
                                  sizeof registration.errorCode, CallbackParametersDescriptor());
}

template <std::size_t size>
std::string TextIn(const char (&buffer)[size])
{
    return {buffer, strnlen(buffer, size)};
}

void PostFailure(const CallbackRegistration& registration)
{
    SetError(Error::TriggerError);
    Mor$setfileerror(TextIn(registration.errorCode).c_str(), TextIn(registration.errorMessage).c_str());
    if (registration.block->IsFile())
        Mor$SetErrorFile(registration.block);
}

// One request on its way through the callbacks of a block and, for a VIEW, those of its primary file.
class WatchedRequest {
public:
    WatchedRequest(RegistrationPtr registration, int request, RequestBlock& block, const RequestWord* arguments)
        : own{std::move(registration)}, context{request, *own->block, block, arguments}
    {
        if (own->block->IsView())
            primary = FileCallbackRegistry::FindRegistration(static_cast<Mor_VCBBLK*>(own->block)->PrimaryFile());
        if (primary)
            primaryContext.emplace(context, *primary->block);
    }

    int Run()
    {
        RunPass(Pass::Before, *own, context);
        if (primary && MayGoOn())
            RunPass(Pass::Before, *primary, *primaryContext);
        if (MayGoOn()) {
            context.CallDriver();
            if (primary)
                primaryContext->CopyTextResult(context);
        }
        if (!context.parameters.stopOperation) {
            RunPass(Pass::After, *own, context);
            if (primary)
                RunPass(Pass::After, *primary, *primaryContext);
        }
        context.PushTextResult();
        return context.parameters.returnLong;
    }

private:
    bool MayGoOn() const { return !hasFailed && !context.parameters.stopOperation; }

    void RunPass(Pass pass, CallbackRegistration& registration, CallbackContext& seen)
    {
        // Callbacks may attach and detach themselves and each other.
        attached = registration.callbacks;
        for (FileCallback* callback : attached) {
            if (registration.FindCallback(callback) == CallbackRegistration::kNotAttached)
                continue;
            if (!Ask(callback, pass, registration, seen) && !std::exchange(hasFailed, true))
                PostFailure(registration);
            if (pass == Pass::Before && seen.parameters.stopOperation)
                break;
        }
    }

    RegistrationPtr own;
    CallbackContext context;
    RegistrationPtr primary;
    std::optional<CallbackContext> primaryContext;
    std::vector<FileCallback*> attached;
    bool hasFailed = false;
};

} // namespace

int RunCallbacks(RegistrationPtr registration, int request, RequestBlock& block, const RequestWord* arguments)
{
    return Unwound<WatchedRequest>(std::move(registration), request, block, arguments)->Run();
}

void MOR$FILE_CALLBACK(RequestBlock* block, FileCallback* callback, std::uint8_t detach)
{
    const RegistrationPtr registration =
        detach ? FileCallbackRegistry::FindRegistration(block) : FileCallbackRegistry::AddRegistration(block);
    if (!registration)
        return;
    const bool isAttached = registration->FindCallback(callback) != CallbackRegistration::kNotAttached;
    CallbackContext context{DriverOp::CallbackChange, *block, *block, nullptr};

    if (!detach && !isAttached) {
        registration->callbacks.push_back(callback);
        Ask(callback, Pass::After, *registration, context);
    } else if (detach && isAttached && Ask(callback, Pass::Before, *registration, context)) {
        std::erase(registration->callbacks, callback);
        if (registration->callbacks.empty())
            FileCallbackRegistry::RemoveRegistration(block);
    }
}
