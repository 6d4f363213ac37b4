// The BLOBs and MEMOs of a dynamic file and the MEMO/BLOB blocks that population builds from them.
#include "data/dynamic/attributes.h"

#include <morvane/errors.h>

#include <cstdlib>

DFMemoBlob::DFMemoBlob(DfLabelTable& labels, unsigned position, DynStr& prefix)
    : DFNamedObject{labels, DFErrType::MemoBlob, position, prefix}
{
    AddProperty(DfProperty::Binary, new FlagAttribute{"BINARY", &flags_, MemoFlag::Binary});
    auto* type = new ChoiceAttribute{"TYPE", {"MEMO", "BLOB"}, "MEMO"};
    type->check = [this, type] {
        isBlob_ = lstrcmpiA(type->Value(), "BLOB") == 0;
        return true;
    };
    AddProperty(DfProperty::Type, type);
    auto* size = new NumberAttribute{"SIZE", nullptr, kDfMaxRecord};
    size->check = [this, size] {
        if (!isBlob_ && size->Value() == 0)
            return size->Fail(MemoReason::NoSize);
        size_ = size->Value();
        return true;
    };
    AddProperty(DfProperty::Size, size);
}

DFMemoBlob::~DFMemoBlob() = default;

void DFMemoBlob::Set(const char* label, const char* name, char blob, unsigned size, char binary)
{
    SetNames(label, name);
    Store(DfProperty::Type, blob ? "BLOB" : "MEMO");
    Store(DfProperty::Size, size);
    Store(DfProperty::Binary, binary ? "1" : "0");
}

bool DFMemoBlob::Build(Mor_MEMODESC& descriptor)
{
    if (!CheckProperties())
        return false;
    descriptor.name = DfHeapCopy(Name(), descriptor.nameLength);
    descriptor.label = DfHeapCopy(Label(), descriptor.labelLength);
    descriptor.flags = flags_ | (isBlob_ ? MemoFlag::Blob : MemoFlag::Memo);
    descriptor.size = isBlob_ ? 0 : size_;
    descriptor.number = static_cast<std::uint8_t>(Position());
    return true;
}

DFMemos::DFMemos(DfLabelTable& labels, DynStr& prefix) : DFObjects{kDfMostElements}, labels_{labels}, prefix_{prefix} {}

DFObject* DFMemos::NewElement(unsigned position)
{
    return new DFMemoBlob{labels_, position, prefix_};
}

bool DFMemos::BuildDescriptors(Mor_FCBBLK& file)
{
    for (Mor_MEMODESC* memo : file.Memos())
        deleteMemo(memo);
    std::free(file.memos);
    const unsigned count = Count();
    file.memos = static_cast<Mor_MEMODESC**>(std::calloc(count + 1, sizeof(Mor_MEMODESC*)));
    file.memoCount = static_cast<std::uint8_t>(count);
    for (unsigned i = 0; i < count; ++i) {
        file.memos[i] = static_cast<Mor_MEMODESC*>(std::calloc(1, sizeof(Mor_MEMODESC)));
        if (!Memo(i)->Build(*file.memos[i]))
            return false;
    }
    return true;
}

void deleteMemo(Mor_MEMODESC* memo)
{
    if (!memo)
        return;
    std::free(memo->name);
    std::free(memo->label);
    std::free(memo);
}
