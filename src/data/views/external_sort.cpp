/*
 * Sorts records that may be too many for memory. Add gathers them in pending_ and, once a run is
 * full, writes them in order to runStore_; Finish either orders what is still in memory or opens a
 * cursor on each run. Fetch then merges as far as the rank asked for and notes in index_ where
 * each record lay. One heap orders first records and later cursors, so it must be empty when its
 * order changes. Callers add everything, call Finish once and fetch when it gives Ready. The
 * streams underneath remember file failures in a flag and fill failed reads with zeros.
 */
#include "data/views/external_sort.h"

#include "foundation/support/owned.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kTemporaryPrefix[] = "MVS";
// Reads this long or longer bypass the read cache: they are the refills of run readers, which jump about the store.
constexpr unsigned kDirectRead = 256;
// How many records ahead of the one being written a run asks memory for.
constexpr size_t kPrefetchDistance = 8;

std::string TemporaryFolder()
{
    // GetTempPathA returns the length without the terminator when the path fits, the size needed
    // when it does not, and 0 on failure. Only a result below the room given is a length;
    // otherwise the path comes back empty.
    std::string path(MAX_PATH + 1, '\0');
    const DWORD length = GetTempPathA(path.size(), path.data());
    path.resize(length < path.size() ? length : 0);
    return path;
}

} // namespace

char SortStream::get_char()
{
    char byte = 0;
    ReadBlock(&byte, 1);
    return byte;
}

unsigned SortOps::Size(void* record)
{
    // Write runs in full against a counter that stores nothing. The sum of these counts becomes
    // the length of a run, so Write must produce just as many bytes when the run is written.
    ByteCounter counter;
    Write(record, counter);
    return counter.count;
}

// FileStream.

FileStream::~FileStream()
{
    Discard(handle_);
    if (!name_.empty())
        DeleteFileA(name_.c_str());
}

bool FileStream::CreateTemporary()
{
    const std::string folder = TemporaryFolder();
    char name[MAX_PATH + 1] = {};
    // The name is unique, and the file is new: it is made here and now, and nothing else can have it.
    if (folder.empty() || !GetTempFileNameA(folder.c_str(), kTemporaryPrefix, 0, name)) {
        Fail();
        return false;
    }
    // Kept before the file is opened: if the opening fails, the destructor still removes the empty
    // file that GetTempFileNameA made.
    name_ = name;
    handle_ = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
        Fail();
        return false;
    }
    return true;
}

bool FileStream::Transfer(unsigned position, void* bytes, unsigned count, bool writing)
{
    DWORD done = 0;
    const bool moved = handle_ != INVALID_HANDLE_VALUE &&
                       SetFilePointer(handle_, static_cast<LONG>(position), nullptr, FILE_BEGIN) == position;
    const bool ok = moved && (writing ? WriteFile(handle_, bytes, count, &done, nullptr)
                                      : ReadFile(handle_, bytes, count, &done, nullptr));
    if (ok && done == count)
        return true;
    // ReadFile succeeds at the end of the file with fewer bytes than asked, and that counts as a
    // failure here. With 60 of 100 bytes read, the 60 stay and the last 40 become zero.
    if (!writing)
        std::memset(static_cast<char*>(bytes) + (ok ? done : 0), 0, count - (ok ? done : 0));
    Fail();
    return false;
}

void FileStream::Flush()
{
    if (buffered_ == 0)
        return;
    // The buffer counts as empty even after a failed write, or the loop in WriteBlock would find
    // no room and never end.
    Transfer(writeStart_, buffer_.get(), buffered_, true);
    buffered_ = 0;
}

void FileStream::WriteBlock(const void* bytes, unsigned count)
{
    // A write that touches the cached stretch makes it stale. With bytes 100 to 199 cached, a
    // write at 199 drops the cache and a write at 200 leaves it.
    if (cached_ && position_ < cacheStart_ + cached_ && cacheStart_ < position_ + count)
        cached_ = 0;
    // The write buffer holds one unbroken stretch of the file, so a write that does not continue
    // it, as after a Seek, sends it out first.
    if (buffered_ && position_ != writeStart_ + buffered_)
        Flush();
    if (count > kBufferSize) {
        Flush();
        Transfer(position_, const_cast<void*>(bytes), count, true);
        position_ += count;
        return;
    }
    if (!buffer_)
        buffer_ = std::make_unique<char[]>(kBufferSize);
    const auto* source = static_cast<const char*>(bytes);
    // With 16000 bytes buffered, a write of 1000 fills the last 384, flushes, and starts a new
    // stretch with the other 616.
    while (count) {
        if (buffered_ == 0)
            writeStart_ = position_;
        const unsigned part = std::min(count, kBufferSize - buffered_);
        std::memcpy(buffer_.get() + buffered_, source, part);
        buffered_ += part;
        position_ += part;
        source += part;
        count -= part;
        if (buffered_ == kBufferSize)
            Flush();
    }
}

