// What each request needs of a file's state, and what it does to it.
#include "foundation/collation/intl_tables.h"

#include <morvane/error_codes.h>
#include <morvane/file_driver.h>

#include <array>

namespace {

using FileState::Building, FileState::Exclusive, FileState::Held, FileState::HoldPending, FileState::KeyUsable,
    FileState::Positioned, FileState::Record, FileState::Sequence, FileState::Watched, FileState::WatchPending,
    FileState::Write;
// These would be mistaken for the requests of the same names.
constexpr unsigned IsOpen = FileState::Open;
constexpr unsigned InLogout = FileState::Logout;
constexpr unsigned Streaming = FileState::Stream;
constexpr unsigned IsLocked = FileState::Locked;
constexpr unsigned InAView = FileState::InView;

// The class bits of the second state word, which tell the driver what kind of request has just succeeded.
enum : unsigned { Acts = 0x01, Closes = 0x02, Moves = 0x04, Transfers = 0x10, Starts = 0x20 };

struct StateRule {
    unsigned classes = 0;
    unsigned required = 0;
    unsigned forbidden = 0;
    unsigned set = 0;
    unsigned cleared = 0;
    unsigned clearedOnFailure = 0;
};

constexpr auto kRules = [] {
    using namespace DriverOp;
    std::array<StateRule, Last + 1> rules;
    const auto define = [&](std::initializer_list<DriverOpcode> requests, StateRule rule) {
        for (const DriverOpcode request : requests)
            rules[request] = rule;
    };
    define({Add}, {.classes = Acts | Transfers, .required = IsOpen | Write, .set = Record, .cleared = Watched | Held});
    define({Bof, Eof}, {.required = IsOpen | Sequence});
    define({BuildFile, BuildEvent}, {.classes = Acts,
                                     .required = Write | Exclusive,
                                     .forbidden = InLogout,
                                     .clearedOnFailure = Record | Sequence | Positioned});
    define({Append}, {.classes = Acts | Transfers, .required = IsOpen | Write});
    define({BuildDynamic, BuildDynamicFilter},
           {.classes = Acts, .required = IsOpen, .forbidden = InLogout, .set = KeyUsable});
    define({BuildKey}, {.classes = Acts, .required = Write | Exclusive, .forbidden = InLogout});
    define({Close},
           {.classes = Acts | Closes, .required = IsOpen, .forbidden = InLogout, .cleared = IsOpen | KeyUsable});
    define({Commit, Rollback}, {.classes = Acts, .required = IsOpen | InLogout, .cleared = InLogout});
    define({Copy, Create, Remove, Rename}, {.classes = Acts, .forbidden = IsOpen});
    define({Delete}, {.classes = Acts, .required = IsOpen | Record | Write, .cleared = Record});
    define({Duplicate}, {.classes = Acts, .required = IsOpen | Write});
    define({Empty}, {.classes = Acts, .required = IsOpen | Write | Exclusive, .forbidden = InLogout});
    define({GetFileKey, GetKeyPointer}, {.classes = Acts | Transfers,
                                         .required = IsOpen | KeyUsable,
                                         .set = Record,
                                         .cleared = WatchPending | HoldPending,
                                         .clearedOnFailure = Record});
    define({GetFilePointer, GetFilePointerLength}, {.classes = Acts | Transfers,
                                                    .required = IsOpen,
                                                    .set = Record,
                                                    .cleared = WatchPending | HoldPending,
                                                    .clearedOnFailure = Record});
    define({Hold, HoldSeconds}, {.classes = Acts, .required = IsOpen, .set = HoldPending});
    define({Lock, LockSeconds},
           {.classes = Acts, .required = IsOpen, .forbidden = IsLocked, .set = IsLocked | Exclusive});
    define({Logout}, {.classes = Acts, .required = IsOpen, .forbidden = InLogout, .set = InLogout});
    define({Next, Previous}, {.classes = Acts | Moves | Transfers,
                              .required = IsOpen | Sequence,
                              .set = Record,
                              .cleared = WatchPending | HoldPending,
                              .clearedOnFailure = Record | Sequence | Positioned});
    define({Open, Share}, {.classes = Acts, .forbidden = IsOpen, .set = IsOpen});
    define({Pack}, {.classes = Acts,
                    .required = Write | Exclusive,
                    .forbidden = InLogout,
                    .cleared = Record | Sequence,
                    .clearedOnFailure = Record | Sequence | Positioned});
    define({PointerFile, BlobSize}, {.required = IsOpen | Record});
    define({PointerKey}, {.required = IsOpen | Record | KeyUsable});
    define({Flush}, {.classes = Acts, .required = IsOpen, .cleared = Streaming});
    define({Put}, {.classes = Acts | Transfers, .required = IsOpen | Record | Write, .cleared = Watched | Held});
    define({RecordsFile, NoMemo, CountRecords}, {.required = IsOpen});
    define({RecordsKey, QueryKey}, {.required = IsOpen | KeyUsable});
    define({Release}, {.classes = Acts, .required = IsOpen, .cleared = Held});
    define({SetFile, SetFileAtPointer, ResetFile}, {.classes = Acts | Moves | Starts,
                                                    .required = IsOpen,
                                                    .set = Sequence | Positioned,
                                                    .clearedOnFailure = Sequence | Positioned});
    define({SetFileKey, SetKey, SetKeyKey, SetKeyPointer, SetKeyKeyPointer, ResetKey},
           {.classes = Acts | Moves | Starts,
            .required = IsOpen | KeyUsable,
            .set = Sequence | Positioned,
            .clearedOnFailure = Sequence | Positioned});
    define({Skip}, {.classes = Acts | Moves | Transfers,
                    .required = IsOpen | Sequence,
                    .cleared = Record,
                    .clearedOnFailure = Record | Sequence | Positioned});
    define({Unlock}, {.classes = Acts, .required = IsOpen | IsLocked, .forbidden = InLogout, .cleared = IsLocked});
    define({AddLength}, {.classes = Acts | Transfers, .required = IsOpen, .cleared = Watched | Held});
    define({Bytes, Null, SetNull, SetNoNull, BlobYield, BlobTake, BlobSetProperty, BlobGetProperty, Buffer, SetNulls},
           {.classes = Acts, .required = IsOpen});
    define({PutPointer, PutPointerLength}, {.classes = Acts | Transfers,
                                            .required = IsOpen | Write,
                                            .cleared = Watched | Held,
                                            .clearedOnFailure = Record});
    define({Stream}, {.classes = Acts, .required = IsOpen, .forbidden = Streaming, .set = Streaming});
    define({DuplicateKey}, {.classes = Acts, .required = IsOpen | KeyUsable});
    define({Watch}, {.classes = Acts, .required = IsOpen, .set = WatchPending});
    define({AppendLength}, {.classes = Acts, .required = IsOpen | Write, .cleared = Watched | Held});
    define({Send, SetProperty, SetKeyProperty, DoProperty, DoKeyProperty, DoBlobProperty}, {.classes = Acts});
    define({PositionFile, GetNulls}, {.classes = Acts, .required = IsOpen | Record});
    define({PositionKey}, {.classes = Acts, .required = IsOpen | Record | KeyUsable});
    define({RegetFile},
           {.classes = Acts | Transfers, .required = IsOpen, .set = Record, .cleared = WatchPending | HoldPending});
    define({RegetKey}, {.classes = Acts | Transfers,
                        .required = IsOpen | KeyUsable,
                        .set = Record,
                        .cleared = WatchPending | HoldPending});
    define({SetView}, {.classes = Acts | Moves, .required = IsOpen, .set = Sequence, .clearedOnFailure = Sequence});
    define({ResetViewFile}, {.classes = Acts | Moves,
                             .required = IsOpen,
                             .set = Sequence | Positioned,
                             .clearedOnFailure = Sequence | Positioned});
    define({InView}, {.classes = Acts, .required = IsOpen, .forbidden = InAView, .set = InAView});
    define({EndView}, {.classes = Acts, .required = IsOpen, .cleared = InAView});
    define({Internal94}, {.classes = Acts, .forbidden = IsOpen});
    define({DeclarationComplete}, {.classes = Acts});
    return rules;
}();

struct BitError {
    unsigned bits;
    Error error;
};

// In the order in which they are reported.
constexpr BitError kMissingBitErrors[] = {
    {IsOpen, Error::FileNotOpen},
    {KeyUsable, Error::KeyFileMustBeRebuilt},
    {Record | Sequence, Error::RecordNotAvailable},
    {Exclusive, Error::ExclusiveAccessRequired},
    {Write, Error::AccessDenied},
};
constexpr BitError kForbiddenBitErrors[] = {{IsOpen, Error::FileAlreadyOpen}, {InLogout, Error::LogoutAlreadyActive}};

int ErrorFor(unsigned bits, std::span<const BitError> errors)
{
    for (const BitError& row : errors) {
        if (bits & row.bits)
            return static_cast<int>(row.error);
    }
    return kRequestRefused;
}

const StateRule* RuleOf(int request)
{
    return request > 0 && request <= DriverOp::Last ? &kRules[request] : nullptr;
}

bool HasOwnState(const Drv_KCB* key)
{
    return key && (key->flags & DriverKeyFlag::Dynamic);
}

bool MayInterruptBuild(int request)
{
    using namespace DriverOp;
    return request == BuildEvent || request == GetProperty || request == GetKeyProperty || request == Close ||
           request == Name;
}

bool TakesPosition(int request)
{
    using namespace DriverOp;
    return request == RegetFile || request == RegetKey || request == ResetFile || request == ResetKey;
}

bool IsBlank(const TextReference* position)
{
    return !position || !position->text || Clipped({position->text, position->length}).empty();
}

unsigned WithBitCopied(unsigned state, unsigned from, unsigned to)
{
    return state & from ? state | to : state & ~to;
}

unsigned AfterSuccess(unsigned state, const StateRule& rule)
{
    if (rule.cleared & WatchPending)
        state = WithBitCopied(state, WatchPending, Watched);
    if (rule.cleared & state & IsOpen)
        state = 0;
    if (rule.cleared & HoldPending)
        state = WithBitCopied(state, HoldPending, Held);
    return (state | (rule.set & ~KeyUsable)) & ~(rule.cleared & ~KeyUsable);
}

} // namespace

