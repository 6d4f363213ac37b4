/*
 * Carries out the file driver requests of one FILE block against a table in memory, found by name.
 * A request enters at Serve, which answers a few itself and then, inside the table's critical
 * section, asks PlannedError for a failure before ServeTable picks the work. Start places a
 * sequence, Neighbour looks along it, Step moves it and Read brings a row into the block's
 * buffers. Add and Change go the other way, through RowInBuffers and Write to the table's
 * Exchange. Holds and the file lock stand in the table under this object's address.
 */
#include "memory_file.h"

#include <morvane/collation.h>
#include <morvane/errors.h>
#include <morvane/os_files.h>
#include <morvane/value_stack.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <ranges>
#include <utility>

namespace {

constexpr int kSizeProperty = 0x7CB9;
// Appended to a sort key, it gives an entry behind which no row with that key can sort.
constexpr unsigned kLastPointer = 0xFFFFFFFF;

// Bytes that sort as the value does. Numbers go by way of a REAL, so DECIMALs differ in their first 15 digits only.
std::string SortBytes(const Ufo& value, const field_descriptor& field, bool ignoresCase)
{
    if (IsStringType(field.type) || field.type == TypeCode::Group) {
        // Every value takes the field's whole size, so all sort keys of an order are equally long.
        // EntryIn and the table's FindKey rely on that.
        std::string text(field.size, ' ');
        value.Push();
        Mor$PopString(text.data(), text.size());
        if (ignoresCase)
            Mor$isfupper(text.data(), text.size());
        Mor$isfconvert(text.data(), text.size());
        return text;
    }
    constexpr std::uint64_t sign = 1ULL << 63;
    // Adding 0.0 turns -0.0 into +0.0, so that both zeros get the same bytes.
    const auto bits = std::bit_cast<std::uint64_t>(value.Real() + 0.0);
    // Setting the sign bit puts positive values above the negative ones, whose bits are inverted
    // because they ascend away from zero. So 1.0, 0x3FF0000000000000, becomes 0xBFF0000000000000,
    // and -1.0 becomes 0x400FFFFFFFFFFFFF, which is lower.
    const std::uint64_t ordered = bits & sign ? ~bits : bits | sign;
    return EntryOf(EntryOf("", ordered >> 32), static_cast<unsigned>(ordered));
}

unsigned OrderOf(const Drv_KCB* key)
{
    return key ? key->index + 1 : 0;
}

} // namespace

MemoryFile::MemoryFile(Mor_FCBBLK& file) : Drv_FCB{}, layout{file.descriptor}, fields{layout, file.record}
{
    name = Keep(file.name, file.nameLength);
    owner = Keep(file.owner, file.ownerLength);
    driverString = Keep(file.driverString, file.driverStringLength);
    flags = (file.attributes & FileAttribute::Create ? DriverFileFlag::Create : 0) |
            (file.attributes & FileAttribute::Encrypt ? DriverFileFlag::Encrypt : 0);
    record = file.record;
    memoCount = file.memoCount;
    keyCount = file.keyCount;
    fieldCount = layout.NFields();
    block = &file;
    for (Mor_KEYDESC* key : file.Keys()) {
        keys.push_back({this, Keep(key->name, key->nameLength), Keep(key->label, key->labelLength), keys.size(), key,
                        static_cast<KeyOptions>(key->flags), 0});
    }
    blobs.resize(memoCount);
    ownTrace = std::make_unique<TraceFile>("MEMORY", this);
    trace = ownTrace.get();
    // Stays null when no table has the name; Serve then refuses the requests that need one as
    // FileNotFound.
    table = MemoryTable::Find(name ? name : "");
    file.driverFile = this;
}

MemoryFile::~MemoryFile()
{
    // The table can outlive this object, whose address would otherwise go on blocking other files
    // from the holds and the lock.
    if (table) {
        table->section.enter();
        ReleaseHolds();
        if (table->lockedBy == this)
            table->lockedBy = nullptr;
        table->section.leave();
    }
    Mor$deactivate_drv(block);
    block->driverFile = nullptr;
}

// The strings belong to `texts`. When that vector grows it moves the owners and not the
// characters, so pointers given out earlier stay valid.
const char* MemoryFile::Keep(const char* text, int lengthCode)
{
    return texts.emplace_back(drv_MakeCSTRING(text, lengthCode)).get();
}

