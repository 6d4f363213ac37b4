#include "data/files/dispatch.h"

#include <morvane/errors.h>
#include <morvane/ufo.h>

#include <cstdarg>

namespace {

// What the library and the drivers ask each other is none of the program's business.
bool BypassesCallbacks(int request)
{
    using namespace DriverOp;
    return request == QueryKey || request == QueryView || request == Internal87 || request == Identify ||
           request == Internal94 || request == CountRecords || request == SqlCallback;
}

void InitialiseIfDue(RequestBlock& block)
{
    if (!block.initialise)
        return;
    if (!block.IsFile()) {
        block.initialise(&block);
        block.initialise = nullptr;
    } else if (auto& file = static_cast<Mor_FCBBLK&>(block); !(file.flags & FileFlag::Initialised)) {
        // The flag comes first because the routine may send requests itself.
        file.flags |= FileFlag::Initialised;
        file.initialise(&file);
    }
}

bool IsCode(auto* routine)
{
    return routine && !IsBadCodePtr(reinterpret_cast<FARPROC>(reinterpret_cast<void*>(routine)));
}

int SendForField(DriverOpcode request, RequestBlock* block, const Ufo* field)
{
    return field ? SendRequest(request, block, field->Address(), field->Size()) : 0;
}

} // namespace

int DispatchWithInitialisation(int request, RequestBlock& block, const RequestWord* arguments)
{
    InitialiseIfDue(block);
    const int result = RouteFileRequest(request, &block, arguments);
    if ((request == DriverOp::Close || request == DriverOp::Destroy) && block.IsFile() && block.initialise)
        static_cast<Mor_FCBBLK&>(block).flags &= ~FileFlag::Initialised;
    return result;
}

int DispatchFileRequest(int request, RequestBlock* block, ...)
{
    // The variable arguments lie on the stack just as a driver wants them.
    va_list arguments;
    va_start(arguments, block);
    const int result = Dispatch(request, *block, reinterpret_cast<const RequestWord*>(arguments));
    va_end(arguments);
    return result;
}

int RouteFileRequest(int request, RequestBlock* block, const RequestWord* arguments)
{
    if (!BypassesCallbacks(request)) {
        RegistrationPtr registration = FileCallbackRegistry::FindRegistration(block);
        if (!registration && block->IsView())
            registration = FileCallbackRegistry::FindRegistration(static_cast<Mor_VCBBLK*>(block)->PrimaryFile());
        if (registration)
            return RunCallbacks(std::move(registration), request, *block, arguments);
    }
    return block->entry(request, block, arguments);
}

int IsValidDriverBlock(const void* address)
{
    // FILE and VIEW blocks both go on with the record of whoever serves them.
    struct ServedBlock : RequestBlock {
        const void* record;
    };
    if (!address || IsBadReadPtr(address, sizeof(ServedBlock)))
        return 0;
    const auto& block = *static_cast<const ServedBlock*>(address);
    return (block.IsFile() || block.IsView() || block.kind == 0) && IsCode(block.entry) &&
           (!block.initialise || IsCode(block.initialise)) && block.record &&
           !IsBadReadPtr(block.record, sizeof(RequestWord));
}

void FileBuildEvent(void* block)
{
    if (IsValidDriverBlock(block))
        SendRequest(DriverOp::BuildEvent, static_cast<RequestBlock*>(block));
}

int FileViewBracket(Mor_FCBBLK* file, int entering)
{
    return SendRequest(entering ? DriverOp::InView : DriverOp::EndView, file);
}

void Mor$FILE_UNFIXFORMAT(Mor_FCBBLK* file)
{
    const DriverEntry saved = file->savedEntry;
    if (!saved)
        return SetError(Error::UnsupportedDriverFunction);
    SendRequest(DriverOp::Destroy, file, 0);
    file->entry = saved;
    file->savedEntry = nullptr;
    SetError(Error::None);
}

int MOR$FILE_DESTROY(RequestBlock* block, int argument)
{
    if (!block)
        return 0;
    // A VIEW block ends before the place of the saved entry.
    const DriverEntry saved = block->IsView() ? nullptr : static_cast<Mor_FCBBLK*>(block)->savedEntry;
    const int result = SendRequest(DriverOp::Destroy, block, argument);
    if (!saved)
        return result;
    static_cast<Mor_FCBBLK*>(block)->savedEntry = saved;
    return CallDriver(saved, DriverOp::Destroy, block, argument);
}

int Mor$FILE_NULL2(RequestBlock* block, const Ufo* field)
{
    return SendForField(DriverOp::Null, block, field);
}

int Mor$FILE_SETNULL2(RequestBlock* block, const Ufo* field)
{
    return SendForField(DriverOp::SetNull, block, field);
}

int Mor$FILE_SETNONULL2(RequestBlock* block, const Ufo* field)
{
    return SendForField(DriverOp::SetNoNull, block, field);
}
