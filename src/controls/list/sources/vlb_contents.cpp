/*
 * Gets its cells from a procedure that is called with a row and a column and leaves its answer on
 * the value stack, from which it is popped after each call.
 */
#include "controls/list/sources/list_sources.h"

#include <morvane/ufo_values.h>
#include <morvane/value_stack.h>

VlbContents::VlbContents(VlbProcedure procedure, long value) : procedure_(procedure), value_(value)
{
    // Qualified because the parameter hides the member of the same name.
    ListContents::value = NewUfo<ValueUfo>(0L);
}

VlbContents::VlbContents(const VlbContents& source)
    : ListContents(source), procedure_(source.procedure_), value_(source.value_), row_(source.row_)
{
    // The copy needs a value object of its own, or reading one list would overwrite the other's
    // cell.
    value = NewUfo<ValueUfo>(0L);
    value->Assign(*source.value);
}

int VlbContents::Ask(long question)
{
    if (!procedure_)
        return 0;
    procedure_(value_, question, 0);
    return Mor$PopLong();
}

Ufo* VlbContents::GetField(int column)
{
    if (!procedure_)
        return EmptyValue();
    // Cells are asked for with numbers from 1; Ask passes column 0 instead.
    procedure_(value_, row_ + 1, column + 1);
    value->Pop();
    return value.get();
}

void VlbContents::SetRecord(int row)
{
    if (row != BufferRow)
        row_ = row;
}

ListContents* VlbContents::Clone()
{
    return new VlbContents(*this);
}
