// The properties of a LIST's columns, of the groups that hold them and of its cell styles, each an attribute of one of
// those forms. They work on the list's column records and styles alone.
#pragma once

#include "controls/list/columns/column_model.h"
#include "controls/list/columns/style_table.h"

#include <windows.h>

class ListFormatting;
class reportscreen;

// What the properties of the columns work on; the window scales widths and offsets.
struct ColumnRecords {
    ColumnModel& model;
    const reportscreen* window;
};

// Answers a column, group or style property of the index, counted from 0; false for any other property, and where a
// style has no such attribute or entry.
bool GetColumnProperty(const ColumnRecords& records, const StyleTable& styles, int prop, int index);

// What a write did: whether the property was taken, and whether the window shows the change only when painted again.
struct ColumnWrite {
    bool handled = false;
    bool repaint = false;

    // Whether the property was taken, after asking the window to repaint where the write needs it.
    bool Answer(HWND window) const
    {
        if (repaint && window)
            InvalidateRect(window, nullptr, FALSE);
        return handled;
    }
};

// A write changes the records and, for most attributes, writes the FORMAT back from them and applies it again.
ColumnWrite SetColumnProperty(ColumnModel& model, StyleTable& styles, ListFormatting& formatting, int prop, int index,
                              const char* value);
