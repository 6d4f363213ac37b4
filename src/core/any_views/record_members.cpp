#include "core/any_views/record_members.h"

namespace {

// Calls visit(n, record) for the members of a GROUP in declaration order, a nested group before its own members, until
// one answers false. Offsets are those of each group's first element, so `record` moves along with the element.
template <typename Visit>
bool VisitMembers(const field_list& layout, unsigned group, char* record, const Visit& visit)
{
    const field_descriptor* whole = layout.Field(group);
    for (unsigned element = 0; whole && element < whole->ElementCount(); ++element, record += whole->size) {
        for (unsigned n = group + 1; n <= group + whole->descendants; n += 1 + layout.Field(n)->descendants) {
            if (!visit(n, record) || (layout.Field(n)->descendants > 0 && !VisitMembers(layout, n, record, visit)))
                return false;
        }
    }
    return true;
}

} // namespace

void ClearRecord(const field_list& layout, char* record, char mode)
{
    VisitMembers(layout, 0, record, [&](unsigned n, char* base) {
        // A nested group is first filled as one string, which would wipe out handles that are yet to be released.
        if (GroupHoldsResources(layout, n))
            return true;
        if (const UfoPtr member{layout.Field2Ufo(n, base, 0)})
            member->Clear(mode);
        return true;
    });
}

bool IsRecordCleared(const field_list& layout, char* record)
{
    return VisitMembers(layout, 0, record, [&](unsigned n, char* base) {
        if (layout.Field(n)->type == TypeCode::Group)
            return true;
        const UfoPtr member{layout.Field2Ufo(n, base, 0)};
        return !member || member->Cleared();
    });
}

bool GroupHoldsResources(const field_list& layout, unsigned n)
{
    const field_descriptor* group = layout.Field(n);
    for (unsigned member = 1; group && member <= group->descendants; ++member) {
        const uint8_t type = layout.Field(n + member)->type;
        if (type == TypeCode::BString || type == TypeCode::Variant)
            return true;
    }
    return false;
}
