// The tree: the root of a hierarchy of rows, the columns its FORMAT asks for, and its nodes in display order.
#pragma once

#include "controls/tree/tree_format.h"

#include <morvane/queue.h>
#include <morvane/tree_kit.h>

#include <cstdint>
#include <vector>

// The nodes as the LIST shows them, kept in a QUEUE of one LONG field.
class WxNodeList {
public:
    WxNodeList();
    WxNodeList(const WxNodeList&) = delete;
    WxNodeList& operator=(const WxNodeList&) = delete;

    virtual void Dispose();
    virtual void Free();
    virtual int Count();
    // From 1; null when there is no such entry, with the QUEUE's error code left as it is.
    virtual IWxNode* At(int i);
    virtual void Append(IWxNode* node);
    virtual void Insert(IWxNode* node, int position);
    virtual void Remove(IWxNode* node);
    virtual void RemoveAt(int position);
    // The last position of the node, or 0.
    virtual int Find(IWxNode* node);
    // The first node after the position whose row matches; with all false, nodes hidden under contracted ones are
    // passed over.
    virtual IWxNode* FindMatch(const char* text, int after, bool all);
    virtual ~WxNodeList();

private:
    std::int32_t entry_ = 0;
    QueueBlock queue_;
};

// What a tree tells the controls that show it.
class TreeWatcher {
public:
    virtual void NodeGone(IWxNode* node) = 0;
    virtual void TreeGone() = 0;

protected:
    ~TreeWatcher() = default;
};

class WxTree final : public SimpleObject, public IWxTree {
public:
    WxTree(WxTreeContext* context, const char* format, long param, bool unique);
    ~WxTree() override;

    IWxNode* MOR_CDECL Root() override { return root_; }
    bool MOR_CDECL IsTree() override { return columns_.TreeColumn != 0; }
    long MOR_CDECL ColumnCount() override { return columns_.columnCount; }
    long MOR_CDECL LetterCount() override { return static_cast<long>(columns_.letters.size()); }
    long MOR_CDECL ColumnOf(int i) override;
    char MOR_CDECL LetterOf(int i) override;
    WxTreeContext* MOR_CDECL Context() override { return context_; }
    const char* MOR_CDECL Format() override { return format_; }
    long MOR_CDECL Param() override { return param_; }
    bool MOR_CDECL Unique() override { return unique_; }
    long MOR_CDECL Link() override { return SimpleObject::Link(); }
    long MOR_CDECL Release() override { return SimpleObject::Release(); }
    void MOR_CDECL Destroy() override { SimpleObject::Destroy(); }
    void MOR_CDECL Clear() override;
    bool MOR_CDECL Refresh() override;
    IWxNode* MOR_CDECL AddRow(IWxRow* row) override;
    bool MOR_CDECL RemoveRow(IWxRow* row) override;
    IWxNode* MOR_CDECL NewNode(IWxRow* row) override;
    long MOR_CDECL NodeCount() override;
    IWxNode* MOR_CDECL NodeAt(int i) override;
    IWxNode* MOR_CDECL FindNode(const char* text, IWxNode* after, bool all) override;

    void Watch(TreeWatcher* watcher);
    void Unwatch(TreeWatcher* watcher);
    // Called by every node of the tree as it goes.
    void NodeGone(IWxNode* node);

    // The kit's tree behind an interface, or null for another one.
    static WxTree* Of(IWxTree* tree) { return dynamic_cast<WxTree*>(tree); }

private:
    // The list of nodes, listed again when a node has gone since it was last listed: the program may remove rows
    // without refreshing, and the LIST must not be handed a node that no longer exists.
    WxNodeList* CurrentList();

    IWxNode* root_ = nullptr;
    std::vector<TreeWatcher*> watchers_;
    WxTreeContext* context_;
    const char* format_;
    long param_;
    TreeColumns columns_;
    WxNodeList* list_ = nullptr;
    bool listsGoneNode_ = false;
    bool unique_;
};
