// Declares a QUEUE as the compiler would:  DeclaredQueue people{Long("Id"), String("Name", 20)};
#pragma once

#include "support/records.h"

#include <morvane/queue.h>

class DeclaredQueue : public DeclaredRecord {
public:
    using DeclaredRecord::DeclaredRecord;
    ~DeclaredQueue() { Mor$FREEqueue(&block); }

    operator QueueBlock*() { return &block; }

    // Appends an entry with these values in its first fields.
    void Add(std::initializer_list<std::string_view> values)
    {
        unsigned number = 0;
        for (const std::string_view value : values)
            Set(layout().FieldLabel(++number), value);
        Mor$ADDqueue(&block);
    }

    // One field of every entry, parted by blanks. The last entry is left current.
    std::string Column(std::string_view label)
    {
        std::string values;
        for (int position = 1; position <= Mor$RECORDSqueue(&block); ++position) {
            Mor$GETqueueptr(&block, position);
            values += (position > 1 ? " " : "") + Get(label);
        }
        return values;
    }

    QueueBlock block{data(), descriptor(), nullptr, size()};
};
