#include "recording_driver.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

using namespace DriverOp;

bool IsOneOf(int request, std::initializer_list<int> requests)
{
    return std::ranges::find(requests, request) != requests.end();
}

// The texts that the caller leaves for the driver, and whether the driver leaves one.
unsigned TextsTaken(int request)
{
    if (IsOneOf(request, {BuildDynamicFilter, SetProperty, SetKeyProperty, BlobSetProperty}))
        return 2;
    return IsOneOf(request, {BuildDynamic, Copy, Rename, Send, ResetFile, ResetKey, RegetFile, RegetKey, GetProperty,
                             GetKeyProperty, BlobGetProperty, DoProperty, DoKeyProperty, DoBlobProperty, SetNulls})
               ? 1
               : 0;
}

bool LeavesText(int request)
{
    return IsOneOf(request,
                   {Name, Send, PositionFile, PositionKey, GetProperty, GetKeyProperty, BlobGetProperty, GetNulls});
}

// The requests whose first word the sequence shows.
bool ShowsWord(int request)
{
    return IsOneOf(request, {StartTransaction, EndTransaction, LockSeconds});
}

} // namespace

RecordedFile::RecordedFile(std::string fileName, DriverEntry driver) : name{std::move(fileName)}
{
    key.file = &block;
    key.componentCount = 0;
    block.kind = BlockKind::File;
    block.entry = driver;
    block.name = name.data();
    block.nameLength = name.size();
    block.record = record;
    block.recordLength = sizeof record;
    block.keys = keys;
    block.keyCount = 1;
    block.driverFile = &driverFile;
}

std::string Recording::Sequence()
{
    std::string sequence;
    for (const SeenRequest& request : seen) {
        if (!sequence.empty())
            sequence += ' ';
        sequence += request.file + ":" + std::to_string(request.request);
        if (ShowsWord(request.request))
            sequence += "(" + std::to_string(request.words[0]) + ")";
    }
    return sequence;
}

int Recording::Serve(char driver, int request, void* block, const RequestWord* arguments)
{
    auto& file = *static_cast<Mor_FCBBLK*>(block);
    const std::string name = file.IsFile() ? std::string(file.name, file.nameLength) : "VIEW";
    SeenRequest seenRequest{driver, name, request, block, {}, {}};
    if (arguments)
        std::memcpy(seenRequest.words, arguments, sizeof seenRequest.words);
    for (unsigned i = TextsTaken(request); i > 0; --i)
        seenRequest.texts.push_back(Pop());
    seen.push_back(seenRequest);
    ++count;
    SetError(Error::None);
    if (const auto failure = failures.find(request); failure != failures.end()) {
        SetError(failure->second);
        failures.erase(failure);
    }
    if (LeavesText(request))
        Push("answer " + std::to_string(request));
    if (request == Identify)
        return driver;
    // Driver A has a fixed-format entry: driver B.
    if (request == FixFormat && driver == 'A') {
        file.savedEntry = file.entry;
        file.entry = DriverB;
    }
    return 1000 + request;
}
