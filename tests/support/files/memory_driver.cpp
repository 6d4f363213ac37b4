// The file driver MEMORY, which keeps its files in the process. It has keys, positions, MEMOs, BLOBs, HOLD, WATCH, LOCK
// and transactions, and understands these messages of SEND besides the options of the trace log:
//
//     READS                 answers how many records have been read since the last time
//     FAIL=request,error,n  lets the request succeed n more times and then fail once with the error
#include "memory_file.h"
#include "support/values.h"

#include <morvane/errors.h>

#include <algorithm>

namespace {

using namespace DriverOp;

bool IsOneOf(int request, std::initializer_list<int> requests)
{
    return std::ranges::find(requests, request) != requests.end();
}

bool TakesKey(int request)
{
    return IsOneOf(request, {GetFileKey, GetKeyPointer, SetFileKey, SetKey, SetKeyKey, SetKeyPointer, SetKeyKeyPointer,
                             PositionKey, ResetKey, RegetKey, PointerKey, RecordsKey, DuplicateKey, BuildKey});
}

void PopTexts(MemoryRequest& request)
{
    const bool takesTwo = IsOneOf(request.opcode, {SetProperty, SetKeyProperty, BlobSetProperty, BuildDynamicFilter});
    if (takesTwo || IsOneOf(request.opcode, {ResetFile, ResetKey, RegetFile, RegetKey, Send, Copy, Rename, SetNulls,
                                             BuildDynamic, BlobTake, GetProperty, GetKeyProperty, BlobGetProperty,
                                             DoProperty, DoKeyProperty, DoBlobProperty}))
        request.text = Pop();
    if (takesTwo)
        request.property = Pop();
}

bool PushesText(int request)
{
    return IsOneOf(request, {PositionFile, PositionKey, Name, Send, GetNulls, BlobYield, GetProperty, GetKeyProperty,
                             BlobGetProperty});
}

Error CheckAndServe(MemoryFile& file, MemoryRequest& request)
{
    if (TakesKey(request.opcode)) {
        request.key = file.FindKey(reinterpret_cast<const Mor_KEYDESC*>(request.arguments[0]));
        if (!request.key)
            return Error::InvalidKeyFile;
    }
    const int refusal = drv_check_state(&file, request.key, request.opcode, {request.text.data(), request.text.size()});
    // Such as a second STREAM, or UNLOCK without LOCK: there is nothing to do.
    if (refusal == kRequestRefused)
        return Error::None;
    if (refusal != 0)
        return static_cast<Error>(refusal);
    const Error error = file.Serve(request);
    drv_update_state(&file, request.key, request.opcode, static_cast<int>(error));
    return error;
}

} // namespace

extern "C" int MemoryDriver(int opcode, void* address, const RequestWord* arguments)
{
    auto& block = *static_cast<Mor_FCBBLK*>(address);
    auto* file = static_cast<MemoryFile*>(block.driverFile);
    SetError(Error::None);
    switch (opcode) {
    case Identify: return reinterpret_cast<int>(MemoryDriver);
    case QueryView: return 0;
    case Destroy: delete file; return 0;
    }

    if (!file)
        file = new MemoryFile{block};
    MemoryRequest request{opcode, arguments};
    PopTexts(request);
    const bool isTraced = file->trace->tracing;
    const long start = isTraced ? file->trace->StartTiming(nullptr) : 0;

    const Error error = CheckAndServe(*file, request);
    if (error != Error::None) {
        SetError(error);
        Mor$SetErrorFile(&block);
    }
    if (isTraced)
        file->trace->WriteOp(file, request.key, opcode, static_cast<long>(error), start);
    if (PushesText(opcode))
        Push(request.textResult);
    if (!(file->state & FileState::Open))
        delete file;
    return request.result;
}
