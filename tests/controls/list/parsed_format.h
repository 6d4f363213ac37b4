// The records of a valid FORMAT text, read without a window: the units are pixels.
#pragma once

#include "controls/list/columns/column_model.h"
#include "controls/list/format/format_check.h"

#include <gtest/gtest.h>

#include <string_view>

inline ColumnModel ParsedFormat(std::string_view text, int lineHeight)
{
    EXPECT_EQ(CheckListFormat(text).errorPosition, 0u) << text;
    ColumnModel model;
    model.ApplyFormat(text, {.lineHeight = lineHeight});
    return model;
}
