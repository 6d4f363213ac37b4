#include <morvane/drop_target.h>

#include "window/fields/drag_atoms.h"

#include <morvane/collation.h>
#include <morvane/property.h>

#include <algorithm>

namespace {

// Marks an id that other programs may match.
constexpr char PublicMark = '~';

} // namespace

DropIdList::~DropIdList()
{
    for (WxStaticAtom* atom : ids_)
        DragAtoms::Release(atom);
}

std::vector<std::string> DropIdList::ids() const
{
    std::vector<std::string> texts;
    for (const WxStaticAtom* atom : ids_)
        texts.emplace_back(DragAtoms::Text(atom));
    return texts;
}

const char* DropIdList::IdText(std::size_t position) const
{
    return DragAtoms::Text(ids_[position]);
}

void DropIdList::PushId(int position) const
{
    AnswerText(static_cast<std::size_t>(position) < ids_.size() ? IdText(position) : nullptr);
}

void DropIdList::SetId(int position, const char* text)
{
    const auto place = ids_.begin() + std::min<std::size_t>(position, ids_.size());
    if (text && *text) {
        WxStaticAtom* atom = DragAtoms::Intern(text);
        if (!atom)
            return;
        if (DragAtoms::IsSpecial(atom))
            SysDrop(DragAtoms::Text(atom), true);
        ids_.insert(place, atom);
    } else if (place != ids_.end()) {
        WxStaticAtom* atom = *place;
        if (DragAtoms::IsSpecial(atom))
            SysDrop(DragAtoms::Text(atom), false);
        ids_.erase(place);
        DragAtoms::Release(atom);
    }
}

void DropIdList::AddCompiled(const IdEntry* chain)
{
    for (const IdEntry* entry = chain; entry; entry = entry->next.get())
        SetId(-1, entry->text.get());
}

void DropIdList::CopyFrom(const DropIdList& source)
{
    for (const WxStaticAtom* atom : source.ids_)
        SetId(-1, DragAtoms::Text(atom));
}

const char* DropIdList::FindId(const char* text, bool exact) const
{
    if (!text || !*text)
        return nullptr;
    const auto significant = [exact](const char* id) { return !exact && *id == PublicMark ? id + 1 : id; };
    const auto found = std::ranges::find_if(ids_, [&](const WxStaticAtom* atom) {
        return CollatedCompareNoCase(significant(DragAtoms::Text(atom)), significant(text)) == 0;
    });
    return found == ids_.end() ? nullptr : DragAtoms::Text(*found);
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
