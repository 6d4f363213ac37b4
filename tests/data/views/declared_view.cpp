/*
 * Flattens a tree of view levels into two parallel forms: a byte description and a list of
 * component pointers. Both are filled depth first by one recursive walk, so the pointers come in
 * the order of the levels. The block given to the engine only points into these members, which
 * therefore have to outlive its use.
 */
#include "declared_view.h"

#include "support/values.h"

#include <morvane/view_driver.h>

namespace {

void WriteWord(std::string& out, std::uint16_t word)
{
    out += static_cast<char>(word & 0xFF);
    out += static_cast<char>(word >> 8);
}

} // namespace

DeclaredView::DeclaredView(ViewLevel primary)
{
    // The walk comes first because appending may reallocate both buffers, and the block keeps
    // their raw addresses.
    Write(primary, true);
    block_.kind = BlockKind::View;
    block_.entry = VIEWDRIVER;
    block_.description = description_.data();
    block_.components = components_.data();
}

DeclaredView::~DeclaredView()
{
    MOR$FILE_DESTROY(&block_, 0);
}

void DeclaredView::Write(const ViewLevel& level, bool primary)
{
    if (level.condition) {
        description_ += '\xFF';
        description_ += *level.condition;
        description_ += '\0';
        components_.push_back(level.file->block());
    } else {
        // This count stands where a JOIN by condition has 0xFF, so a level needs fewer than 255
        // links.
        description_ += static_cast<char>(level.links.size());
        for (const std::uint16_t field : level.links)
            WriteWord(description_, field);
        components_.push_back(primary ? static_cast<void*>(level.file->block()) : level.key);
    }
    description_ += static_cast<char>(level.inner ? 1 : 0);
    if (level.projection.empty()) {
        WriteWord(description_, 0xFFFF);
    } else {
        WriteWord(description_, level.projection.size());
        for (const int entry : level.projection) {
            // A negative entry becomes a marker word and its magnitude: -3 gives FF FF 03 00, and
            // 3 gives just 03 00.
            if (entry < 0)
                WriteWord(description_, 0xFFFF);
            WriteWord(description_, static_cast<std::uint16_t>(entry < 0 ? -entry : entry));
        }
    }
    description_ += static_cast<char>(level.joins.size());
    for (const ViewLevel& join : level.joins)
        Write(join, false);
}

void DeclaredView::SetFilter(std::string text)
{
    filter_ = std::move(text);
    // The address is taken anew after each assignment, since the move may change the buffer.
    block_.filter = filter_.c_str();
}

void DeclaredView::SetOrder(std::string text)
{
    order_ = std::move(text);
    block_.order = order_.c_str();
}

std::string DeclaredView::Get(int property, unsigned index)
{
    Push(std::to_string(property));
    Mor$FILE_GET_PROPERTY(&block_, index);
    return Pop();
}

void DeclaredView::Set(int property, std::string_view value, unsigned index)
{
    Push(std::to_string(property), value);
    Mor$FILE_SET_PROPERTY(&block_, index);
}