void FileStream::ReadBlock(void* bytes, unsigned count)
{
    // Bytes still in the write buffer are not in the file yet, and a read would miss them.
    Flush();
    auto* target = static_cast<char*>(bytes);
    while (count) {
        if (position_ >= cacheStart_ && position_ < cacheStart_ + cached_) {
            const unsigned part = std::min(count, cacheStart_ + cached_ - position_);
            std::memcpy(target, cache_.get() + (position_ - cacheStart_), part);
            target += part;
            position_ += part;
            count -= part;
            continue;
        }
        if (count >= kDirectRead) {
            Transfer(position_, target, count, false);
            position_ += count;
            return;
        }
        if (!cache_)
            cache_ = std::make_unique<char[]>(kBufferSize);
        DWORD done = 0;
        const bool moved = handle_ != INVALID_HANDLE_VALUE &&
                           SetFilePointer(handle_, static_cast<LONG>(position_), nullptr, FILE_BEGIN) == position_;
        cacheStart_ = position_;
        // A refill asks for a whole buffer and may well meet the end of the file, so a short count
        // is no failure here as it is in Transfer. Only a refill that brings nothing is.
        cached_ = moved && ReadFile(handle_, cache_.get(), kBufferSize, &done, nullptr) ? done : 0;
        if (cached_ == 0) {
            std::memset(target, 0, count);
            Fail();
            return;
        }
    }
}

void FileStream::Seek(unsigned position)
{
    position_ = position;
}

// SpillStore.

SpillStore::SpillStore() : memory_{std::make_unique<char[]>(kBufferSize)} {}

SpillStore::~SpillStore() = default;

void SpillStore::WriteBlock(const void* bytes, unsigned count)
{
    if (!memory_)
        return FileStream::WriteBlock(bytes, count);
    if (count <= kBufferSize - memoryPosition_) {
        std::memcpy(memory_.get() + memoryPosition_, bytes, count);
        memoryPosition_ += count;
        memorySize_ = std::max(memorySize_, memoryPosition_);
        return;
    }
    // With memory_ gone, every later call goes to the file, even if the file could not be made.
    // The whole buffer is written first and the new bytes go over it: 8 bytes at position 16380
    // replace the last 4 and add 4 more.
    const std::unique_ptr<char[]> content = std::move(memory_);
    if (!CreateTemporary())
        return;
    FileStream::Seek(0);
    FileStream::WriteBlock(content.get(), kBufferSize);
    FileStream::Seek(memoryPosition_);
    FileStream::WriteBlock(bytes, count);
}

void SpillStore::ReadBlock(void* bytes, unsigned count)
{
    if (!memory_)
        return FileStream::ReadBlock(bytes, count);
    const unsigned available = memoryPosition_ < memorySize_ ? std::min(count, memorySize_ - memoryPosition_) : 0;
    std::memcpy(bytes, memory_.get() + memoryPosition_, available);
    memoryPosition_ += available;
    if (available < count) {
        std::memset(static_cast<char*>(bytes) + available, 0, count - available);
        Fail();
    }
}

void SpillStore::Seek(unsigned position)
{
    // The limit keeps kBufferSize - memoryPosition_ in WriteBlock from wrapping below zero.
    if (memory_)
        memoryPosition_ = std::min(position, kBufferSize);
    else
        FileStream::Seek(position);
}

// Runs and their merge.

void RunReader::ReadBlock(void* bytes, unsigned count)
{
    auto* target = static_cast<char*>(bytes);
    while (count) {
        if (index_ < kBufferSize) {
            const unsigned part = std::min(count, kBufferSize - index_);
            std::memcpy(target, buffer_.get() + index_, part);
            index_ += part;
            position_ += part;
            target += part;
            count -= part;
            continue;
        }
        // Other readers, and Fetch, move the shared store between two refills, so its position
        // must be set each time.
        source_.Seek(position_);
        if (count >= kBufferSize) {
            source_.ReadBlock(target, count);
            position_ += count;
            return;
        }
        if (!buffer_)
            buffer_ = std::make_unique<char[]>(kBufferSize);
        // The last refill of the store may reach past what was written; those bytes are never delivered.
        const unsigned wanted = std::min(kBufferSize, std::max(end_ - position_, count));
        // The bytes are put at the end of the buffer, so that index_ == kBufferSize means empty
        // whatever the size of the refill. The last 1000 bytes of a run lie from 3096 on.
        source_.ReadBlock(buffer_.get() + kBufferSize - wanted, wanted);
        index_ = kBufferSize - wanted;
    }
}

