/*
 * Builds the control blocks of a FILE from plain declarations and runs file calls on them, turning
 * the errors of CREATE, OPEN and ADD into exceptions. The blocks hold raw pointers into the
 * object's own strings and vectors, so the constructor fills that storage first, then the
 * descriptors, then the lists of pointers to them, and the file block last. Create opens the file
 * before it passes rows to Add, which works through the shared record buffer. The test controls go
 * past the runtime to the driver's entry by way of TellDriver.
 */
#include "support/files/declared_file.h"

#include "support/values.h"

#include <morvane/errors.h>
#include <morvane/file_driver.h>

#include <stdexcept>

namespace {

// Must directly follow the call it checks, since the driver resets the error at the start of a
// request.
void ThrowOnError(const std::string& statement)
{
    if (const int code = Mor$ERRORCODE())
        throw std::runtime_error{statement + ": " + Mor$err_message(code)};
}

template <typename Block>
Block& Labelled(std::vector<Block>& blocks, std::string_view label)
{
    for (Block& block : blocks) {
        if (block.label == label)
            return block;
    }
    throw std::out_of_range{"nothing is labelled " + std::string{label}};
}

} // namespace

KeyDeclaration Declare::Key(std::string label, std::initializer_list<const char*> components)
{
    return {label, {components.begin(), components.end()}};
}

MemoDeclaration Declare::Memo(std::string label, unsigned size)
{
    return {label, size, MemoFlag::Memo};
}

// Size 0 makes the constructor give the BLOB a null data pointer, so Memo() returns an empty span
// for it.
MemoDeclaration Declare::Blob(std::string label)
{
    return {label, 0, MemoFlag::Blob};
}

DeclaredFile::DeclaredFile(std::string name, std::vector<FieldDeclaration> fields, std::vector<KeyDeclaration> keys,
                           std::vector<MemoDeclaration> memos)
    : DeclaredRecord(Declare::Group("", std::move(fields))), name_{std::move(name)}, keyDeclarations_{std::move(keys)},
      memoDeclarations_{std::move(memos)}
{
    for (KeyDeclaration& key : keyDeclarations_) {
        // The outer vector may still grow: that moves the inner vectors but not their elements, so
        // the pointer taken from numbers.data() stays valid.
        std::vector<std::int32_t>& numbers = components_.emplace_back();
        for (const std::string& label : key.components)
            numbers.push_back(label.starts_with('-') ? -Number(label.substr(1)) : Number(label));
        keys_.push_back({nullptr, 0, key.label.data(), key.label.size(), nullptr, key.flags,
                         static_cast<std::uint8_t>(numbers.size()), numbers.data(), &block_});
    }
    for (MemoDeclaration& memo : memoDeclarations_) {
        std::vector<char>& buffer = memoBuffers_.emplace_back(memo.size, memo.flags & MemoFlag::Binary ? '\0' : ' ');
        memos_.push_back({nullptr, 0, memo.label.data(), memo.label.size(), memo.size ? buffer.data() : nullptr,
                          nullptr, static_cast<std::uint8_t>(memos_.size() + 1), memo.flags, memo.size});
    }
    // Addresses of descriptors are taken only now, as each push_back above could have moved the
    // earlier ones.
    for (Mor_KEYDESC& key : keys_)
        keyList_.push_back(&key);
    for (Mor_MEMODESC& memo : memos_)
        memoList_.push_back(&memo);

    block_.kind = BlockKind::File;
    block_.entry = DFLoad("MEMORY");
    // A throw here skips the destructor, so MOR$FILE_DESTROY never sees a block without an entry.
    if (!block_.entry)
        throw std::runtime_error{"Mormem.dll cannot be loaded"};
    block_.name = name_.data();
    block_.nameLength = name_.size();
    block_.record = data();
    block_.recordLength = size();
    block_.descriptor = descriptor();
    block_.keys = keyList_.data();
    block_.keyCount = keyList_.size();
    block_.memos = memoList_.data();
    block_.memoCount = memoList_.size();
    block_.attributes = FileAttribute::Create;
}

DeclaredFile::~DeclaredFile()
{
    MOR$FILE_DESTROY(&block_, 0);
}

Mor_KEYDESC* DeclaredFile::Key(std::string_view label)
{
    return &Labelled(keys_, label);
}

std::span<char> DeclaredFile::Memo(std::string_view label)
{
    const Mor_MEMODESC& memo = Labelled(memos_, label);
    return {memo.data, memo.size};
}

void DeclaredFile::SetDriverString(std::string options)
{
    driverString_ = std::move(options);
    block_.driverString = driverString_.data();
    block_.driverStringLength = driverString_.size();
}

void DeclaredFile::Create(std::initializer_list<std::initializer_list<const char*>> rows)
{
    Mor$FILE_CREATE(&block_);
    ThrowOnError("CREATE " + name_);
    Mor$FILE_OPEN(&block_, kShared);
    ThrowOnError("OPEN " + name_);
    for (const auto& row : rows)
        Add(Row(row.begin(), row.end()));
}

void DeclaredFile::Add(const Row& values)
{
    View()->Clear(0);
    auto value = values.begin();
    for (unsigned number = 1; number <= layout().NFields() && value != values.end(); ++number) {
        // A GROUP uses up no value: with a GROUP, Id and Name, the row {"1", "Ada"} puts "1" in
        // Id. Fields beyond the last value stay cleared, and surplus values are ignored.
        if (layout().Field(number)->type != TypeCode::Group)
            Set(layout().FieldLabel(number), *value++);
    }
    Mor$FILE_ADDf(&block_);
    ThrowOnError("ADD " + name_);
}

std::string DeclaredFile::TellDriver(std::string_view message)
{
    // Straight to the driver, so that no callback sees it, and without disturbing what a test is about to check.
    ErrorState errors;
    ErrorBlock::save(&errors);
    // The driver pops this message and pushes an answer even when the request fails, so the Pop
    // below always has its match.
    Push(message);
    block_.entry(DriverOp::Send, &block_, nullptr);
    ErrorBlock::restore(&errors);
    return Pop();
}

unsigned DeclaredFile::TakeReadCount()
{
    return std::stoul(TellDriver("READS"));
}

void DeclaredFile::FailOn(DriverOpcode request, Error error, int successesFirst)
{
    // Error 90 after two successes ends the message in ",90,2", and the third such request fails.
    TellDriver("FAIL=" + std::to_string(request) + "," + std::to_string(static_cast<int>(error)) + "," +
               std::to_string(successesFirst));
}
