// Declares a FILE of the MEMORY driver, as the compiler would. The program needs  DEPENDS memory_driver.
//
//     using namespace Declare;
//     DeclaredFile orders{"Orders",
//                         {Long("Id"), String("Name", 20)},
//                         {Key("ById", {"Id"}), Key("ByName", {"Name", "-Id"}).Dup()},
//                         {Memo("Notes", 100), Blob("Scan")}};
//     orders.Create({{"1", "Ada"}, {"2", "Bob"}});
//     Mor$FILE_SETk(orders.Key("ByName"));
//     Mor$FILE_NEXT(orders);
//     orders.Get("Name");
#pragma once

#include "support/records.h"

#include <morvane/error_codes.h>
#include <morvane/files.h>
#include <morvane/os_files.h>

struct KeyDeclaration {
    std::string label;
    std::vector<std::string> components; // labels, with a minus sign in front for a descending one
    unsigned flags = 0;

    KeyDeclaration Dup() const { return {label, components, flags | KeyFlag::Dup}; }
    KeyDeclaration Opt() const { return {label, components, flags | KeyFlag::Opt}; }
    KeyDeclaration NoCase() const { return {label, components, flags | KeyFlag::NoCase}; }
    KeyDeclaration Primary() const { return {label, components, flags | KeyFlag::Primary}; }
};

struct MemoDeclaration {
    std::string label;
    unsigned size;
    std::uint8_t flags;

    MemoDeclaration Binary() const { return {label, size, static_cast<std::uint8_t>(flags | MemoFlag::Binary)}; }
};

namespace Declare {
KeyDeclaration Key(std::string label, std::initializer_list<const char*> components);
MemoDeclaration Memo(std::string label, unsigned size);
MemoDeclaration Blob(std::string label);
} // namespace Declare

// The record buffer with the control blocks around it. Declarations of the same name share their data.
class DeclaredFile : public DeclaredRecord {
public:
    static constexpr int kShared = OpenMode::ReadWrite | OpenMode::DenyNone;
    using Row = std::vector<std::string>;

    DeclaredFile(std::string name, std::vector<FieldDeclaration> fields, std::vector<KeyDeclaration> keys = {},
                 std::vector<MemoDeclaration> memos = {});
    DeclaredFile(const DeclaredFile&) = delete;
    ~DeclaredFile();

    Mor_FCBBLK* block() { return &block_; }
    operator Mor_FCBBLK*() { return &block_; }
    // These throw for an unknown label.
    Mor_KEYDESC* Key(std::string_view label);
    std::span<char> Memo(std::string_view label);

    // Takes effect when the file is next opened.
    void SetDriverString(std::string options);

    // CREATE, OPEN and an ADD for each row. These two throw when the driver reports an error.
    void Create(std::initializer_list<std::initializer_list<const char*>> rows = {});
    // The values go to the fields in order, GROUPs apart.
    void Add(const Row& values);

    // The number of records that the driver has read since the last call.
    unsigned TakeReadCount();
    // Makes one request fail, after it has succeeded so many times. Error 90 comes with the file error "M1",
    // "Failure on demand".
    void FailOn(DriverOpcode request, Error error, int successesFirst = 0);

private:
    std::string TellDriver(std::string_view message);

    std::string name_;
    std::string driverString_;
    std::vector<KeyDeclaration> keyDeclarations_;
    std::vector<MemoDeclaration> memoDeclarations_;
    std::vector<std::vector<std::int32_t>> components_;
    std::vector<std::vector<char>> memoBuffers_;
    std::vector<Mor_KEYDESC> keys_;
    std::vector<Mor_MEMODESC> memos_;
    std::vector<Mor_KEYDESC*> keyList_;
    std::vector<Mor_MEMODESC*> memoList_;
    Mor_FCBBLK block_{};
};
