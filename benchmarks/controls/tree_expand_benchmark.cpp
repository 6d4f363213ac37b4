// Expanding and contracting every row of a tree: the work grows with the rows, so 100,000 rows cost ten times what
// 10,000 do. Timed on the tree alone and through a LIST that reloads the rows afterwards.
#include "benchmark.h"
#include "support/description/description.h"

#include <morvane/field_statements.h>
#include <morvane/screen.h>
#include <morvane/tree_kit.h>

#include <memory>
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

void ContractAndExpand(IWxTree* tree)
{
    tree->Root()->Contract(true);
    tree->Refresh();
    tree->Root()->Expand(true);
    tree->Refresh();
}

} // namespace

int main()
{
    Context context;
    IWxTree* small = MakeTree(context, 10000);
    IWxTree* large = MakeTree(context, 100000);
    Compare(
        "contract and expand: 100,000 rows / 10 x 10,000 rows", 1.5, [&] { ContractAndExpand(large); },
        [&] {
            for (int i = 0; i < 10; ++i)
                ContractAndExpand(small);
        },
        3);

    using namespace decl;
    const Opened window{Window(Pixels, At(0, 0, 300, 300), List(Feq(1), At(10, 10, 260, 260)))};
    static_cast<screen*>(window.get())->Show();
    WxTreeControl* control = MakeMVTreeControl(window.get(), 1);
    const auto throughList = [&](IWxTree* tree, int times) {
        control->SetTree(tree);
        for (int i = 0; i < times; ++i) {
            control->ContractAll();
            Mor$DISPLAY(1, 0);
            control->ExpandAll();
            Mor$DISPLAY(1, 0);
        }
    };
    Compare(
        "contract and expand in a LIST: 100,000 rows / 10 x 10,000 rows", 1.5, [&] { throughList(large, 1); },
        [&] { throughList(small, 10); }, 3);
    control->Dispose();
    small->Release();
    large->Release();
}
