// Operations that reach every member of a record, in every element of its dimensioned groups.
#pragma once

#include <morvane/class_desc.h>

void ClearRecord(const field_list& layout, char* record, char mode);
bool IsRecordCleared(const field_list& layout, char* record);
// Whether a member of GROUP element n, at any depth, is a BSTRING or a VARIANT.
bool GroupHoldsResources(const field_list& layout, unsigned n);
