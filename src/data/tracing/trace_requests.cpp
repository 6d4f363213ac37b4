// The line of a request on a file.
#include "data/tracing/trace_details.h"
#include "foundation/errors/error_state.h"

#include <morvane/file_driver.h>
#include <morvane/modules.h>

#include <cstdlib>

namespace {

bool TransfersRecord(int request)
{
    using namespace DriverOp;
    constexpr int requests[] = {Add,
                                AddLength,
                                Append,
                                AppendLength,
                                Delete,
                                GetFileKey,
                                GetFilePointer,
                                GetFilePointerLength,
                                GetKeyPointer,
                                Next,
                                Previous,
                                Put,
                                PutPointer,
                                PutPointerLength,
                                RegetFile,
                                RegetKey};
    return std::ranges::count(requests, request) != 0;
}

// All copies of a THREAD file go by the address of the first thread's.
const void* AddressInLog(const Drv_FCB& file)
{
    const void* const firstCopy = file.flags & DriverFileFlag::Thread ? Mor$INSTANCE(file.block, 1) : nullptr;
    return firstCopy ? firstCopy : file.block;
}

void WriteValues(TraceFile& trace, const Drv_FCB& file, const Drv_KCB* key, int request)
{
    if (TransfersRecord(request)) {
        TraceDetails details{trace, *file.block};
        details.WriteAllMemoValues();
        details.WriteAllFieldValues();
        trace.Message(nullptr, true);
    } else if (key && (request == DriverOp::SetKeyKey || request == DriverOp::SetKeyKeyPointer)) {
        TraceDetails details{trace, *file.block};
        for (const int component : key->block->Components())
            details.WriteFieldValue(std::abs(component));
        trace.Message(nullptr, true);
    }
}

} // namespace

void TraceFile::WriteResult(int result, long start)
{
    const auto error = static_cast<Error>(result);
    const ErrorBlock* const errors = error == Error::None ? nullptr : ErrorBlock::Current();
    if (errors && error == Error::FileSystemError) {
        line.cat(Unpadded(errors->state.fileMessage));
    } else if (errors) {
        // The text of an unbound name holds the name.
        const std::string_view text = error == Error::NotBound ? Unpadded(errors->state.text) : Mor$err_message(result);
        Message(std::string{"Error: "}.append(text).append(" ").c_str(), false);
    }
    EndTime(start, nullptr);
}

void TraceFile::WriteOp(const Drv_FCB* file, const Drv_KCB* key, int request, long result, int start)
{
    if (request == DriverOp::Internal87 || request == DriverOp::Identify || request == DriverOp::Destroy || !file->name)
        return;
    const void* const address = AddressInLog(*file);
    if (details && IsFirstTraceOf(address))
        TraceDetails{*this, *file->block}.WriteDeclaration(*file);

    DynStr text{drv_GetOpcodeName(request)};
    text.cat('(');
    text.cat(file->name);
    text.cat(':');
    text.catpointer(address);
    if (key) {
        text.cat(',');
        text.cat(key->name && *key->name ? key->name : key->label);
        text.catf("[%u]", key->index);
    }
    text.cat(") ");
    Message(text, false);
    WriteResult(result, start);
    if (details)
        WriteValues(*this, *file, key, request);
}
