// The file object of a dynamic declaration: its own properties, the way to its parts, and population.
#include "data/dynamic/attributes.h"

#include <morvane/errors.h>
#include <morvane/value_stack.h>

#include <cstdlib>
#include <cstring>

DFFile::DFFile(Mor_FCBBLK* block)
    : DFObject{DFErrType::File, 0}, block_{block}, fields_{new DFFields{labels_, prefix_}},
      keys_{new DFKeys{labels_, prefix_, block, *fields_}}, memos_{new DFMemos{labels_, prefix_}},
      count_{new ReadOnlyAttribute{""}}, unknown_{new ErrorCodeAttribute{DfAnswer::OutOfRange}},
      fieldRemover_{new RemoverAttribute{*fields_}}, keyRemover_{new RemoverAttribute{*keys_}},
      memoRemover_{new RemoverAttribute{*memos_}}, driverProperty_{new ActionAttribute{"DRIVER"}},
      sql_{new ActionAttribute{"SQL"}}, import_{new ActionAttribute{"IMPORT"}}
{
    using Form = TextAttribute::Form;
    AddProperty(DfProperty::Prefix, new TextAttribute{"PRE", &prefix_, Form::AsGiven});
    AddProperty(DfProperty::Name, new BlockTextAttribute<std::int32_t>{"NAME", &block->name, &block->nameLength});
    AddProperty(DfProperty::Owner, new BlockTextAttribute<std::uint32_t>{"OWNER", &block->owner, &block->ownerLength});
    AddProperty(DfProperty::DriverString, new BlockTextAttribute<std::uint32_t>{"DRIVERSTRING", &block->driverString,
                                                                                &block->driverStringLength});
    AddProperty(DfProperty::Create, new FlagAttribute{"CREATE", &block->attributes, FileAttribute::Create});
    AddProperty(DfProperty::Encrypt, new FlagAttribute{"ENCRYPT", &block->attributes, FileAttribute::Encrypt});
    AddProperty(DfProperty::Oem, new FlagAttribute{"OEM", &block->attributes, FileAttribute::Oem});
    AddProperty(DfProperty::Reclaim, new FlagAttribute{"RECLAIM", &block->attributes, FileAttribute::Reclaim});
    AddProperty(DfProperty::DriverByBlock, new DriverBlockAttribute{&block->entry});
    AddProperty(DfProperty::DriverName, new DriverNameAttribute{&block->entry});
    AddProperty(DfProperty::TextAsString, new NumberAttribute{"TEXTASSTRING", &textAsString_, kDfMaxField});
    AddProperty(DfProperty::ImageAsString, new NumberAttribute{"IMAGEASSTRING", &imageAsString_, kDfMaxField});
    AddProperty(DfProperty::DynamicFile, new ReadOnlyAttribute{"DYNAMICFILE", 1});

    auto& sql = AttributeOf<ActionAttribute>(sql_);
    sql.set = [this](const char* text) {
        sqlText_.kill();
        sqlText_.cat(text);
        return Import(text);
    };
    sql.get = [this](DynStr& value) {
        value.cat(sqlText_.view());
        return DfAnswer::Done;
    };
    AttributeOf<ActionAttribute>(import_).run = [this] { return Import(nullptr); };
    auto& forwarder = AttributeOf<ActionAttribute>(driverProperty_);
    forwarder.get = [this](DynStr& value) { return ReadDriverProperty(forwardedProperty_, forwardedIndex_, value); };

    AttributeOf<RemoverAttribute>(fieldRemover_).afterRemoval = [this](unsigned index) {
        keys_->FollowFieldRemoval(index + 1);
    };
    AttributeOf<RemoverAttribute>(keyRemover_).read = [this](unsigned index, DynStr& value) {
        DFKey* key = keys_->Key(index);
        if (!key)
            return DfAnswer::OutOfRange;
        value.cat(reinterpret_cast<unsigned long>(key->KeyBlock()));
        return DfAnswer::Done;
    };
}

