#include "controls/list/format/shared_atoms.h"

#include <string>

namespace {

ProtectedAtomTable& Table()
{
    static ProtectedAtomTable table;
    return table;
}

// The table's own lock, held for one operation.
class TableLock {
public:
    TableLock() { Table().Lock(); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    ~TableLock() { Table().Release(); }
};

} // namespace

SharedAtom::SharedAtom(const SharedAtom& other) : atom_(other.atom_)
{
    if (atom_) {
        const TableLock lock;
        atom_->HLink();
    }
}

SharedAtom& SharedAtom::operator=(const SharedAtom& other)
{
    if (this != &other) {
        SharedAtom copy{other};
        *this = std::move(copy);
    }
    return *this;
}

SharedAtom& SharedAtom::operator=(SharedAtom&& other) noexcept
{
    if (this != &other) {
        Reset();
        atom_ = std::exchange(other.atom_, nullptr);
    }
    return *this;
}

void SharedAtom::Assign(std::string_view text)
{
    Reset();
    if (text.empty())
        return;
    const std::string key{text};
    const TableLock lock;
    atom_ = Table().HAdd(key.c_str());
}

void SharedAtom::Reset()
{
    if (!atom_)
        return;
    const TableLock lock;
    Table().HDelete(std::exchange(atom_, nullptr));
}

unsigned SharedAtom::Uses(std::string_view text)
{
    const std::string key{text};
    const TableLock lock;
    const Atom* atom = Table().HFind(key.c_str());
    return atom ? atom->usage : 0;
}
