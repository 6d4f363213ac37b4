#include <morvane/drop_target.h>

#include <morvane/collation.h>
#include <morvane/property.h>

#include <algorithm>

namespace {

// Marks an id that other programs may match.
constexpr char PublicMark = '~';

bool IsSystemId(std::string_view id)
{
    return id == FileDropId || id == TextDropId;
}

} // namespace

void DropIdList::PushId(int position) const
{
    AnswerText(static_cast<std::size_t>(position) < ids_.size() ? ids_[position].c_str() : nullptr);
}

void DropIdList::SetId(int position, const char* text)
{
    const auto place = ids_.begin() + std::min<std::size_t>(position, ids_.size());
    if (text && *text) {
        if (IsSystemId(text))
            SysDrop(text, true);
        ids_.emplace(place, text);
    } else if (place != ids_.end()) {
        if (IsSystemId(*place))
            SysDrop(*place, false);
        ids_.erase(place);
    }
}

void DropIdList::AddCompiled(const IdEntry* chain)
{
    for (const IdEntry* entry = chain; entry; entry = entry->next.get())
        SetId(-1, entry->text.get());
}

void DropIdList::CopyFrom(const DropIdList& source)
{
    for (const std::string& id : source.ids_)
        SetId(-1, id.c_str());
}

const std::string* DropIdList::FindId(const char* text, bool exact) const
{
    if (!text || !*text)
        return nullptr;
    const auto significant = [exact](const char* id) { return !exact && *id == PublicMark ? id + 1 : id; };
    const auto found = std::ranges::find_if(ids_, [&](const std::string& id) {
        return CollatedCompareNoCase(significant(id.c_str()), significant(text)) == 0;
    });
    return found == ids_.end() ? nullptr : &*found;
}

void DropIdList::SysDrop(std::string_view, bool) {}

void droptarget::SysDrop(std::string_view id, bool add)
{
    if (!systemLink_ && dropService)
        systemLink_ = dropService->Connect(*this);
    if (systemLink_)
        systemLink_->SysDrop(id, add);
}

void droptarget::Revoke()
{
    if (systemLink_)
        systemLink_->Revoke();
}

void droptarget::Reregister()
{
    if (systemLink_)
        systemLink_->Reregister();
}

void droptarget::QueryDrag(WINMSG& message, screen* window)
{
    if (dropService)
        dropService->QueryDrag(*this, message, window);
}

void droptarget::TakeDropText(WINMSG& message, screen* window)
{
    if (dropService)
        dropService->TakeDropText(*this, message, window);
}

void droptarget::DropFiles(WINMSG& message, screen* window)
{
    if (dropService)
        dropService->DropFiles(*this, message, window);
}
