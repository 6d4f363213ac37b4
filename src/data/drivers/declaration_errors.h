// The reasons that the library itself gives to DFSeterror, by the kind of object.
#pragma once

#include <morvane/file_driver.h>

namespace FileReason {
enum : unsigned { NoDriver, DriverNotLoaded, NotADriver, DriverNotDefined, RecordTooLarge };
}

// Fields, keys, MEMOs and BLOBs share these two.
namespace LabelReason {
enum : unsigned { Invalid, Duplicate };
}

namespace FieldReason {
enum : unsigned {
    NoType = 2,
    NoSize,
    TooManyMembers,
    TooManyPlaces,
    SizeTooBig,
    NoMemberCount,
    OverLaterField,
    GroupTooLarge,
    FieldTooLarge,
    LargerThanOverlaid,
    InvalidPicture,
    OverOtherGroup,
};
} // namespace FieldReason

namespace MemoReason {
enum : unsigned { NoSize = 2 };
}

namespace KeyReason {
enum : unsigned { NoComponents = 2, PrimaryAndDup };
}

namespace ComponentReason {
enum : unsigned { NoSuchField, Dimensioned };
}

// The number by which a report names a key's component. Both count from 1.
constexpr unsigned ComponentNumber(unsigned key, int component)
{
    constexpr unsigned numbersPerKey = 1000;
    return key * numbersPerKey + component;
}
