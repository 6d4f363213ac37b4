// Reading the key that compiled code passes to a QUEUE built-in.
#pragma once

#include "core/queue/sort_key.h"

#include <cstdarg>
#include <optional>

// Field numbers ended by 0. What follows the 16th is not read.
KeyName QueueFieldListArgs(std::va_list numbers);

// Field names; a name that the record lacks becomes a field number that it lacks.
KeyName SortStringParse(const field_list& fields, std::string_view text);

bool HasAllFields(const field_list& fields, const KeyName& name);
