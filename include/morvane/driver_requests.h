// The requests that a file driver receives.
#pragma once

#include <cstdint>

// Behind each request stand its further arguments, one 32-bit word each; after "stack:" the texts that the driver pops,
// top first; after "->" what it answers or pushes. It pops and pushes its texts even when the request fails.
namespace DriverOp {
enum DriverOpcode : int {
    Add = 1,
    Bof = 2, // -> flag
    BuildFile = 3,
    Append = 4,
    BuildDynamic = 5, // key; stack: field list
    BuildKey = 6,     // key
    Close = 7,
    Commit = 8,
    Copy = 9, // stack: target
    Create = 10,
    Delete = 11,
    Duplicate = 12, // -> flag
    Empty = 13,
    Eof = 14,            // -> flag
    GetFileKey = 15,     // key
    GetFilePointer = 16, // pointer
    GetKeyPointer = 17,  // key, pointer
    Hold = 18,
    HoldSeconds = 19, // seconds
    Lock = 20,
    LockSeconds = 21, // seconds
    Logout = 22,
    Name = 23, // -> text
    Next = 24,
    Open = 25, // mode
    Pack = 26,
    PointerFile = 27, // -> pointer
    PointerKey = 28,  // key -> pointer
    Flush = 29,
    Put = 30,
    Previous = 31,
    RecordsFile = 32,        // -> count
    RecordsKey = 33,         // key -> count
    BuildDynamicFilter = 34, // key; stack: field list, filter
    StartTransaction = 35,   // Logout, Commit or Rollback: opens the bracket around those requests
    Release = 36,
    Remove = 37,
    Rename = 38,         // stack: target
    EndTransaction = 39, // as StartTransaction: closes the bracket
    Rollback = 40,
    SetFile = 41,
    SetFileKey = 42,       // key
    SetFileAtPointer = 43, // pointer
    SetKey = 44,           // key
    SetKeyKey = 45,        // key, key
    SetKeyPointer = 46,    // key, pointer
    SetKeyKeyPointer = 47, // key, key, pointer
    Share = 48,            // mode; the library itself sends Open instead
    Skip = 49,             // count
    Unlock = 50,
    AddLength = 51,            // length
    Bytes = 52,                // -> count
    GetFilePointerLength = 53, // pointer, length
    PutPointer = 54,           // pointer
    PutPointerLength = 55,     // pointer, length
    Stream = 56,
    DuplicateKey = 57, // key -> flag
    Watch = 58,
    AppendLength = 59, // length
    Send = 60,         // stack: message -> text
    PositionFile = 61, // -> text
    PositionKey = 62,  // key -> text
    ResetFile = 63,    // stack: position
    ResetKey = 64,     // key; stack: position
    NoMemo = 65,
    RegetFile = 66,       // stack: position
    RegetKey = 67,        // key; stack: position
    Null = 68,            // field address, length -> flag
    SetNull = 69,         // field address, length
    SetNoNull = 70,       // field address, length
    SetProperty = 71,     // index; stack: value, property
    GetProperty = 72,     // index; stack: property -> text
    QueryKey = 73,        // -> the number, from 1, of the key that orders the sequence; 0 for record order
    QueryView = 74,       // -> the driver's own entry for VIEW blocks, or 0
    BlobYield = 75,       // BLOB number, start, stop
    BlobTake = 76,        // BLOB number, start, stop
    BlobSize = 77,        // BLOB number -> size
    BlobSetProperty = 78, // BLOB number; stack: value, property
    BlobGetProperty = 79, // BLOB number; stack: property -> text
    Buffer = 80,          // buffer, behind, ahead, time-out
    SetView = 81,         // count of fields
    Clear = 82,           // mode
    ResetViewFile = 83,   // FILE block
    BuildEvent = 84,
    SetKeyProperty = 85, // key, index; stack: value, property
    GetKeyProperty = 86, // key, index; stack: property -> text
    Internal87 = 87,
    DoProperty = 88,     // stack: property
    DoKeyProperty = 89,  // key, index; stack: property
    DoBlobProperty = 90, // BLOB number; stack: property
    Identify = 91,       // -> a number that all files of the driver share
    InView = 92,
    EndView = 93,
    Internal94 = 94,
    CountRecords = 95,
    GetNulls = 96,        // -> text
    SetNulls = 97,        // stack: text
    GetState = 98,        // save BLOBs -> handle
    RestoreState = 99,    // handle, restore the buffer
    CallbackChange = 100, // goes only to a callback, when it is attached or detached
    FreeState = 102,      // handle
    SqlCallback = 103,    // callback, flag
    Destroy = 104,        // argument
    FixFormat = 105,
    ImportSql = 107, // C string, text-as-string limit, image-as-string limit
    DeclarationComplete = 108,
    DotNetSetProperty = 109,    // argument
    DotNetGetProperty = 110,    // argument
    DotNetSetKeyProperty = 111, // key, argument
    DotNetGetKeyProperty = 112, // key, argument
    Last = DotNetGetKeyProperty,
};
} // namespace DriverOp
using DriverOp::DriverOpcode;

// A further argument: a number, widened with zeros, or an address.
using RequestWord = std::uint32_t;

// Serves every request for a FILE or VIEW block. Failures travel in the error state, not in the result.
using DriverEntry = int (*)(int request, void* block, const RequestWord* arguments);

// A text without terminator that belongs to somebody else.
struct TextReference {
    const char* text;
    std::uint32_t length;
};