const char* RunReader::Borrow(unsigned count)
{
    // A record that reaches past the buffered bytes gives null and moves nothing, so the caller
    // can still use ReadBlock. The pointer holds only until the next refill overwrites the buffer.
    if (!buffer_ || count > kBufferSize - index_)
        return nullptr;
    const char* const bytes = buffer_.get() + index_;
    index_ += count;
    position_ += count;
    return bytes;
}

int CursorOrder::Compare(void* a, void* b)
{
    return records_.Compare(static_cast<RunCursor*>(a)->current, static_cast<RunCursor*>(b)->current);
}

void CursorOrder::Write(void* cursor, SortStream& out)
{
    const auto value = reinterpret_cast<std::uintptr_t>(cursor);
    out.put_unsigned(static_cast<unsigned>(value));
}

void* CursorOrder::Read(SortStream& in)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(in.get_unsigned()));
}

void CursorOrder::Free(void* cursor)
{
    auto* const run = static_cast<RunCursor*>(cursor);
    if (run->current)
        records_.Free(run->current);
    delete run;
}

bool CursorOrder::Prefix(void* cursor, std::int64_t& prefix)
{
    return records_.Prefix(static_cast<RunCursor*>(cursor)->current, prefix);
}

bool MinHeap::Push(void* item)
{
    if (items_.size() >= kLimit)
        return false;
    // The prefix is taken once, so an item must not change while it is in the heap. The new slot
    // is held aside while larger parents move down, and is stored once its place is known: from
    // place 5 the way up is 2, then 0.
    Slot slot{0, false, item};
    slot.hasPrefix = order_->Prefix(item, slot.prefix);
    items_.push_back(slot);
    size_t place = items_.size() - 1;
    while (place > 0) {
        const size_t parent = (place - 1) / 2;
        if (Compare(slot, items_[parent]) >= 0)
            break;
        items_[place] = items_[parent];
        place = parent;
    }
    items_[place] = slot;
    return true;
}

void* MinHeap::Pop()
{
    if (items_.empty())
        return nullptr;
    void* const top = items_.front().item;
    const Slot moving = items_.back();
    items_.pop_back();
    const size_t count = items_.size();
    if (count == 0)
        return top;
    // The last slot fills the gap at the top: the smaller child moves up until neither child is
    // smaller than the slot.
    size_t place = 0;
    while (2 * place + 1 < count) {
        size_t child = 2 * place + 1;
        if (child + 1 < count && Compare(items_[child + 1], items_[child]) < 0)
            ++child;
        if (Compare(moving, items_[child]) <= 0)
            break;
        items_[place] = items_[child];
        place = child;
    }
    items_[place] = moving;
    return top;
}

void MinHeap::FreeAll()
{
    for (const Slot& slot : items_)
        order_->Free(slot.item);
    items_.clear();
    items_.shrink_to_fit();
}

ExternalSort::ExternalSort(SortOps& records) : records_{records}, cursorOrder_{records}, heap_{&records} {}

ExternalSort::~ExternalSort()
{
    // Records before nextSorted_ were handed out by NextInOrder and are no longer owned here.
    // KeepInMemory sets it back to 0, so a sort that stayed in memory frees them all.
    for (size_t n = pendingSorted_ ? nextSorted_ : 0; n < pending_.size(); ++n)
        records_.Free(pending_[n].record);
    heap_.FreeAll();
}

void ExternalSort::Add(void* record)
{
    ++recordCount_;
    // The size is tested before the record is added, so a run may pass the limit by its last
    // record: 999990 bytes and a record of 50 make 1000040, and the next Add writes them out.
    if (pending_.size() >= MinHeap::kLimit || bytesInRun_ >= kRunBytes)
        WriteRun();
    Pending& waiting = pending_.emplace_back(0, record, false);
    waiting.hasPrefix = records_.Prefix(record, waiting.prefix);
    bytesInRun_ += records_.Size(record);
}

// Afterwards the records are either in pending_ or in the heap, and pendingSorted_ tells which.
// Push cannot refuse one here, because Add holds pending_ to the heap's limit and the run before
// has emptied the heap.
void ExternalSort::OrderPending()
{
    if (SortByDistinctPrefixes(pending_, prefixSortRoom_)) {
        pendingSorted_ = true;
        nextSorted_ = 0;
        return;
    }
    // Equal records come out of the heap in an order that depends on the order in which they went in.
    for (const Pending& waiting : pending_)
        heap_.Push(waiting.record);
    pending_.clear();
}

void ExternalSort::KeepInMemory()
{
    OrderPending();
    if (!pendingSorted_) {
        pending_.reserve(heap_.Count());
        while (void* const record = heap_.Pop())
            pending_.push_back({0, record, false});
        pendingSorted_ = true;
    }
    nextSorted_ = 0;
    inMemory_ = true;
}

