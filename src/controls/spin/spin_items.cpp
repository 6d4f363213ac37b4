#include "controls/spin/spin_items.h"

#include <morvane/queue.h>
#include <morvane/ufo_strings.h>
#include <morvane/use_binding.h>

FromTextItems::FromTextItems(std::string_view text) : source_(text)
{
    constexpr char ValueMarker = '#';
    std::size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        const std::size_t bar = std::min(text.find('|', start), text.size());
        const std::string_view item = text.substr(start, bar - start);
        start = bar + 1;
        if (!item.empty() && item.front() == ValueMarker && !texts_.empty())
            continue;
        texts_.emplace_back(item);
    }
}

const Ufo* FromTextItems::Item(int index)
{
    std::string& text = texts_.at(index);
    shown_ = std::make_unique<StringUfo>(text.data(), text.size(), false);
    return shown_.get();
}

std::unique_ptr<SpinItems> FromTextItems::Clone(UseDesc*) const
{
    return std::make_unique<FromTextItems>(source_);
}

int QueueItems::Count()
{
    const QueueUseBinding* binding = from_.QueueBinding();
    return binding && binding->Target() ? Mor$RECORDSqueue(binding->Target()) : 0;
}

const Ufo* QueueItems::Item(int index)
{
    QueueUseBinding* binding = from_.QueueBinding();
    if (!binding || !binding->HasRecord(index + 1))
        return nullptr;
    return binding->Value();
}

std::unique_ptr<SpinItems> QueueItems::Clone(UseDesc* from) const
{
    return from ? std::make_unique<QueueItems>(*from) : nullptr;
}
