// What a dynamic file asks of its driver: to describe a file into it, and the properties that the driver keeps.
#include "data/dynamic/attributes.h"

#include <morvane/errors.h>
#include <morvane/value_stack.h>

int DFFile::Import(const char* sqlText)
{
    Empty(1);
    const DriverEntry remembered = block_->entry;
    block_->entry = nullptr;
    if (!CheckOwnProperties()) {
        block_->entry = remembered;
        return DfAnswer::CheckFailed;
    }
    EndDriverInstance();
    if (sqlText) {
        Send(DriverOp::ImportSql, {reinterpret_cast<RequestWord>(sqlText), textAsString_, imageAsString_});
    } else {
        Mor$PushCString("IMPORTFILE");
        Send(DriverOp::Send, {0});
        Mor$STACKpop();
    }
    importedWith_ = block_->entry;
    instance_ = block_->entry;
    block_->entry = remembered;
    const int error = Mor$ERRORCODE();
    if (error == 0)
        AdoptDriverDescription();
    return error;
}

void DFFile::SetOwn(int property, const char* value)
{
    DfAttribute* attribute = OwnProperty(property);
    if (attribute->Set(value) == DfAnswer::Done)
        attribute->isSet = true;
}

void DFFile::AdoptDriverDescription()
{
    const Drv_FCB* described = block_->driverFile;
    if (!described)
        return;
    if (described->name)
        SetOwn(DfProperty::Name, described->name);
    if (described->owner)
        SetOwn(DfProperty::Owner, described->owner);
    if (described->driverString)
        SetOwn(DfProperty::DriverString, described->driverString);
    if (described->flags & DriverFileFlag::Encrypt)
        SetOwn(DfProperty::Encrypt, "1");
    if (described->flags & DriverFileFlag::Oem)
        SetOwn(DfProperty::Oem, "1");
    if (described->flags & DriverFileFlag::Reclaim)
        SetOwn(DfProperty::Reclaim, "1");
}

int DFFile::ReadDriverProperty(int property, int index, DynStr& value)
{
    const DriverEntry remembered = block_->entry;
    block_->entry = nullptr;
    if (!CheckOwnProperties()) {
        block_->entry = remembered;
        return DfAnswer::Unsupported;
    }
    if (block_->entry != instance_)
        EndDriverInstance();
    Mor$PushLong(property);
    Send(DriverOp::GetProperty, {static_cast<RequestWord>(index)});
    value.PopString();
    instance_ = block_->entry;
    block_->entry = remembered;
    return Mor$ERRORCODE();
}