int drv_op_requires(int request, unsigned bits)
{
    const StateRule* const rule = RuleOf(request);
    return rule && (rule->required & bits);
}

int drv_check_any_state(Drv_KCB* key, unsigned state, unsigned* second, int request, const TextReference* position)
{
    *second = 0;
    const StateRule* const rule = RuleOf(request);
    if (!rule)
        return static_cast<int>(Error::UnsupportedDriverFunction);

    unsigned missing = rule->required & ~state & ~KeyUsable;
    if (!missing && HasOwnState(key))
        missing = rule->required & KeyUsable & ~key->state;
    if (missing) {
        // BUILD and PACK may run on a closed file, which the driver then opens as it needs.
        const bool counts = (state & IsOpen) || (missing & (IsOpen | KeyUsable));
        return counts ? ErrorFor(missing, kMissingBitErrors) : 0;
    }
    if ((state & Building) && !MayInterruptBuild(request))
        return static_cast<int>(Error::BuildInProgress);
    if (const unsigned forbidden = rule->forbidden & state)
        return ErrorFor(forbidden, kForbiddenBitErrors);
    return TakesPosition(request) && IsBlank(position) ? static_cast<int>(Error::RecordNotFound) : 0;
}

int drv_check_state(Drv_FCB* file, Drv_KCB* key, int request, TextReference position)
{
    if (key && key->file != file)
        return static_cast<int>(Error::InvalidKeyFile);
    return drv_check_any_state(key, file->state, &file->secondState, request, &position);
}

void drv_update_any_state(Drv_KCB* key, unsigned* state, unsigned* second, int request, int result)
{
    const StateRule* const rule = RuleOf(request);
    if (!rule)
        return;
    if (result != 0) {
        const unsigned kept = request == DriverOp::SetFileAtPointer ? unsigned{Sequence} : 0;
        *state &= ~((rule->clearedOnFailure & ~kept) | WatchPending | Watched);
        return;
    }
    *state = AfterSuccess(*state, *rule);
    if (HasOwnState(key))
        key->state = (key->state | (rule->set & KeyUsable)) & ~(rule->cleared & KeyUsable);
    *second |= rule->classes;
}

void drv_update_state(Drv_FCB* file, Drv_KCB* key, int request, int result)
{
    if (file)
        drv_update_any_state(key, &file->state, &file->secondState, request, result);
}