void* ExternalSort::NextInOrder()
{
    if (pendingSorted_) {
        if (nextSorted_ < pending_.size())
            return pending_[nextSorted_++].record;
        pending_.clear();
        pendingSorted_ = false;
        nextSorted_ = 0;
    }
    return heap_.Pop();
}

void ExternalSort::WriteRun()
{
    if (pending_.empty())
        return;
    if (!runStore_)
        runStore_ = std::make_unique<SpillStore>();
    // The length goes ahead of the records; Finish needs it to find the end of this run and the
    // start of the next.
    runStore_->put_unsigned(bytesInRun_);
    OrderPending();
    while (void* const record = NextInOrder()) {
        // Records in prefix order lie anywhere in memory: the one a few places on is fetched while this one is
        // written, so that the writing waits for memory less often.
        if (pendingSorted_ && nextSorted_ + kPrefetchDistance < pending_.size())
            __builtin_prefetch(pending_[nextSorted_ + kPrefetchDistance].record);
        records_.Write(record, *runStore_);
        records_.Free(record);
    }
    bytesInRun_ = 0;
    ++runs_;
}

ExternalSort::FinishResult ExternalSort::Finish()
{
    // Once the last records are in order, the room that ordered them is not needed again.
    if (!runStore_) {
        KeepInMemory();
        prefixSortRoom_ = {};
        return Ready;
    }
    WriteRun();
    prefixSortRoom_ = {};
    if (runs_ > MinHeap::kLimit)
        return TooManyRuns;
    if (runStore_->Failed())
        return WriteFailed;

    heap_.FreeAll();
    records_.RunsWritten();
    heap_.Reorder(&cursorOrder_);
    merging_ = true;
    unsigned start = 0;
    // Each run is four bytes of length and then its records. If the first holds 1000040 bytes, its
    // records begin at 4 and the second run begins at 1000044.
    for (unsigned run = 0; run < runs_; ++run) {
        runStore_->Seek(start);
        const unsigned count = runStore_->get_unsigned();
        auto* const cursor = new RunCursor{*runStore_, start + 4, start + 4 + count};
        ReadCurrent(*cursor);
        heap_.Push(cursor);
        start += 4 + count;
    }
    return runStore_->Failed() ? WriteFailed : Ready;
}

void ExternalSort::ReadCurrent(RunCursor& cursor)
{
    // The position must be taken before Read moves it on; it is what index_ keeps for Fetch.
    cursor.currentAt = cursor.Position();
    cursor.current = records_.Read(cursor);
}

void* ExternalSort::NextMerged(unsigned& storedAt)
{
    void* const item = merging_ ? heap_.Pop() : nullptr;
    if (!item)
        return item;
    auto* const cursor = static_cast<RunCursor*>(item);
    void* const record = std::exchange(cursor->current, nullptr);
    storedAt = cursor->currentAt;
    if (!cursor->AtEnd()) {
        ReadCurrent(*cursor);
        heap_.Push(cursor);
    } else {
        delete cursor;
    }
    return record;
}

bool ExternalSort::Failed() const
{
    return fetchFailed_ || index_.Failed() || (runStore_ && runStore_->Failed());
}

void* ExternalSort::Fetch(unsigned rank)
{
    if (rank >= recordCount_ || Failed())
        return nullptr;
    if (inMemory_)
        return pending_[rank].record;
    // Fetching an earlier rank leaves index_ in the middle, so it goes back to its end before more
    // is appended. After 5 ranks that is byte 20.
    if (delivered_ <= rank)
        index_.Seek(delivered_ * 4);
    void* merged = nullptr;
    // Ranks passed over are merged, noted in the index and freed. With 3 delivered, Fetch(5)
    // merges ranks 3, 4 and 5 and keeps only the last.
    while (delivered_ <= rank) {
        if (merged)
            records_.Free(merged);
        unsigned storedAt = 0;
        merged = NextMerged(storedAt);
        if (!merged) {
            fetchFailed_ = true;
            return nullptr;
        }
        index_.WriteBlock(&storedAt, sizeof storedAt);
        ++delivered_;
    }
    // The record just merged is the one asked for: it needs no reading back.
    if (merged && !Failed())
        return merged;
    if (merged || Failed()) {
        if (merged)
            records_.Free(merged);
        return nullptr;
    }

    // A rank merged before is read again from its place in the runs. This does not disturb the
    // merge, whose readers seek for themselves.
    index_.Seek(rank * 4);
    runStore_->Seek(index_.get_unsigned());
    void* const record = records_.Read(*runStore_);
    // Read may have built the record from the zeros of a failed read, so it is dropped.
    if (Failed()) {
        records_.Free(record);
        return nullptr;
    }
    return record;
}
