// Expanding and contracting every row of a tree: the work grows with the rows, so 100,000 rows cost ten times what
// 10,000 do. Timed on the tree alone and through a LIST that reloads the rows afterwards.
#include "benchmark.h"
#include "support/description/description.h"

#include <morvane/field_statements.h>
#include <morvane/screen.h>
#include <morvane/tree_kit.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

class Data final : public WxRowData {
public:
    void MOR_CDECL Own1() override {}
    void MOR_CDECL Own2() override {}
    void MOR_CDECL Own3() override {}
    IWxRow* MOR_CDECL NewRow(IWxTree*) override { return nullptr; }
};

class Row final : public WxRow {
public:
    Row(Data* data, IWxTree* tree, std::string name) : WxRow(data, tree), name_{std::move(name)} {}
    const char* MOR_CDECL Text(unsigned, IWxNode*) override { return name_.c_str(); }
    void MOR_CDECL Dispose() override { delete this; }

private:
    std::string name_;
};

class Context final : public WxTreeContext {
public:
    IWxRowData* MOR_CDECL NewRowData(long) override { return &data; }
    Data data;
};

// Parents of ten children each, under a hundredth of the rows at the top.
IWxTree* MakeTree(Context& context, int rows)
{
    IWxTree* tree = context.CreateTree("120L(2)T#2#", 0, 0);
    Row* parent = nullptr;
    for (int i = 0; i < rows; ++i) {
        auto* row = new Row(&context.data, tree, "row " + std::to_string(i));
        if (i % 11 == 0) {
            tree->AddRow(row);
            parent = row;
        } else {
            parent->LinkRow(row);
        }
    }
    tree->Refresh();
    return tree;
}

// The level of the first parent, with every row contracted and with every row expanded: a level is negative while its
// node is contracted.
struct Levels {
    long contracted = 0, expanded = 0;

    bool Right() const { return contracted < 0 && expanded > 0; }
};

long FirstParentLevel(IWxTree* tree)
{
    IWxNode* const node = tree->NodeAt(1);
    return node ? node->Level() : 0;
}

Levels ContractAndExpand(IWxTree* tree)
{
    Levels levels;
    tree->Root()->Contract(true);
    tree->Refresh();
    levels.contracted = FirstParentLevel(tree);
    tree->Root()->Expand(true);
    tree->Refresh();
    levels.expanded = FirstParentLevel(tree);
    return levels;
}

// Whether the tree lists every row, each expanded, once the timing is over.
bool ListsAllExpanded(IWxTree* tree, int rows)
{
    if (tree->NodeCount() != rows)
        return false;
    for (int i = 1; i <= rows; ++i) {
        IWxNode* const node = tree->NodeAt(i);
        if (!node || node->Level() <= 0)
            return false;
    }
    return true;
}

} // namespace

int main()
{
    Context context;
    IWxTree* small = MakeTree(context, 10000);
    IWxTree* large = MakeTree(context, 100000);
    Levels largeLevels, smallLevels[10];
    const auto listedAll = [&] {
        return largeLevels.Right() && std::ranges::all_of(smallLevels, &Levels::Right) &&
               ListsAllExpanded(large, 100000) && ListsAllExpanded(small, 10000);
    };
    Compare(
        "contract and expand: 100,000 rows / 10 x 10,000 rows", 1.5, [&] { largeLevels = ContractAndExpand(large); },
        [&] {
            for (Levels& levels : smallLevels)
                levels = ContractAndExpand(small);
        },
        listedAll, 3);

    using namespace decl;
    const Opened window{Window(Pixels, At(0, 0, 300, 300), List(Feq(1), At(10, 10, 260, 260)))};
    static_cast<screen*>(window.get())->Show();
    WxTreeControl* control = MakeMVTreeControl(window.get(), 1);
    const auto throughList = [&](IWxTree* tree, std::span<Levels> times) {
        control->SetTree(tree);
        for (Levels& levels : times) {
            control->ContractAll();
            Mor$DISPLAY(1, 0);
            levels.contracted = FirstParentLevel(tree);
            control->ExpandAll();
            Mor$DISPLAY(1, 0);
            levels.expanded = FirstParentLevel(tree);
        }
    };
    Compare(
        "contract and expand in a LIST: 100,000 rows / 10 x 10,000 rows", 1.5,
        [&] {
            throughList(large, {&largeLevels, 1});
        },
        [&] { throughList(small, smallLevels); }, listedAll, 3);
    control->Dispose();
    small->Release();
    large->Release();
}
