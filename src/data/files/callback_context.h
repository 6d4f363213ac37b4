// One request in the form in which callbacks see it, and the way back from that form to the driver.
#pragma once

#include <morvane/file_callbacks.h>

#include <array>
#include <string>

struct RequestShape;

// The type descriptor of FileCallbackParameters.
const void* CallbackParametersDescriptor();

class CallbackContext {
public:
    // Pops the request's texts. `owner` is the block whose callbacks will run.
    CallbackContext(int request, RequestBlock& owner, RequestBlock& block, const RequestWord* arguments);
    // The same request for the callbacks of another block. It shares the texts, so `first` must outlive it.
    CallbackContext(const CallbackContext& first, RequestBlock& owner);
    CallbackContext(const CallbackContext&) = delete;
    ~CallbackContext();

    // Sends the request as the parameters now have it, and stores the results in them.
    void CallDriver();
    void CopyTextResult(const CallbackContext& from);
    // Pushes the text result of a request that has one, whether or not the driver ran.
    void PushTextResult();

    const int request;
    FileCallbackParameters parameters{};

private:
    void FillParameters(RequestBlock& owner, const CallbackContext& textOwner);

    const RequestShape& shape;
    RequestBlock& block;
    const RequestWord* const arguments;
    std::array<std::string, 2> texts; // top of the stack first
};
