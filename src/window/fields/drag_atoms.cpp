#include "window/fields/drag_atoms.h"

#include "foundation/process/library_init.h"

#include <morvane/drop_target.h>
#include <morvane/named_values.h>
#include <morvane/synchro.h>

#include <string>
#include <utility>

namespace {

constexpr unsigned kBuckets = 64;
constexpr int kPriority = 16;

struct Interned {
    ExclusiveNotRecursiveLock lock;
    WxAtomTable table{kBuckets, &lock};
    WxStaticAtom* file = nullptr;
    WxStaticAtom* text = nullptr;
};

// Lives from the module's start to its end; lists that outlive it give their ids back to nobody.
Interned* interned = nullptr;

void Start()
{
    interned = new Interned;
    interned->file = DragAtoms::Intern(std::string{FileDropId}.c_str());
    interned->text = DragAtoms::Intern(std::string{TextDropId}.c_str());
}

void Stop()
{
    if (!interned)
        return;
    DragAtoms::Release(interned->file);
    DragAtoms::Release(interned->text);
    delete std::exchange(interned, nullptr);
}

const LibraryInit init{{.priority = kPriority, .processInit = Start, .processTerm = Stop}};

} // namespace

WxStaticAtom* DragAtoms::Intern(const char* text)
{
    return text && interned ? interned->table.HAdd(text, 0) : nullptr;
}

void DragAtoms::Release(WxStaticAtom* atom)
{
    if (!atom || !interned)
        return;
    // The atom may go with its last use, its text with it.
    const std::string text = atom->Key();
    interned->table.HDelete(text.c_str());
}

const char* DragAtoms::Text(const WxStaticAtom* atom)
{
    const char* text = atom ? atom->Key() : nullptr;
    return text ? text : "";
}

bool DragAtoms::IsSpecial(const WxStaticAtom* atom)
{
    return atom && interned && (atom == interned->file || atom == interned->text);
}
