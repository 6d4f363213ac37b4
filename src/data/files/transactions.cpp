#include "data/files/dispatch.h"
#include "data/files/logout_file_list.h"
#include "foundation/threads/thread_record.h"

#include <morvane/errors.h>
#include <morvane/file_driver.h>
#include <morvane/international.h>
#include <morvane/transactions.h>

#include <cstdarg>
#include <optional>
#include <string>

// The files of one transaction, in the order in which they joined.
struct LogoutFrame {
    LogoutFrame() = default;
    LogoutFrame(const LogoutFrame&) = delete;
    ~LogoutFrame();

    int driverIdentity = 0;
    Mor_FCBBLK* first = nullptr; // receives the brackets; null until the first of them is open
    std::vector<TransactionRecord*> records;
};

struct TransactionRecord {
    LogoutFrame* frame;
    Mor_FCBBLK* file;
    int status;
    int wantsLogout;
    int wantsRollback;
    int wantsCommit;
    int wantsLock;
    int wantsUnlock;
    std::uint16_t number;
};

LogoutFrame::~LogoutFrame()
{
    for (TransactionRecord* record : records)
        record->frame = nullptr;
}

namespace {

// The step of LOGOUT at which a file failed to join. Its number is the FILEERRORCODE.
enum class Stage { None, NoRecord, OtherThread, Identity, Start, OtherDriver, Lock, Logout };

constexpr unsigned kFirstStageMessage = 260000;
constexpr const char* kStageTexts[] = {
    "",
    "Cannot create Log Record",
    "File logged out on another thread",
    "Internal error: WHO AM I",
    "Could not start transaction",
    "Attempting to LOGOUT files from different file drivers",
    "Cannot obtain a lock on the file",
    "Cannot LOGOUT file",
};

// Why a file could not join. It outlasts the requests that undo the work done so far.
class Refusal {
public:
    Refusal(const Mor_FCBBLK& file, Stage stage, Error error = Error::UnableToLogTransaction)
        : file{&file}, stage{stage}, error{error}
    {
        // The driver's own account of a file system error says more than the stage would.
        if (CurrentError() == Error::FileSystemError)
            ErrorBlock::save(&driverError.emplace());
    }

    void Post() const
    {
        SetError(Error::None);
        if (driverError)
            ErrorBlock::restore(&*driverError);
        SetError(error);
        if (stage != Stage::None && !driverError) {
            const auto number = static_cast<unsigned>(stage);
            const char* const programText = Mor$IsfGetMsg(kFirstStageMessage + number);
            Mor$setfileerror(std::to_string(number).c_str(), programText ? programText : kStageTexts[number]);
        }
        Mor$SetErrorFile(file);
    }

private:
    const Mor_FCBBLK* file;
    Stage stage;
    Error error;
    std::optional<ErrorState> driverError;
};

// Sends a request and answers its outcome, without relying on the driver to clear an earlier error.
template <typename... Arguments>
Error Attempt(DriverOpcode request, Mor_FCBBLK* file, Arguments... arguments)
{
    SetError(Error::None);
    SendRequest(request, file, arguments...);
    return CurrentError();
}

// Makes sure that the file is the first of the frame or shares its driver.
std::optional<Refusal> MatchDriver(LogoutFrame& frame, Mor_FCBBLK& file)
{
    const int identity = CallDriver(file.entry, DriverOp::Identify, &file);
    if (CurrentError() != Error::None)
        return Refusal{file, Stage::Identity};
    if (frame.first)
        return identity == frame.driverIdentity ? std::nullopt : std::optional{Refusal{file, Stage::OtherDriver}};

    frame.first = &file;
    frame.driverIdentity = identity;
    if (Attempt(DriverOp::StartTransaction, &file, DriverOp::Logout) != Error::None)
        return Refusal{file, Stage::Start};
    return std::nullopt;
}

std::optional<Refusal> Join(LogoutFrame& frame, Mor_FCBBLK& file, std::uint16_t number, int timeout)
{
    SetError(Error::None);
    if (!file.driverFile)
        return Refusal{file, Stage::None, Error::FileNotOpen};
    TransactionRecord* const record = file.transaction;
    if (!record)
        return Refusal{file, Stage::NoRecord};
    if (record->frame)
        return record->frame == &frame ? std::nullopt : std::optional{Refusal{file, Stage::OtherThread}};
    if (const auto refusal = MatchDriver(frame, file))
        return refusal;

    if (record->wantsLock) {
        const Error error = Attempt(DriverOp::LockSeconds, &file, timeout);
        if (error != Error::None && error != Error::UnsupportedDriverFunction)
            return Refusal{file, Stage::Lock};
    }
    if (!record->wantsLogout || Attempt(DriverOp::Logout, &file) != Error::None) {
        const Refusal refusal{file, Stage::Logout};
        if (record->wantsUnlock)
            Attempt(DriverOp::Unlock, &file);
        return refusal;
    }
    record->number = number;
    record->frame = &frame;
    frame.records.push_back(record);
    return std::nullopt;
}

// Sends Commit or Rollback, and everything that goes with it, to all files, last first.
void Conclude(LogoutFrame& frame, DriverOpcode conclusion)
{
    if (frame.records.empty())
        return;
    std::optional<ErrorState> firstFailure;
    const auto send = [&](DriverOpcode request, Mor_FCBBLK* file, auto... arguments) {
        if (Attempt(request, file, arguments...) != Error::None && !firstFailure)
            ErrorBlock::save(&firstFailure.emplace());
    };

    Mor_FCBBLK* const first = frame.records.front()->file;
    send(DriverOp::StartTransaction, first, conclusion);
    while (!frame.records.empty()) {
        // A copy, because the driver may deactivate the file when it has ended.
        const TransactionRecord record = *frame.records.back();
        if (conclusion == DriverOp::Commit ? record.wantsCommit : record.wantsRollback)
            send(conclusion, record.file);
        if (record.wantsUnlock)
            send(DriverOp::Unlock, record.file);
        if (TransactionRecord* const live = record.file->transaction; std::erase(frame.records, live))
            live->frame = nullptr;
    }
    send(DriverOp::EndTransaction, first, conclusion);
    if (firstFailure)
        ErrorBlock::restore(&*firstFailure);
}

class ThreadTransactions final : public ThreadService {
public:
    static constexpr auto recordField = &THREAD::transactions;