Drv_KCB* MemoryFile::FindKey(const Mor_KEYDESC* key)
{
    const auto found = std::ranges::find_if(keys, [key](const Drv_KCB& own) { return own.block == key; });
    return found == keys.end() ? nullptr : &*found;
}

Error MemoryFile::Serve(MemoryRequest& request)
{
    // These work before a table exists, and a failure ordered by FAIL cannot strike them, as it is
    // kept in the table.
    switch (request.opcode) {
    case DriverOp::DeclarationComplete: return Error::None;
    case DriverOp::Name: request.textResult = name ? name : ""; return Error::None;
    case DriverOp::Create:
        if (!(flags & DriverFileFlag::Create))
            return Error::NoCreateAttribute;
        if (!name)
            return Error::InvalidFilename;
        MemoryTable::Create(name, block->recordLength, keyCount);
        return Error::None;
    }
    if (!table)
        return Error::FileNotFound;

    // PlannedError counts down in the table, so it too runs inside the section. The shared pointer
    // keeps the section alive up to the leave even if the request removes the table from the list.
    table->section.enter();
    Error error = PlannedError(request.opcode);
    if (error == Error::None)
        error = ServeTable(request);
    table->section.leave();
    return error;
}

Error MemoryFile::ServeTable(MemoryRequest& request)
{
    using namespace DriverOp;
    const RequestWord* const arguments = request.arguments;
    const unsigned order = OrderOf(request.key);
    const auto answer = [&](int result) {
        request.result = result;
        return Error::None;
    };
    const auto read = [&](const std::string* entry) {
        return entry ? Read(PointerOf(*entry)) : Error::RecordNotAvailable;
    };

    switch (request.opcode) {
    case DriverOp::Open: return Open(arguments[0]);
    case Remove: return MemoryTable::Remove(name) ? Error::None : Error::FileNotFound;
    case Send: return Command(request);
    case Bytes: return answer(block->recordLength);
    case RecordsFile:
    case RecordsKey: return answer(table->orders[order].size());
    case QueryKey: return answer(state & FileState::Sequence ? sequenceOrder : 0);

    case SetFile:
    // An empty string sorts ahead of all entries and 0xFF bytes at full entry length behind them,
    // so NEXT begins with the first row and PREVIOUS with the last.
    case SetKey: return Start(order, "", std::string(SortKey(order).size() + sizeof kLastPointer, '\xFF'));
    // A bare sort key sorts before its own entries. For the key "AB" NEXT starts from "AB" and
    // PREVIOUS from "AB" with pointer 0xFFFFFFFF: the first and the last row of that key.
    case SetKeyKey: return Start(order, SortKey(order), EntryOf(SortKey(order), kLastPointer));
    case SetKeyKeyPointer:
        return Start(order, EntryOf(SortKey(order), arguments[2]), EntryOf(SortKey(order), arguments[2]));
    // The key finds the row, but the sequence then runs in record order. FindKey's 0 for no match
    // ends as RecordNotFound, since pointers start at 1.
    case SetFileKey: return StartAtRow(0, table->FindKey(order, SortKey(order)));
    case SetFileAtPointer: return Start(0, EntryOf("", arguments[0]), EntryOf("", arguments[0]));
    case SetKeyPointer: return StartAtRow(order, arguments[1]);
    case ResetFile:
    case ResetKey: return Start(order, EntryIn(request.text, order), EntryIn(request.text, order));
    case Next: return read(Step(true));
    case Previous: return read(Step(false));
    case DriverOp::Skip: return Skip(arguments[0]);
    case Eof: return answer(!Neighbour(true));
    case Bof: return answer(!Neighbour(false));

    case GetFileKey: return Read(table->FindKey(order, SortKey(order)));
    case GetFilePointer: return Read(arguments[0]);
    case GetKeyPointer: return Read(arguments[1]);
    case RegetFile:
    case RegetKey: return Read(PointerOf(EntryIn(request.text, order)));
    case PointerFile:
    case PointerKey: return answer(current);
    case PositionFile:
    case PositionKey: request.textResult = CurrentEntry(order); return Error::None;
    case NoMemo: skipsMemos = true; return Error::None;

    case DriverOp::Add:
    case Append: return Add();
    case Put: return Change(RowInBuffers());
    case Delete: return Change(std::nullopt);
    case Duplicate:
    case DuplicateKey: return answer(IsDuplicate(RowInBuffers(), state & FileState::Record ? current : 0, request.key));
    case Empty:
        // Order 0 has an entry for every row, so the loop ends with all orders empty.
        while (!table->orders[0].empty())
            table->Exchange(PointerOf(*table->orders[0].begin()), std::nullopt);
        return Error::None;

    case Lock:
    case LockSeconds:
        if (table->lockedBy)
            return Error::FileAlreadyLocked;
        table->lockedBy = this;
        return Error::None;
    case Unlock: table->lockedBy = nullptr; return Error::None;
    case Release: ReleaseHolds(); return Error::None;
    case Rollback:
        // The newest change is undone first. If a row went from A to B to C, the log holds A and
        // then B, and the reverse walk puts back B, then A. The rows are moved out, so the log has
        // to be cleared afterwards, as Commit does.
        for (auto& [pointer, row] : undoLog | std::views::reverse)
            table->Exchange(pointer, std::move(row));
        [[fallthrough]];
    case Commit: undoLog.clear(); return Error::None;
    case InView: state |= FileState::InView; return Error::None;
    case EndView: state &= ~FileState::InView; return Error::None;

    case BlobSize:
    case BlobYield:
    case BlobTake:
    case BlobGetProperty:
    case BlobSetProperty: return ServeBlob(request);

    // The state word is all that these change, and the keys are always up to date.
    case Close:
    case Logout:
    case StartTransaction:
    case EndTransaction:
    case Hold:
    case HoldSeconds:
    case Watch:
    case Stream:
    case Flush:
    case Buffer:
    case BuildFile:
    case BuildKey:
    case Pack: return Error::None;
    default: return Error::UnsupportedDriverFunction;
    }
}

