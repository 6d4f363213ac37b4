#include <morvane/any.h>
#include <morvane/files.h>

void Mor$THREAD_FILE(Mor_FCBBLK* copy, const Mor_FCBBLK* master)
{
    const auto distance = reinterpret_cast<std::uintptr_t>(copy) - reinterpret_cast<std::uintptr_t>(master);
    const auto moved = [distance]<typename Part>(Part* part) {
        return reinterpret_cast<Part*>(reinterpret_cast<std::uintptr_t>(part) + distance);
    };

    copy->driverFile = nullptr;
    copy->transaction = nullptr;
    copy->flags = 0;
    copy->record = moved(master->record);
    Mor$CLEAR(copy->record, copy->descriptor, 0);

    if (copy->keyCount)
        copy->keys = moved(master->keys);
    for (Mor_KEYDESC*& key : copy->Keys()) {
        key = moved(key);
        key->backReference = nullptr;
        key->file = copy;
    }

    if (copy->memoCount)
        copy->memos = moved(master->memos);
    for (Mor_MEMODESC*& memo : copy->Memos()) {
        memo = moved(memo);
        memo->data = nullptr;
        memo->driverData = nullptr;
    }
}
