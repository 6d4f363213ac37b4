// The defaults of a row and its data, and how a row links, unlinks, edits and deletes itself in every place it has.
#include "controls/tree/tree_node.h"
#include "foundation/diagnostics/runtime_message_box.h"

#include <morvane/message_boxes.h>
#include <morvane/strings.h>
#include <morvane/value_stack.h>

#include <vector>

namespace {

bool SameRow(const IWxRow* a, const IWxRow* b)
{
    return a == b || (a && b && a->Compare(b) == 0);
}

std::vector<IWxNode*> NodesOf(const IWxRow& row)
{
    std::vector<IWxNode*> nodes;
    for (IWxNode* node = row.NodeList(); node; node = node->NextOfRow())
        nodes.push_back(node);
    return nodes;
}

} // namespace

WxRow::WxRow(IWxRowData* data, IWxTree* tree) : rowData{data}, tree{tree} {}

IWxRowData* WxRow::RowData() const
{
    return rowData;
}

IWxTree* WxRow::Tree() const
{
    return tree;
}

const char* WxRow::Text(unsigned, IWxNode*)
{
    return "";
}

long WxRow::Image(unsigned, IWxNode*)
{
    return 0;
}

long WxRow::NormalFG(unsigned, IWxNode*)
{
    return -1;
}

long WxRow::NormalBG(unsigned, IWxNode*)
{
    return -1;
}

long WxRow::SelectedFG(unsigned, IWxNode*)
{
    return -1;
}

long WxRow::SelectedBG(unsigned, IWxNode*)
{
    return -1;
}

long WxRow::Style(unsigned, IWxNode*)
{
    return 0;
}

const char* WxRow::Tooltip(unsigned, IWxNode*)
{
    return "";
}

bool WxRow::ToDo() const
{
    return false;
}

bool WxRow::Marked() const
{
    return false;
}

bool WxRow::Enabled() const
{
    return true;
}

bool WxRow::Unique() const
{
    return tree && tree->Unique();
}

bool WxRow::LoadOnDemand(bool) const
{
    return false;
}

long WxRow::ContextMenu()
{
    return 0;
}

// Siblings stay in the order in which they were added.
int WxRow::Compare(const IWxRow* other) const
{
    return other == this ? 0 : 1;
}

bool WxRow::Match(const char* text, IWxNode* node)
{
    if (!text || !*text)
        return true;
    const char* own = Text(1, node ? node : Nodes);
    Mor$PushCString(own ? own : "");
    Mor$StackUPPER();
    Mor$PushCString(text);
    Mor$StackUPPER();
    return Mor$StackINSTRING(1, 1) != 0;
}

bool WxRow::Update(bool zero, bool flag)
{
    if (!rowData)
        return false;
    if (!rowData->EnterUpdate()) {
        Wsl$MsgBox("Data is edited already", MessageBoxButton::Ok, "Error", MessageBoxButton::Ok,
                   MessageBoxStyle::Stop);
        return false;
    }
    if (zero)
        rowData->Zero(flag);
    else
        rowData->Edit(this);
    if (!rowData->LeaveUpdate())
        return false;
    // The data changed where the order of siblings looks, so each place of the row is sorted in again.
    for (IWxNode* node : NodesOf(*this)) {
        IWxNode* parent = node->Parent();
        node->Detach();
        node->MoveTo(parent);
    }
    return true;
}

bool WxRow::Zero(bool flag)
{
    return Update(true, flag);
}

bool WxRow::Edit()
{
    return Update(false, false);
}

bool WxRow::EIPEdit(unsigned)
{
    return Edit();
}

bool WxRow::Click(unsigned)
{
    ToggleMark();
    return true;
}

bool WxRow::Mark(bool)
{
    return false;
}

bool WxRow::ToggleMark()
{
    return false;
}

bool WxRow::KeyPressed(unsigned)
{
    return false;
}

// The other places go first, so that a child shown in every place of this row is then shown in one place only, and
// moves to the top level with the first one.
bool WxRow::Delete()
{
    const std::vector<IWxNode*> places = NodesOf(*this);
    if (places.empty())
        return true;
    for (size_t i = 1; i < places.size(); ++i)
        places[i]->Destroy(true);
    places.front()->Destroy(false);
    return true;
}

void WxRow::Expanding() {}

void WxRow::Contracting() {}

bool WxRow::Disable()
{
    return Enabled();
}

bool WxRow::Enable()
{
    return !Enabled();
}

bool WxRow::LinkRow(IWxRow* child)
{
    if (!child || SameRow(child, this))
        return false;
    IWxNode* first = Nodes ? Nodes : MakeNode();
    if (Unique() && first->FindChild(child))
        return false;
    if (IWxNode* shown = child->NodeList(); shown && shown->ContainsRow(this))
        return false;
    IWxNode* root = tree ? tree->Root() : nullptr;
    IWxNode* topLevel = nullptr;
    for (IWxNode* node = child->NodeList(); node && root; node = node->NextOfRow()) {
        if (node->Parent() == root)
            topLevel = node;
    }
    for (IWxNode* place : NodesOf(*this)) {
        if (!place->AddRowPlain(child))
            break;
    }
    if (topLevel)
        topLevel->Destroy(true);
    return true;
}

bool WxRow::UnlinkRow(IWxRow* child)
{
    if (!child || !Nodes)
        return false;
    IWxNode* first = Nodes;
    IWxNode* shownFirst = first->FindChild(child);
    if (!shownFirst)
        return false;
    bool onlyHere = true;
    for (IWxNode* node = child->NodeList(); node; node = node->NextOfRow()) {
        const IWxNode* parent = node->Parent();
        if (!parent || !SameRow(parent->Row(), this))
            onlyHere = false;
    }
    std::vector<IWxNode*> places = NodesOf(*this);
    if (onlyHere) {
        shownFirst->Detach();
        if (IWxNode* root = tree ? tree->Root() : nullptr)
            shownFirst->SetParent(root);
        places.erase(places.begin());
    }
    for (IWxNode* place : places) {
        if (IWxNode* shown = place->FindChild(child))
            shown->Destroy(true);
    }
    return true;
}

IWxNode* WxRow::MakeNode()
{
    IWxNode* node = tree ? tree->NewNode(this) : new WxNode(this);
    if (!node)
        return nullptr;
    node->SetNextOfRow(Nodes);
    Nodes = node;
    return node;
}

IWxNode* WxRow::GetNode()
{
    for (IWxNode* node = Nodes; node; node = node->NextOfRow()) {
        if (!node->Parent())
            return node;
    }
    return MakeNode();
}

IWxNode* WxRow::NodeList() const
{
    return Nodes;
}

// A row lives exactly as long as one of its Nodes.
void WxRow::UnlinkNode(IWxNode* node)
{
    if (!node || !Nodes)
        return;
    if (Nodes == node) {
        Nodes = node->NextOfRow();
    } else {
        IWxNode* previous = Nodes;
        while (previous->NextOfRow() && previous->NextOfRow() != node)
            previous = previous->NextOfRow();
        if (previous->NextOfRow() != node)
            return;
        previous->SetNextOfRow(node->NextOfRow());
    }
    if (!Nodes)
        Dispose();
}

void WxRow::Finalize() {}

// A row made by compiled code brings its own slot; this one frees what a C++ class left to the default.
void WxRow::Dispose()
{
    Finalize();
    ::operator delete(static_cast<void*>(this));
}

bool WxRowData::EnterUpdate()
{
    return true;
}

bool WxRowData::LeaveUpdate()
{
    return false;
}

void WxRowData::Zero(bool) {}

void WxRowData::Edit(IWxRow*) {}
