// The kinds of list source. Each answers through one or two value objects that it re-aims at every call, so a caller
// uses a value before it calls the same source again.
#pragma once

#include <morvane/class_desc.h>
#include <morvane/list_contents.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The items of a FROM text, `Width` of them to a row. An item is "text" or "text|#value"; "||" stands for one bar.
class FromContents final : public ListContents {
public:
    // With marker 0 no item has a value.
    FromContents(const char* text, char marker);
    FromContents(const FromContents& source);

    Ufo* MOR_CDECL GetField(int column) override;
    Ufo* MOR_CDECL GetValue(int column) override;
    void MOR_CDECL SetRecord(int row) override;
    int MOR_CDECL RecordCount() override;
    void MOR_CDECL BuildFROMStr(DynStr& out) override;
    ListContents* MOR_CDECL Clone() override;

    struct Item {
        std::string text;
        std::optional<std::string> value;
    };
    const std::vector<Item>& Items() const { return items_; }

private:
    void AddItem(std::string_view item);
    // The items' strings stay where they are from here on.
    void MakeViews();
    const Item* ItemAt(int column) const;

    std::vector<Item> items_;
    // Views of each item's text and of its value (or text), made once when the text is parsed.
    std::vector<UfoPtr> texts_;
    std::vector<UfoPtr> values_;
    unsigned index_ = 0;
    char marker_;
};

// One field of a QUEUE, or the whole entry parted into columns at its bars when the control shows more than one.
class QueueContents : public ListContents {
public:
    QueueContents(QueueBlock* queue, int fieldNumber);
    QueueContents(const QueueContents& source);

    Ufo* MOR_CDECL GetField(int column) override;
    void MOR_CDECL SetRecord(int row) override;
    int MOR_CDECL RecordCount() override;
    int MOR_CDECL Changed() override;
    ListContents* MOR_CDECL Clone() override;
    void MOR_CDECL SetQueue(UseDesc* descriptor) override;

protected:
    std::unique_ptr<QueueUseBinding> binding_;
    // The columns of the current entry's bound text; null when the entry is not parted.
    std::unique_ptr<FromContents> split_;
};

// Every field of a QUEUE, one to a column.
class QueueFieldsContents final : public QueueContents {
public:
    explicit QueueFieldsContents(QueueBlock* queue) : QueueContents(queue, 0) {}

    Ufo* MOR_CDECL GetField(int column) override;
    int MOR_CDECL FieldCount() override;
    ListContents* MOR_CDECL Clone() override;
};

// A GROUP: one row of its fields.
class GroupContents final : public ListContents {
public:
    // The group's type descriptor tells its fields; either may be null.
    GroupContents(std::unique_ptr<UseDesc> use, const void* typeDescriptor);
    GroupContents(const GroupContents& source);

    Ufo* MOR_CDECL GetField(int column) override;
    int MOR_CDECL RecordCount() override { return 1; }
    void MOR_CDECL SetWidth(int count) override;
    int MOR_CDECL Changed() override;
    ListContents* MOR_CDECL Clone() override;

private:
    int GroupFieldCount() const;

    std::unique_ptr<UseDesc> use_;
    const void* typeDescriptor_;
    std::unique_ptr<ClassDesc> layout_;
    // The field views belong to the cache; a source only lends them out.
    std::unique_ptr<FieldUfoCache> fields_;
};

// Any other variable: one row, whose every column is the variable.
class VarContents final : public ListContents {
public:
    explicit VarContents(std::unique_ptr<UseDesc> use) : use_(std::move(use)) {}
    VarContents(const VarContents& source);

    Ufo* MOR_CDECL GetField(int column) override;
    int MOR_CDECL RecordCount() override { return 1; }
    int MOR_CDECL Changed() override;
    ListContents* MOR_CDECL Clone() override;

private:
    std::unique_ptr<UseDesc> use_;
};

// A procedure of the program that answers row by row.
class VlbContents final : public ListContents {
public:
    VlbContents(VlbProcedure procedure, long value);
    VlbContents(const VlbContents& source);

    Ufo* MOR_CDECL GetField(int column) override;
    int MOR_CDECL FieldCount() override { return Ask(-2); }
    void MOR_CDECL SetRecord(int row) override;
    int MOR_CDECL RecordCount() override { return Ask(-1); }
    VlbProcedure MOR_CDECL GetVLBProc() override { return procedure_; }
    long MOR_CDECL GetVLBVal() override { return value_; }
    void MOR_CDECL SetVLBVal(long value) override { value_ = value; }
    int MOR_CDECL Changed() override { return Ask(-3); }
    ListContents* MOR_CDECL Clone() override;

private:
    int Ask(long question);

    VlbProcedure procedure_;
    long value_;
    int row_ = 0;
};
