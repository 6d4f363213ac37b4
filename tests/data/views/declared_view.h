// Declares a VIEW over files of the MEMORY driver, as the compiler would:
//
//     DeclaredView view{{&orders, {.joins = {{.file = &lines, .key = lines.Key("ByOrder"), .links = {1}}}}}};
//     view.SetFilter("Id > 3");
//     Mor$FILE_OPEN(view, 0);
#pragma once

#include "support/files/declared_file.h"

#include <optional>

// One level of the description: the primary file, or a JOIN by key or by condition.
struct ViewLevel {
    DeclaredFile* file = nullptr;
    Mor_KEYDESC* key = nullptr;         // for a JOIN by key
    std::vector<std::uint16_t> links{}; // the parent's link fields
    std::optional<std::string> condition{};
    bool inner = false;
    // Field numbers, and MEMO numbers as their negatives; empty for all.
    std::vector<int> projection{};
    std::vector<ViewLevel> joins{};
};

class DeclaredView {
public:
    explicit DeclaredView(ViewLevel primary);
    DeclaredView(const DeclaredView&) = delete;
    ~DeclaredView();

    Mor_VCBBLK* block() { return &block_; }
    operator Mor_VCBBLK*() { return &block_; }
    operator RequestBlock*() { return &block_; }

    // The attributes, which the engine reads when it first meets the VIEW.
    void SetFilter(std::string text);
    void SetOrder(std::string text);

    // The property requests, with the texts on the value stack.
    std::string Get(int property, unsigned index = 0);
    void Set(int property, std::string_view value, unsigned index = 0);

    const std::string& Description() const { return description_; }

private:
    void Write(const ViewLevel& level, bool primary);

    std::string description_;
    std::vector<void*> components_;
    std::string filter_;
    std::string order_;
    Mor_VCBBLK block_{};
};
