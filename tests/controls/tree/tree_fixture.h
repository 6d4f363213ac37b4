// Rows and data of a program's own, named, as a compiled program derives them from the kit's classes.
#pragma once

#include <morvane/tree_kit.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class NamedRow;

// Every row alive, so that a test sees which rows the kit deleted.
inline std::set<const NamedRow*>& LiveRows()
{
    static std::set<const NamedRow*> rows;
    return rows;
}

struct RowCalls {
    int expanding = 0;
    int contracting = 0;
    int clicks = 0;
    std::vector<bool> loadAsked;
};

class NamedData final : public WxRowData {
public:
    explicit NamedData(std::string name) : name{std::move(name)} {}

    void MOR_CDECL Own1() override {}
    void MOR_CDECL Own2() override {}
    void MOR_CDECL Own3() override {}
    IWxRow* MOR_CDECL NewRow(IWxTree* tree) override;
    bool MOR_CDECL EnterUpdate() override { return !busy; }
    bool MOR_CDECL LeaveUpdate() override { return moves; }
    void MOR_CDECL Edit(IWxRow*) override { ++edits; }

    std::string name;
    bool busy = false;
    bool moves = false;
    bool sortedRows = false;
    int edits = 0;
};

class NamedRow final : public WxRow {
public:
    NamedRow(NamedData* data, IWxTree* tree) : WxRow(data, tree) { LiveRows().insert(this); }
    ~NamedRow() { LiveRows().erase(this); }

    const std::string& Name() const { return static_cast<NamedData*>(rowData)->name; }

    const char* MOR_CDECL Text(unsigned column, IWxNode*) override
    {
        shown = column == 1 ? Name() : Name() + "." + std::to_string(column);
        return shown.c_str();
    }
    long MOR_CDECL Image(unsigned column, IWxNode*) override { return 100 + column; }
    long MOR_CDECL NormalBG(unsigned, IWxNode*) override { return 0x00FF00; }
    bool MOR_CDECL LoadOnDemand(bool expanding) const override
    {
        calls.loadAsked.push_back(expanding);
        if (expanding && loads && loader)
            std::exchange(loader, {})();
        return loads;
    }
    int MOR_CDECL Compare(const IWxRow* other) const override
    {
        if (!sorted || other == this)
            return WxRow::Compare(other);
        const auto* named = static_cast<const NamedRow*>(other);
        return Name() < named->Name() ? -1 : Name() == named->Name() ? 0 : 1;
    }
    void MOR_CDECL Expanding() override { ++calls.expanding; }
    void MOR_CDECL Contracting() override { ++calls.contracting; }
    bool MOR_CDECL ToggleMark() override { return ++calls.clicks, true; }
    void MOR_CDECL Dispose() override { delete this; }

    bool sorted = false;
    bool loads = false;
    // Run once when the row is asked to load its children for expanding.
    mutable std::function<void()> loader;
    mutable RowCalls calls;

private:
    std::string shown;
};

inline IWxRow* NamedData::NewRow(IWxTree* tree)
{
    auto* row = new NamedRow(this, tree);
    row->sorted = sortedRows;
    return row;
}

// Makes rows named in turn by its list of names; the data objects live as long as the context.
class NamedContext final : public WxTreeContext {
public:
    IWxRowData* MOR_CDECL NewRowData(long) override
    {
        data.push_back(std::make_unique<NamedData>(next.empty() ? "new" : next));
        data.back()->sortedRows = sortedRows;
        return data.back().get();
    }

    NamedRow* Row(IWxTree* tree, const std::string& name)
    {
        data.push_back(std::make_unique<NamedData>(name));
        return new NamedRow(data.back().get(), tree);
    }

    std::string next;
    bool sortedRows = false;
    std::vector<std::unique_ptr<NamedData>> data;
};

// The nodes as Refresh lists them: name and signed level.
inline std::vector<std::string> Listed(IWxTree& tree)
{
    tree.Refresh();
    std::vector<std::string> shown;
    for (int i = 1; i <= tree.NodeCount(); ++i) {
        IWxNode* node = tree.NodeAt(i);
        shown.push_back(static_cast<NamedRow*>(node->Row())->Name() + std::to_string(node->Level()));
    }
    return shown;
}
