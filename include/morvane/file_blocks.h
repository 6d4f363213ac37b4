// The control blocks that compiled code lays down for FILE, KEY, MEMO, BLOB and VIEW declarations, and the blocks
// that a driver keeps beside them. Compiled code, the library and the drivers share them, so their layout is fixed.
#pragma once

#include <morvane/driver_requests.h>

#include <cstddef>
#include <span>

class TraceFile;
class ViewRecord;
struct TransactionRecord;

namespace BlockKind {
enum : std::uint32_t { View = 0x20, AlternateView = 0x21, File = 0x54 };
}

// Where a text goes with a length code, any other code is its fixed length.
namespace LengthCode {
enum : int { Terminated = -1, Counted = -2 };
}

namespace FileAttribute {
enum : std::uint8_t { Owner = 0x01, Encrypt = 0x02, Create = 0x04, Reclaim = 0x08, Oem = 0x20 };
}

namespace FileFlag {
enum : std::uint8_t { Initialised = 0x04 }; // the deferred initialisation has run since the last CLOSE or DESTROY
}

namespace KeyFlag {
enum : std::uint32_t { Dup = 0x01, Opt = 0x02, NoCase = 0x04, Primary = 0x10, Index = 0x4000, Dynamic = 0x8000 };
}

namespace MemoFlag {
enum : std::uint8_t { Memo = 0x01, Binary = 0x02, Blob = 0x04 };
}

namespace DriverFileFlag {
enum : std::uint8_t { Encrypt = 0x01, Create = 0x02, Reclaim = 0x04, Thread = 0x08, Oem = 0x10 };
}

// The options of a key as a driver holds them. Only a dynamic index has a state word of its own.
using KeyOptions = std::uint8_t;
namespace DriverKeyFlag {
enum : KeyOptions { Dup = 0x01, Opt = 0x02, NoCase = 0x04, Primary = 0x10, Index = 0x20, Dynamic = 0x40 };
}

// The bits of a file's or a VIEW's state word.
namespace FileState {
enum : std::uint32_t {
    Open = 0x0001,
    Record = 0x0002, // there is a current record
    Logout = 0x0004,
    Stream = 0x0008,
    Locked = 0x0010,
    Sequence = 0x0020,
    Write = 0x0040,     // set by the driver when it opens the file
    Exclusive = 0x0080, // likewise
    KeyUsable = 0x0100, // in a key's word
    InView = 0x0100,    // in a file's word; the driver keeps it
    WatchPending = 0x0200,
    Watched = 0x0400,
    HoldPending = 0x0800,
    Held = 0x1000,
    Positioned = 0x2000, // SET or RESET was done on the file itself
    Building = 0x4000,   // the driver keeps it
};
} // namespace FileState

#pragma pack(push, 1)

struct Mor_FCBBLK;
struct Drv_FCB;

// How every block starts through which requests go.
struct RequestBlock {
    bool IsFile() const { return kind == BlockKind::File; }
    bool IsView() const { return kind == BlockKind::View || kind == BlockKind::AlternateView; }

    std::uint32_t kind;
    DriverEntry entry;
    void (*initialise)(void* block); // deferred until the first request; may be null
};

struct Mor_KEYDESC {
    // Field numbers from 1, negative for a descending component.
    std::span<const std::int32_t> Components() const { return {components, componentCount}; }

    char* name; // the external name, or null
    std::uint32_t nameLength;
    char* label;
    std::uint32_t labelLength;
    void* backReference; // the driver's while the file is open, usually its Drv_KCB
    std::uint32_t flags;
    std::uint8_t componentCount;
    std::int32_t* components;
    Mor_FCBBLK* file;
};
static_assert(sizeof(Mor_KEYDESC) == 33 && offsetof(Mor_KEYDESC, flags) == 0x14 && offsetof(Mor_KEYDESC, file) == 0x1D);