    bool IsActive() const { return frame != nullptr; }

    // With no files named, those of the list are taken.
    void Begin(std::vector<LogoutFileEntry> files, int timeout)
    {
        if (IsActive())
            return SetError(Error::LogoutAlreadyActive);
        if (std::vector<LogoutFileEntry> listed = list.TakeAll(); files.empty())
            files = std::move(listed);
        if (files.empty())
            return SetError(Error::UnableToLogTransaction);

        auto joined = std::make_unique<LogoutFrame>();
        std::optional<Refusal> refusal;
        for (auto entry = files.begin(); entry != files.end() && !refusal; ++entry)
            refusal = Join(*joined, *entry->FILE, entry->PRIORITY, timeout);
        if (joined->first)
            Attempt(DriverOp::EndTransaction, joined->first, DriverOp::Logout);
        if (refusal) {
            Conclude(*joined, DriverOp::Rollback);
            refusal->Post();
        } else {
            frame = std::move(joined);
        }
    }

    void End(DriverOpcode conclusion)
    {
        const std::unique_ptr<LogoutFrame> ending = std::move(frame);
        Conclude(*ending, conclusion);
    }

    void ThreadEnding() override
    {
        while (IsActive())
            End(DriverOp::Commit);
    }

    LogoutFileList list;

private:
    std::unique_ptr<LogoutFrame> frame;
};

// Null in a thread that the run-time does not know.
ThreadTransactions* CurrentTransactions()
{
    THREAD* const thread = CurrentThreadRecord();
    return thread ? &ServiceOf<ThreadTransactions>(*thread) : nullptr;
}

void EndTransaction(DriverOpcode conclusion)
{
    SetError(Error::None);
    ThreadTransactions* const transactions = CurrentTransactions();
    if (transactions && transactions->IsActive())
        transactions->End(conclusion);
    else
        SetError(Error::LogoutNotActive);
}

int ListOutcome(bool succeeded)
{
    return static_cast<int>(succeeded ? Error::None : Error::UnableToLogTransaction);
}

} // namespace

void Mor$LOGOUT(int timeout, ...)
{
    std::vector<LogoutFileEntry> files;
    va_list named;
    va_start(named, timeout);
    while (Mor_FCBBLK* const file = va_arg(named, Mor_FCBBLK*))
        files.push_back({static_cast<std::uint16_t>(files.size() + 1), file});
    va_end(named);

    SetError(Error::None);
    if (ThreadTransactions* const transactions = CurrentTransactions())
        transactions->Begin(std::move(files), timeout);
    else
        SetError(Error::UnableToLogTransaction);
}

void Mor$COMMIT()
{
    EndTransaction(DriverOp::Commit);
}

void Mor$ROLLBACK()
{
    EndTransaction(DriverOp::Rollback);
}

void Mor$activate_drv(Mor_FCBBLK* file, int status, int logout, int rollback, int unlock, int lock, int commit)
{
    if (file->transaction)
        file->transaction->status = status;
    else
        file->transaction = new TransactionRecord{nullptr, file, status, logout, rollback, commit, lock, unlock, 0};
}

void Mor$deactivate_drv(Mor_FCBBLK* file)
{
    const std::unique_ptr<TransactionRecord> record{file->transaction};
    file->transaction = nullptr;
    if (record && record->frame)
        std::erase(record->frame->records, record.get());
}

int Mor$STATUSfile(const Mor_FCBBLK* file)
{
    return file->transaction ? file->transaction->status : 0;
}

int Mor$addLogoutFile(Mor_FCBBLK* file, std::uint16_t number)
{
    ThreadTransactions* const transactions = CurrentTransactions();
    if (transactions)
        transactions->list.Add(file, number);
    return ListOutcome(transactions != nullptr);
}

int Mor$deleteLogoutFile(Mor_FCBBLK* file)
{
    ThreadTransactions* const transactions = CurrentTransactions();
    return ListOutcome(transactions && transactions->list.Remove(file));
}

int Mor$getLogoutNumber(const Mor_FCBBLK* file)
{
    const ThreadTransactions* const transactions = CurrentTransactions();
    if (!transactions)
        return 0;
    if (!transactions->IsActive())
        return transactions->list.PriorityOf(file);
    return file->transaction && file->transaction->frame ? file->transaction->number : 0;
}