Error MemoryFile::Open(unsigned mode)
{
    // The table has one order more than the block has keys: the record order. The lengths must
    // agree because Read copies the table's whole record into the block's buffer.
    if (table->recordLength != block->recordLength || table->orders.size() != keyCount + 1)
        return static_cast<Error>(DFSetFileerror(0, "RECORD", nullptr));
    if ((mode & OpenMode::AccessMask) != OpenMode::Read)
        state |= FileState::Write;
    if (const unsigned sharing = mode & OpenMode::SharingMask;
        sharing == OpenMode::DenyAll || sharing == OpenMode::DenyWrite)
        state |= FileState::Exclusive;
    Mor$activate_drv(block, mode, true, true, false, false, true);
    return Error::None;
}

Error MemoryFile::Command(MemoryRequest& request)
{
    // FAIL=12,5,2 lets two requests of opcode 12 through and answers the third with error 5. What
    // is neither READS nor FAIL goes to the trace.
    int opcode, error, successesFirst;
    if (request.text == "READS")
        request.textResult = std::to_string(std::exchange(table->reads, 0));
    else if (std::sscanf(request.text.c_str(), "FAIL=%d,%d,%d", &opcode, &error, &successesFirst) == 3)
        table->failure = {opcode, static_cast<Error>(error), successesFirst};
    else if (!trace->Parse(this, request.text.c_str()))
        return Error::UnsupportedDriverFunction;
    return Error::None;
}

Error MemoryFile::PlannedError(int request)
{
    // The count goes down for the ordered opcode only, as the tests before it stop the others
    // short.
    if (!table->failure || table->failure->request != request || table->failure->successesFirst-- > 0)
        return Error::None;
    // The plan is cleared as it strikes, so it fails a single request.
    const Error error = std::exchange(table->failure, std::nullopt)->error;
    if (error == Error::FileSystemError)
        Mor$setfileerror("M1", "Failure on demand");
    return error;
}

// `isBlank` is only ever cleared, at a component that is not null, so the caller must set its
// starting value.
std::string MemoryFile::SortKey(unsigned order, bool* isBlank)
{
    std::string sortKey;
    if (order == 0)
        return sortKey;
    const Mor_KEYDESC& key = *keys[order - 1].block;
    for (const int component : key.Components()) {
        const Ufo& value = *fields.FieldUfo(std::abs(component));
        if (isBlank && !value.Null())
            *isBlank = false;
        // A negative component sorts descending: inverted, 'A' 0x41 and 'B' 0x42 become 0xBE and
        // 0xBD, which swaps their order.
        for (const char byte : SortBytes(value, *layout.Field(std::abs(component)), key.flags & KeyFlag::NoCase))
            sortKey += component < 0 ? ~byte : byte;
    }
    return sortKey;
}

