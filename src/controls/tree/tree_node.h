// The kit's node: one place of a row in the tree.
#pragma once

#include <morvane/tree_kit.h>

class WxNode final : public IWxNode {
public:
    explicit WxNode(IWxRow* row) : row_{row} {}

    IWxRow* MOR_CDECL Row() const override { return row_; }
    IWxNode* MOR_CDECL Parent() const override { return parent_; }
    IWxNode* MOR_CDECL NextSibling() const override { return nextSibling_; }
    IWxNode* MOR_CDECL FirstChild() const override { return firstChild_; }
    long MOR_CDECL Level() const override { return level_; }
    void MOR_CDECL SetParent(IWxNode* parent) override;
    void MOR_CDECL SetNextSibling(IWxNode* node) override { nextSibling_ = node; }
    void MOR_CDECL SetFirstChild(IWxNode* node) override { firstChild_ = node; }
    IWxNode* MOR_CDECL NextOfRow() const override { return nextOfRow_; }
    void MOR_CDECL SetNextOfRow(IWxNode* node) override;
    IWxNode* MOR_CDECL FindChild(IWxRow* row) override;
    IWxNode* MOR_CDECL AddRow(IWxRow* row) override;
    IWxNode* MOR_CDECL AddRowChecked(IWxRow* row) override;
    IWxNode* MOR_CDECL AddRowPlain(IWxRow* row) override;
    bool MOR_CDECL ContainsRow(IWxRow* row) override;
    void MOR_CDECL MoveTo(IWxNode* parent) override;
    void MOR_CDECL Detach() override;
    void MOR_CDECL Destroy(bool subtree) override;
    bool MOR_CDECL Expand(bool deep) override;
    bool MOR_CDECL Contract(bool deep) override;
    bool MOR_CDECL ExpandAncestors() override;
    void MOR_CDECL Finalize() override;
    void MOR_CDECL Dispose() override;

    // Whatever tree the row is in; the root has none of its own.
    void SetTree(IWxTree* tree) { tree_ = tree; }

    // Set while the node is being destroyed, so that calls from the row's own clean-up find it gone.
    bool dying = false;

private:
    IWxTree* TreeOf() const;
    IWxNode* RootOfTree() const;
    // Whether the second row stands for the first: the same object, or one that compares equal.
    static bool SameRow(IWxRow* a, IWxRow* b);
    // The last child, when the hint still names it.
    IWxNode* Tail() const;

    IWxRow* row_;
    IWxNode* nextOfRow_ = nullptr;
    IWxNode* parent_ = nullptr;
    IWxNode* firstChild_ = nullptr;
    IWxNode* nextSibling_ = nullptr;
    long level_ = 0;
    IWxTree* tree_ = nullptr;
    IWxNode* tail_ = nullptr;
};

// Every child of a node, read before any of them is moved.
template <class Visit>
void ForEachChild(IWxNode* node, Visit visit)
{
    for (IWxNode* child = node->FirstChild(); child;) {
        IWxNode* next = child->NextSibling();
        visit(child);
        child = next;
    }
}
