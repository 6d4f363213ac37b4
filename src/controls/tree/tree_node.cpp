// How nodes hang together: sibling order, levels, adding without cycles, expanding and dismantling.
#include "controls/tree/tree_node.h"
#include "controls/tree/tree_object.h"

#include <cstdlib>

bool WxNode::SameRow(IWxRow* a, IWxRow* b)
{
    return a == b || (a && b && a->Compare(b) == 0);
}

IWxTree* WxNode::TreeOf() const
{
    return row_ ? row_->Tree() : tree_;
}

IWxNode* WxNode::RootOfTree() const
{
    IWxTree* tree = TreeOf();
    return tree ? tree->Root() : nullptr;
}

void WxNode::SetNextOfRow(IWxNode* node)
{
    if (node != this)
        nextOfRow_ = node;
}

void WxNode::MoveTo(IWxNode* parent)
{
    if (parent == this)
        return;
    // A node still among another parent's children leaves them first, so that no list is left pointing at it.
    if (parent_)
        Detach();
    if (parent) {
        WxNode* kit = dynamic_cast<WxNode*>(parent);
        IWxNode* last = kit ? kit->Tail() : nullptr;
        IWxNode* before = nullptr;
        // Siblings are kept in order, so a node that does not go before the last one goes after it.
        if (!last || (row_ && last->Row() && row_->Compare(last->Row()) < 0)) {
            last = nullptr;
            for (IWxNode* child = parent->FirstChild(); child; child = child->NextSibling()) {
                if (row_ && child->Row() && row_->Compare(child->Row()) < 0) {
                    before = child;
                    break;
                }
                last = child;
            }
        }
        nextSibling_ = before;
        if (last)
            last->SetNextSibling(this);
        else
            parent->SetFirstChild(this);
        if (kit && !before)
            kit->tail_ = this;
    }
    parent_ = parent;
}

void WxNode::Detach()
{
    if (!parent_)
        return;
    IWxNode* previous = nullptr;
    for (IWxNode* child = parent_->FirstChild(); child && child != this; child = child->NextSibling())
        previous = child;
    if (previous)
        previous->SetNextSibling(nextSibling_);
    else if (parent_->FirstChild() == this)
        parent_->SetFirstChild(nextSibling_);
    nextSibling_ = nullptr;
    parent_ = nullptr;
}

void WxNode::SetParent(IWxNode* parent)
{
    // A node placed anew copies the children of another place; one that was moved keeps its own.
    const bool firstPlacement = !parent_ && parent && !firstChild_;
    if (parent != parent_)
        MoveTo(parent);
    bool levelChanged = false;
    if (parent) {
        const long depth = std::labs(parent->Level()) + 1;
        const long level = level_ < 0 ? -depth : depth;
        levelChanged = level != level_;
        level_ = level;
    }
    if (levelChanged) {
        ForEachChild(this, [this](IWxNode* child) { child->SetParent(this); });
    }
    if (!firstPlacement || !row_)
        return;
    // Every place of a row shows the same children: a new place copies those of another.
    IWxNode* other = nextOfRow_;
    if (!other && row_->NodeList() != this)
        other = row_->NodeList();
    if (!other)
        return;
    for (IWxNode* child = other->FirstChild(); child; child = child->NextSibling()) {
        if (IWxRow* row = child->Row())
            row->GetNode()->SetParent(this);
    }
}

IWxNode* WxNode::Tail() const
{
    if (tail_ && tail_->Parent() == this && !tail_->NextSibling())
        return tail_;
    return nullptr;
}

IWxNode* WxNode::FindChild(IWxRow* row)
{
    if (!row)
        return nullptr;
    for (IWxNode* child = firstChild_; child; child = child->NextSibling()) {
        IWxRow* shown = child->Row();
        if (shown == row || (shown && row->Compare(shown) == 0))
            return child;
        if (shown && row->Compare(shown) < 0)
            return nullptr;
    }
    return nullptr;
}

IWxNode* WxNode::AddRow(IWxRow* row)
{
    if (!row)
        return nullptr;
    IWxNode* node = row->GetNode();
    if (node)
        node->SetParent(this);
    return node;
}

IWxNode* WxNode::AddRowPlain(IWxRow* row)
{
    return AddRow(row);
}

IWxNode* WxNode::AddRowChecked(IWxRow* row)
{
    if (!row)
        return nullptr;
    const IWxTree* tree = TreeOf();
    const bool unique = row_ ? row_->Unique() : tree && const_cast<IWxTree*>(tree)->Unique();
    if (unique) {
        if (IWxNode* existing = FindChild(row))
            return existing;
    }
    if (row_) {
        if (SameRow(row, row_))
            return nullptr;
        if (IWxNode* first = row->NodeList(); first && first->ContainsRow(row_))
            return nullptr;
    }
    return AddRow(row);
}

bool WxNode::ContainsRow(IWxRow* row)
{
    if (!row)
        return false;
    for (IWxNode* child = firstChild_; child; child = child->NextSibling()) {
        if ((child->Row() && row->Compare(child->Row()) == 0) || child->Row() == row || child->ContainsRow(row))
            return true;
    }
    return false;
}

void WxNode::Destroy(bool subtree)
{
    if (dying)
        return;
    if (!parent_)
        subtree = true;
    Detach();
    dying = true;
    IWxNode* root = RootOfTree();
    ForEachChild(this, [&](IWxNode* child) {
        child->Detach();
        IWxRow* row = child->Row();
        const bool onlyPlace = row && row->NodeList() == child && !child->NextOfRow();
        if (!subtree && onlyPlace && root && root != this)
            child->SetParent(root);
        else
            child->Destroy(true);
    });
    firstChild_ = nullptr;
    Dispose();
}

bool WxNode::Expand(bool deep)
{
    bool changed = false;
    if (level_ < 0) {
        level_ = -level_;
        changed = true;
        if (row_ && (firstChild_ || row_->LoadOnDemand(true)))
            row_->Expanding();
    }
    if (deep) {
        for (IWxNode* child = firstChild_; child; child = child->NextSibling())
            changed = child->Expand(true) || changed;
    }
    return changed;
}

bool WxNode::Contract(bool deep)
{
    bool changed = false;
    if (level_ > 0 && row_ && (firstChild_ || row_->LoadOnDemand(false))) {
        level_ = -level_;
        row_->Contracting();
        changed = true;
    }
    if (deep) {
        for (IWxNode* child = firstChild_; child; child = child->NextSibling())
            changed = child->Contract(true) || changed;
    }
    return changed;
}

bool WxNode::ExpandAncestors()
{
    bool changed = false;
    for (IWxNode* node = parent_; node; node = node->Parent())
        changed = node->Expand(false) || changed;
    return changed;
}

void WxNode::Finalize()
{
    if (WxTree* tree = WxTree::Of(TreeOf()))
        tree->NodeGone(this);
    if (row_)
        row_->UnlinkNode(this);
    row_ = nullptr;
}

void WxNode::Dispose()
{
    Finalize();
    delete this;
}