struct Mor_MEMODESC {
    char* name; // the external name, or null
    std::uint32_t nameLength;
    char* label;
    std::uint32_t labelLength;
    char* data; // a MEMO's buffer, which the deferred initialisation supplies; null for a BLOB
    void* driverData;
    std::uint8_t number; // from 1
    std::uint8_t flags;
    std::uint32_t size; // 0 for a BLOB
};
static_assert(sizeof(Mor_MEMODESC) == 30 && offsetof(Mor_MEMODESC, data) == 0x10);
static_assert(offsetof(Mor_MEMODESC, number) == 0x18 && offsetof(Mor_MEMODESC, size) == 0x1A);

struct Mor_FCBBLK : RequestBlock {
    std::span<Mor_KEYDESC*> Keys() const { return {keys, keyCount}; }
    std::span<Mor_MEMODESC*> Memos() const { return {memos, memoCount}; }

    Drv_FCB* driverFile; // null until the driver sets it
    char* name;
    std::int32_t nameLength; // a length code
    char* driverString;
    std::uint32_t driverStringLength;
    char* owner;
    std::uint32_t ownerLength;
    char* record;
    std::uint32_t recordLength;
    const void* descriptor;
    Mor_KEYDESC** keys;
    Mor_MEMODESC** memos;
    std::uint8_t keyCount;
    std::uint8_t memoCount;
    std::uint8_t attributes;
    std::uint8_t flags;
    std::uint32_t reserved[2];
    TransactionRecord* transaction; // see Mor$activate_drv
    DriverEntry savedEntry;         // what FIXFORMAT or a dynamic declaration replaced
};

struct Mor_VCBBLK : RequestBlock {
    Mor_FCBBLK* PrimaryFile() const { return static_cast<Mor_FCBBLK*>(components[0]); }

    ViewRecord* record; // the view engine's; null while the VIEW is not in use
    char* description;
    void** components; // one for each level in preorder: a KEY block for a join by key, else a FILE block
    const char* filter;
    const char* order;
};

// Both are plain bytes in declaration order, although the language does not count them as standard layout.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(Mor_FCBBLK) == 0x50 && offsetof(Mor_FCBBLK, driverFile) == 0x0C);
static_assert(offsetof(Mor_FCBBLK, record) == 0x28 && offsetof(Mor_FCBBLK, keyCount) == 0x3C);
static_assert(offsetof(Mor_FCBBLK, transaction) == 0x48);
static_assert(sizeof(Mor_VCBBLK) == 0x20 && offsetof(Mor_VCBBLK, components) == 0x14);
#pragma GCC diagnostic pop

// The driver-side blocks. A driver makes and fills them, and may derive its own records from them. Their texts are
// terminated, or null.

struct Drv_FLD {
    std::uint8_t type;
    std::uint32_t length;
    std::uint8_t places;
    const char* picture;
    std::uint32_t index; // from 0
};
static_assert(sizeof(Drv_FLD) == 14);

struct Drv_KCB {
    Drv_FCB* file;
    const char* name;
    const char* label;
    std::uint32_t index; // from 0
    Mor_KEYDESC* block;
    KeyOptions flags;
    std::uint32_t state;
};
static_assert(sizeof(Drv_KCB) == 0x19 && offsetof(Drv_KCB, flags) == 0x14);

struct Drv_MCB {
    Drv_FCB* file;
    Mor_MEMODESC* block;
};
static_assert(sizeof(Drv_MCB) == 8);

struct Drv_FCB {
    const char* name;
    void* driverData;
    const char* owner;
    const char* driverString;
    std::uint8_t flags;
    char* record;
    std::uint32_t memoCount;
    std::uint32_t keyCount;
    std::uint32_t fieldCount;
    Mor_FCBBLK* block;
    TraceFile* trace; // may be null; a VIEW switches it off while it reads the file
    std::uint32_t reserved[6];
    std::uint32_t secondState; // the class bits of the last request, when it succeeded
    std::uint32_t state;
};
static_assert(offsetof(Drv_FCB, owner) == 0x08 && offsetof(Drv_FCB, flags) == 0x10);
static_assert(offsetof(Drv_FCB, secondState) == 0x41 && offsetof(Drv_FCB, state) == 0x45);

#pragma pack(pop)
