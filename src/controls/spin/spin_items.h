// The items through which a SPIN with a FROM list steps: the texts of a FROM string, or a field of a QUEUE.
#pragma once

#include <morvane/ufo.h>

#include <memory>
#include <string>
#include <vector>

class UseDesc;

class SpinItems {
public:
    virtual ~SpinItems() = default;

    virtual int Count() = 0;
    // What the item shows, which also goes into the USE variable; valid until the next call.
    virtual const Ufo* Item(int index) = 0;
    // The FROM text that would give these items; empty for a QUEUE.
    virtual std::string FromText() const { return {}; }
    // A QUEUE source reads through the copy's own binding, which must outlive it.
    virtual std::unique_ptr<SpinItems> Clone(UseDesc* from) const = 0;
};

// Items parted by "|", each of which may be followed by "|#" and a value that a SPIN does not use.
class FromTextItems final : public SpinItems {
public:
    explicit FromTextItems(std::string_view text);

    int Count() override { return static_cast<int>(texts_.size()); }
    const Ufo* Item(int index) override;
    std::string FromText() const override { return source_; }
    std::unique_ptr<SpinItems> Clone(UseDesc* from) const override;

private:
    std::string source_;
    std::vector<std::string> texts_;
    UfoPtr shown_;
};

// One field of every entry of a QUEUE, as the binding names it.
class QueueItems final : public SpinItems {
public:
    explicit QueueItems(UseDesc& from) : from_(from) {}

    int Count() override;
    const Ufo* Item(int index) override;
    std::unique_ptr<SpinItems> Clone(UseDesc* from) const override;

private:
    UseDesc& from_;
};
