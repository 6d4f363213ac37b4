// The tree object and the QUEUE of its nodes in the order in which the LIST shows them.
#include "controls/tree/tree_object.h"
#include "controls/tree/tree_node.h"

#include <morvane/errors.h>
#include <morvane/type_codes.h>
#include <morvane/type_descriptor.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <new>
#include <vector>

namespace {

constexpr char DefaultFormat[] = "512L(2)TIS(480)@S255@#2#";

const std::vector<uint8_t>& NodeRecordDescriptor()
{
    static const std::vector<uint8_t> bytes = [] {
        TypeDescBuilder builder{false, false};
        builder.StartGroup(nullptr, nullptr);
        builder.AddSimple(TypeCode::Long, nullptr, nullptr);
        builder.EndGroup();
        builder.EndDeclaration();
        return builder.Bytes();
    }();
    return bytes;
}

IWxNode* AsNode(std::int32_t entry)
{
    return reinterpret_cast<IWxNode*>(static_cast<std::intptr_t>(entry));
}

std::int32_t AsEntry(IWxNode* node)
{
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(node));
}

// Parents before their children, children in sibling order. The walk keeps its own stack, as trees may be deep.
void ListDepthFirst(IWxNode* root, WxNodeList& list)
{
    std::vector<IWxNode*> pending;
    for (IWxNode* child = root->FirstChild(); child; child = child->NextSibling())
        pending.push_back(child);
    std::reverse(pending.begin(), pending.end());
    std::vector<IWxNode*> children;
    while (!pending.empty()) {
        IWxNode* node = pending.back();
        pending.pop_back();
        list.Append(node);
        children.clear();
        for (IWxNode* child = node->FirstChild(); child; child = child->NextSibling())
            children.push_back(child);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

} // namespace

// ---- The node list ----

WxNodeList::WxNodeList() : queue_{&entry_, NodeRecordDescriptor().data(), nullptr, sizeof entry_} {}

WxNodeList::~WxNodeList()
{
    Free();
    Mor$DISPOSEqueue(&queue_);
}

void WxNodeList::Dispose()
{
    delete this;
}

void WxNodeList::Free()
{
    Mor$FREEqueue(&queue_);
}

int WxNodeList::Count()
{
    return Mor$RECORDSqueue(&queue_);
}

IWxNode* WxNodeList::At(int i)
{
    Mor$GETqueueptr(&queue_, i);
    return Mor$ERRORCODE() != 0 ? nullptr : AsNode(entry_);
}

void WxNodeList::Append(IWxNode* node)
{
    if (!node)
        return;
    entry_ = AsEntry(node);
    Mor$ADDqueue(&queue_);
}

void WxNodeList::Insert(IWxNode* node, int position)
{
    if (!node)
        return;
    if (position == 0)
        return Append(node);
    entry_ = AsEntry(node);
    Mor$ADDqueueptr(&queue_, position);
}

void WxNodeList::Remove(IWxNode* node)
{
    if (const int position = Find(node))
        RemoveAt(position);
}

void WxNodeList::RemoveAt(int position)
{
    Mor$GETqueueptr(&queue_, position);
    if (Mor$ERRORCODE() == 0)
        Mor$DELETEqueue(&queue_);
}

int WxNodeList::Find(IWxNode* node)
{
    const std::int32_t wanted = AsEntry(node);
    for (int position = Count(); position > 0; --position) {
        Mor$GETqueueptr(&queue_, position);
        if (entry_ == wanted)
            return position;
    }
    return 0;
}

IWxNode* WxNodeList::FindMatch(const char* text, int after, bool all)
{
    long remembered = 1;
    if (after != 0) {
        IWxNode* start = At(after);
        if (!start)
            return nullptr;
        remembered = start->Level();
    }
    for (int position = after + 1;; ++position) {
        IWxNode* node = At(position);
        if (!node)
            return nullptr;
        if (!all) {
            // Below a contracted node the LIST shows nothing until the level comes back up to it.
            if (remembered < 0 && std::labs(node->Level()) > -remembered)
                continue;
            remembered = node->Level();
        }
        if (IWxRow* row = node->Row(); row && row->Match(text, node))
            return node;
    }
}

// ---- The tree ----

// No exception may leave for the program's code: without memory it gets null.
IWxTree* WxTreeContext::CreateTree(const char* format, long param, unsigned char unique)
{
    try {
        return new WxTree(this, format, param, unique != 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

WxTree::WxTree(WxTreeContext* context, const char* format, long param, bool unique)
    : context_{context}, format_{format && *format ? format : DefaultFormat}, param_{param},
      columns_{ReadTreeColumns(format_)}, unique_{unique}
{
    auto list = std::make_unique<WxNodeList>();
    auto* const root = static_cast<WxNode*>(NewNode(nullptr));
    if (!root)
        throw std::bad_alloc{};
    root->SetTree(this);
    root_ = root;
    list_ = list.release();
}

WxTree::~WxTree()
{
    for (TreeWatcher* watcher : std::exchange(watchers_, {}))
        watcher->TreeGone();
    if (list_)
        list_->Dispose();
    list_ = nullptr;
    IWxNode* root = std::exchange(root_, nullptr);
    // The rows are asked for the tree while their nodes go, and find no root.
    ForEachChild(root, [](IWxNode* child) {
        child->Detach();
        child->Destroy(true);
    });
    root->Dispose();
}

void WxTree::Watch(TreeWatcher* watcher)
{
    if (std::ranges::find(watchers_, watcher) == watchers_.end())
        watchers_.push_back(watcher);
}

void WxTree::Unwatch(TreeWatcher* watcher)
{
    std::erase(watchers_, watcher);
}

void WxTree::NodeGone(IWxNode* node)
{
    listsGoneNode_ = true;
    for (TreeWatcher* watcher : watchers_)
        watcher->NodeGone(node);
}

long WxTree::ColumnOf(int i)
{
    return i > 0 && i < LetterCount() ? columns_.ColumnMap[i] : 0;
}

char WxTree::LetterOf(int i)
{
    return i > 0 && i < LetterCount() ? columns_.letters[i] : '\0';
}

void WxTree::Clear()
{
    if (list_)
        list_->Free();
    ForEachChild(root_, [](IWxNode* child) {
        child->Detach();
        child->Destroy(true);
    });
}

bool WxTree::Refresh()
{
    if (!list_)
        return false;
    list_->Free();
    ListDepthFirst(root_, *list_);
    listsGoneNode_ = false;
    return true;
}

WxNodeList* WxTree::CurrentList()
{
    if (listsGoneNode_)
        Refresh();
    return list_;
}

long WxTree::NodeCount()
{
    WxNodeList* list = CurrentList();
    return list ? list->Count() : 0;
}

IWxNode* WxTree::NodeAt(int i)
{
    WxNodeList* list = CurrentList();
    return list ? list->At(i) : nullptr;
}

IWxNode* WxTree::AddRow(IWxRow* row)
{
    return root_->AddRowChecked(row);
}

bool WxTree::RemoveRow(IWxRow* row)
{
    IWxNode* shown = row ? root_->FindChild(row) : nullptr;
    if (!shown)
        return false;
    shown->Destroy(false);
    return true;
}

IWxNode* WxTree::NewNode(IWxRow* row)
{
    return new (std::nothrow) WxNode(row);
}

IWxNode* WxTree::FindNode(const char* text, IWxNode* after, bool all)
{
    WxNodeList* list = CurrentList();
    if (!list)
        return nullptr;
    const int start = after ? list->Find(after) : 0;
    return list->FindMatch(text, start, all);
}