DFFile::~DFFile()
{
    fields_->Empty();
    EndDriverInstance();
    for (DfAttribute* attribute :
         {sql_, import_, count_, driverProperty_, fieldRemover_, keyRemover_, memoRemover_, unknown_})
        attribute->Release();
    memos_->Release();
    keys_->Release();
    fields_->Release();
}

int DFFile::IndexOfRequest(const char* request) const
{
    int index = 0;
    if (request)
        std::memcpy(&index, request, sizeof index);
    return index;
}

DfAttribute* DFFile::FindAttribute(int property, int index)
{
    const auto count = [this](const char* name, unsigned value) {
        AttributeOf<ReadOnlyAttribute>(count_).Assign(name, value);
        return count_;
    };
    switch (property) {
    case DfProperty::DriverInfo:
    case DfProperty::DriverQuery1:
    case DfProperty::DriverQuery2:
    case DfProperty::DriverQuery3:
        forwardedProperty_ = property;
        forwardedIndex_ = index;
        return driverProperty_;
    case DfProperty::Sql:
    case DfProperty::SqlAlternative: return sql_;
    case DfProperty::Import: return import_;
    case DfProperty::Field:
        // The whole index: there is no limit to the number of fields.
        AttributeOf<RemoverAttribute>(fieldRemover_).Prime(index - 1);
        return fieldRemover_;
    case DfProperty::Key:
        if (index < 1 || index > static_cast<int>(kDfMostElements))
            return unknown_;
        keys_->Query(index - 1);
        AttributeOf<RemoverAttribute>(keyRemover_).Prime(index - 1);
        return keyRemover_;
    case DfProperty::MemoRemover:
        AttributeOf<RemoverAttribute>(memoRemover_).Prime(std::abs(index) - 1);
        return memoRemover_;
    case DfProperty::Fields:
        if (index <= 0)
            return count("FIELDS", fields_->Count());
        break;
    case DfProperty::Keys: return count("KEYS", keys_->Count());
    case DfProperty::Memos: return count("MEMOS", memos_->Count());
    }
    if (index > 0)
        return fields_->Query(index - 1)->FindAttribute(property, index);
    if (index < 0) {
        DFObject* memo = memos_->Query(-(index + 1));
        return memo ? memo->FindAttribute(property, index) : unknown_;
    }
    return DFObject::FindAttribute(property, index);
}

void DFFile::Empty(char keepKeys)
{
    fields_->Empty();
    memos_->Empty();
    if (!keepKeys)
        keys_->Empty();
}

char DFFile::PopulateComponents()
{
    labels_.clear();
    return DfBuildRecord(*fields_, *block_) && keys_->BuildDescriptors() && memos_->BuildDescriptors(*block_);
}

bool DFFile::CheckOwnProperties()
{
    return CheckProperties();
}

int DFFile::Populate()
{
    const DriverEntry remembered = block_->entry;
    block_->entry = nullptr;
    const bool isChecked = CheckOwnProperties();
    if (isChecked && block_->ownerLength != 0)
        block_->attributes |= FileAttribute::Owner;
    if (!isChecked || !PopulateComponents()) {
        block_->entry = remembered;
        return DfAnswer::CheckFailed;
    }
    if ((instance_ && instance_ != importedWith_) || (importedWith_ && importedWith_ != block_->entry))
        EndDriverInstance();
    Send(DriverOp::DeclarationComplete, {});
    if (const int error = Mor$ERRORCODE(); error != 0) {
        block_->entry = remembered;
        return error;
    }
    block_->savedEntry = remembered;
    importedWith_ = nullptr;
    instance_ = nullptr;
    return 0;
}

int DFFile::Send(int request, std::initializer_list<RequestWord> arguments)
{
    RequestWord words[4] = {};
    std::copy(arguments.begin(), arguments.end(), words);
    return block_->entry ? block_->entry(request, block_, words) : 0;
}

void DFFile::EndDriverInstance()
{
    if (!instance_)
        return;
    const DriverEntry inForce = block_->entry;
    block_->entry = instance_;
    Send(DriverOp::Destroy, {0});
    importedWith_ = nullptr;
    instance_ = nullptr;
    block_->entry = inForce;
}
