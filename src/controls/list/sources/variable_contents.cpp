/*
 * Shows the current value of a variable in a list, either the fields of a group as columns or one
 * plain variable. Both ask their UseDesc for the value on each read, so a group that has moved in
 * memory is followed by moving the field cache.
 */
#include "controls/list/sources/list_sources.h"

GroupContents::GroupContents(std::unique_ptr<UseDesc> use, const void* typeDescriptor)
    : use_(std::move(use)), typeDescriptor_(typeDescriptor)
{
    // Without both parts there is no layout, and GetField answers the empty value.
    if (use_ && typeDescriptor_)
        layout_ = std::make_unique<ClassDesc>(typeDescriptor_);
}

GroupContents::GroupContents(const GroupContents& source)
    : GroupContents(source.use_ ? source.use_->Clone() : nullptr, source.typeDescriptor_)
{
    // The delegated constructor does not copy the base, so the width is carried over here. The
    // field cache is left for the first GetField.
    width = source.width;
}

int GroupContents::GroupFieldCount() const
{
    return layout_ ? layout_->NFields() : 0;
}

Ufo* GroupContents::GetField(int column)
{
    const Ufo* group = use_ ? use_->Value() : nullptr;
    if (!group || !layout_ || column < 0 || column >= width)
        return EmptyValue();
    if (!fields_)
        fields_ = std::make_unique<FieldUfoCache>(*layout_, group->Address());
    else if (fields_->Record() != group->Address())
        fields_->Rebase(group->Address());
    Ufo* field = fields_->FieldUfo(column + 1);
    return field ? field : EmptyValue();
}

void GroupContents::SetWidth(int count)
{
    // Negative or too large counts mean all fields: with 12 fields, -1 and 20 both give 12.
    if (use_) {
        const int fields = GroupFieldCount();
        if (count < 0 || count > fields)
            count = fields;
    }
    width = count;
}

int GroupContents::Changed()
{
    return use_ && use_->CheckChanged();
}

ListContents* GroupContents::Clone()
{
    return new GroupContents(*this);
}

VarContents::VarContents(const VarContents& source)
    : ListContents(source), use_(source.use_ ? source.use_->Clone() : nullptr)
{
}

Ufo* VarContents::GetField(int)
{
    Ufo* value = use_ ? use_->Value() : nullptr;
    return value ? value : EmptyValue();
}

int VarContents::Changed()
{
    return use_ && use_->CheckChanged();
}

ListContents* VarContents::Clone()
{
    return new VarContents(*this);
}