std::string MemoryFile::CurrentEntry(unsigned order) const
{
    const MemoryRow* const row = table->Row(current);
    return row && row->sortKeys[order] ? EntryOf(*row->sortKeys[order], current) : "";
}

// A position may have been padded or clipped on its way through a STRING.
std::string MemoryFile::EntryIn(std::string position, unsigned order)
{
    // Padding with spaces also gives back what clipping took: pointer 32 ends in the byte 0x20,
    // itself a space.
    position.resize(SortKey(order).size() + sizeof kLastPointer, ' ');
    return position;
}

Error MemoryFile::Start(unsigned order, std::string first, std::string last)
{
    sequenceOrder = order;
    forwardFrom = std::move(first);
    backwardFrom = std::move(last);
    isOnRow = false;
    return Error::None;
}

Error MemoryFile::StartAtRow(unsigned order, unsigned pointer)
{
    const MemoryRow* const row = table->Row(pointer);
    if (!row || !row->sortKeys[order])
        return Error::RecordNotFound;
    const std::string entry = EntryOf(*row->sortKeys[order], pointer);
    return Start(order, entry, entry);
}

// The search goes by value, so the place holds even after its row was deleted or got another key.
// Among entries 1, 2 and 3, a sequence on row 2 has 3 ahead and 1 behind; one merely started at 2
// finds 2 both ways.
const std::string* MemoryFile::Neighbour(bool forward) const
{
    const std::set<std::string>& entries = table->orders[sequenceOrder];
    if (forward) {
        const auto next = isOnRow ? entries.upper_bound(forwardFrom) : entries.lower_bound(forwardFrom);
        return next == entries.end() ? nullptr : &*next;
    }
    const auto behind = isOnRow ? entries.lower_bound(backwardFrom) : entries.upper_bound(backwardFrom);
    return behind == entries.begin() ? nullptr : &*std::prev(behind);
}

const std::string* MemoryFile::Step(bool forward)
{
    const std::string* const entry = Neighbour(forward);
    if (entry) {
        forwardFrom = backwardFrom = *entry;
        isOnRow = true;
    }
    return entry;
}

// A count of -2 makes two steps back, 0 none. Running off the end leaves the sequence on the last
// entry reached; `current` and the buffers are not touched.
Error MemoryFile::Skip(int count)
{
    for (int left = std::abs(count); left > 0; --left) {
        if (!Step(count > 0))
            return Error::RecordNotAvailable;
    }
    return Error::None;
}

Error MemoryFile::Read(unsigned pointer)
{
    // NOMEMO holds for one read and is used up even when that read fails.
    const bool readsMemos = !std::exchange(skipsMemos, false);
    const MemoryRow* const row = table->Row(pointer);
    // The earlier hold goes first, so an entry still in `heldBy` at the new pointer must be
    // another file's.
    ReleaseHolds();
    if (!row)
        return Error::RecordNotFound;
    if ((state & FileState::HoldPending) && !table->heldBy.emplace(pointer, this).second)
        return Error::RecordAlreadyHeld;

    ++table->reads;
    current = pointer;
    if (state & FileState::WatchPending)
        watched = *row;
    std::ranges::copy(row->record, record);
    for (unsigned i = 0; readsMemos && i < std::min<unsigned>(memoCount, row->memos.size()); ++i) {
        if (const Mor_MEMODESC& memo = *block->memos[i]; memo.data)
            row->memos[i].copy(memo.data, memo.size);
        else
            blobs[i] = row->memos[i];
    }
    return Error::None;
}

MemoryRow MemoryFile::RowInBuffers()
{
    // `sortKeys` starts with the empty key of order 0, so those pushed below land at their own
    // order numbers. A MEMO without a buffer keeps its text from `blobs`.
    MemoryRow row{{record, block->recordLength}, blobs, {""}};
    for (unsigned i = 0; i < memoCount; ++i) {
        if (const Mor_MEMODESC& memo = *block->memos[i]; memo.data)
            row.memos[i].assign(memo.data, memo.size);
    }
    for (const Drv_KCB& key : keys) {
        // Starts as true for an OPT key only; SortKey clears it when a component has a value.
        bool isLeftOut = key.flags & DriverKeyFlag::Opt;
        const std::string sortKey = SortKey(OrderOf(&key), &isLeftOut);
        row.sortKeys.push_back(isLeftOut ? std::nullopt : std::optional{sortKey});
    }
    return row;
}

// `except` is the row being written, which would otherwise clash with its own entry when its key
// stays the same.
bool MemoryFile::IsDuplicate(const MemoryRow& row, unsigned except, const Drv_KCB* onlyKey) const
{
    return std::ranges::any_of(keys, [&](const Drv_KCB& key) {
        const auto& sortKey = row.sortKeys[OrderOf(&key)];
        return (!onlyKey || onlyKey == &key) && !(key.flags & DriverKeyFlag::Dup) && sortKey &&
               table->FindKey(OrderOf(&key), *sortKey, except);
    });
}

Error MemoryFile::Write(unsigned pointer, std::optional<MemoryRow> row)
{
    if (table->lockedBy && table->lockedBy != this)
        return Error::FileAlreadyLocked;
    if (row && IsDuplicate(*row, pointer))
        return Error::DuplicateKey;
    // For an added row the old one is empty, and putting that back at Rollback removes the row
    // again.
    std::optional<MemoryRow> old = table->Exchange(pointer, std::move(row));
    if (state & FileState::Logout)
        undoLog.emplace_back(pointer, std::move(old));
    ReleaseHolds();
    return Error::None;
}

Error MemoryFile::Add()
{
    // The last pointer moves on only after a successful write, so a refused row uses up no number.
    // Deleting and Rollback do not lower it.
    const Error error = Write(table->lastPointer + 1, RowInBuffers());
    if (error == Error::None)
        current = ++table->lastPointer;
    return error;
}

Error MemoryFile::Change(std::optional<MemoryRow> row)
{
    // After a delete `current` keeps its pointer but no row is found there, so a second change is
    // refused.
    const MemoryRow* const stored = table->Row(current);
    if (!stored)
        return Error::RecordNotAvailable;
    if ((state & FileState::Watched) && *stored != watched)
        return Error::RecordChanged;
    if (const auto holder = table->heldBy.find(current); holder != table->heldBy.end() && holder->second != this)
        return Error::RecordAlreadyHeld;
    return Write(current, std::move(row));
}

void MemoryFile::ReleaseHolds()
{
    std::erase_if(table->heldBy, [this](const auto& hold) { return hold.second == this; });
}

// A range of a BLOB runs from its first to its last byte, counted from 0. The bytes travel on the value stack.
Error MemoryFile::ServeBlob(MemoryRequest& request)
{
    const RequestWord* const arguments = request.arguments;
    // MEMO numbers count from 1. Changes made below stay in this object until RowInBuffers takes
    // them along at the next ADD or PUT.
    if (arguments[0] < 1 || arguments[0] > memoCount)
        return Error::InvalidMemoFile;
    std::string& blob = blobs[arguments[0] - 1];

    if (request.opcode == DriverOp::BlobSize) {
        request.result = blob.size();
    } else if (request.opcode == DriverOp::BlobYield) {
        // A start beyond the end is brought back to it and yields an empty text, where substr
        // would throw. Bytes 2 to 5 make 5 + 1 - 2 = 4.
        request.textResult = blob.substr(std::min(arguments[1], blob.size()), arguments[2] + 1 - arguments[1]);
    } else if (request.opcode == DriverOp::BlobTake) {
        // The text is padded or cut to fit the range. For bytes 2 to 5 of a 3-byte BLOB, the BLOB
        // grows to 6 bytes and the 4 from byte 2 on are replaced.
        request.text.resize(arguments[2] + 1 - arguments[1], ' ');
        blob.resize(std::max(blob.size(), arguments[2] + 1));
        blob.replace(arguments[1], request.text.size(), request.text);
    } else if (request.opcode == DriverOp::BlobGetProperty && std::atoi(request.text.c_str()) == kSizeProperty) {
        request.textResult = std::to_string(blob.size());
    } else if (request.opcode == DriverOp::BlobSetProperty && std::atoi(request.property.c_str()) == kSizeProperty) {
        blob.resize(std::atoi(request.text.c_str()));
    } else {
        return Error::UnsupportedDriverFunction;
    }
    return Error::None;
}
