// The tree control: the LIST's rows answered from the tree, its events and keys turned into operations on the rows.
#include "controls/tree/tree_control.h"

#include <morvane/collation.h>
#include <morvane/dynstr.h>
#include <morvane/event_builtins.h>
#include <morvane/events.h>
#include <morvane/key_codes.h>
#include <morvane/keyboard.h>
#include <morvane/properties.h>
#include <morvane/property_access.h>
#include <morvane/ufo_numbers.h>
#include <morvane/value_stack.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

constexpr char HookProperty[] = "__HOOKPROP__";

// Posted for the LIST when the control moves the selection; the program may act on it.
constexpr int SelectionMoved = 273;

// The keys that reach TakeEvent as EVENT:AlertKey, in the order in which they are added.
constexpr KeyCode TreeKeys[] = {Key::MouseLeftDouble, Key::MouseLeftUp,    Key::MouseRightUp, VK_RETURN, VK_APPS,
                                Key::Shift | VK_F10,  VK_INSERT,           VK_DELETE,         VK_LEFT,   VK_RIGHT,
                                Key::Ctrl | VK_LEFT,  Key::Ctrl | VK_RIGHT};
constexpr int AddAlertKey = 255;

// Events by their number without the base.
constexpr int Accepted = Event::Accepted - Event::Base;
constexpr int NewSelection = Event::NewSelection - Event::Base;
constexpr int AlertKey = Event::AlertKey - Event::Base;
constexpr int PreAlert = Event::PreAlert - Event::Base;
constexpr int Expanding = Event::Expanding - Event::Base;
constexpr int Contracting = Event::Contracting - Event::Base;
constexpr int Expanded = Event::Expanded - Event::Base;
constexpr int Contracted = Event::Contracted - Event::Base;

// Where the last mouse release fell in a cell: inside it, or on its icon.
constexpr long ZoneCell = 0;
constexpr long ZoneIcon = 5;

IWxNode* NodeOf(std::int32_t value)
{
    return reinterpret_cast<IWxNode*>(static_cast<std::intptr_t>(value));
}

std::int32_t ValueOf(IWxNode* node)
{
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(node));
}

void PushText(const char* text)
{
    Mor$PushCString(text ? text : "");
}

void ForSubtree(IWxNode* node, const auto& visit)
{
    visit(node);
    for (IWxNode* child = node->FirstChild(); child; child = child->NextSibling())
        ForSubtree(child, visit);
}

} // namespace

// ---- Properties of the window's fields ----

void FieldProps::Set(int prop, const std::string& value, int index) const
{
    const std::string designator = std::to_string(prop);
    Mor$PushString(designator.data(), designator.size());
    Mor$PushString(value.data(), value.size());
    Mor$SetPropS(feq, index, window);
}

void FieldProps::SetVariable(int prop, Ufo* value) const
{
    const std::string designator = std::to_string(prop);
    Mor$PushString(designator.data(), designator.size());
    Mor$SetPropV(feq, value, 0, window);
}

std::string FieldProps::Get(int prop) const
{
    const std::string designator = std::to_string(prop);
    Mor$PushString(designator.data(), designator.size());
    Mor$GetPropS(feq, 0, window);
    DynStr text;
    text.PopString();
    return text.c_str();
}

long FieldProps::GetNumber(int prop) const
{
    return std::atol(Get(prop).c_str());
}

HWND FieldProps::Handle() const
{
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(GetNumber(Prop::Handle)));
}

// ---- Creation and binding ----

WxTreeControl* MakeMVTreeControl(reportscreen* window, long feq)
{
    auto* control = new (std::nothrow) TreeKitControl;
    if (control)
        control->Init(window, feq);
    return control;
}

void TreeKitControl::Init(reportscreen* window, int feq)
{
    if (initialised_)
        return;
    initialised_ = true;
    Window = window;
    Feq = feq;
    FieldProps{window, 0}.Set(Prop::Auto, 1);
    LongUfo selected{&selected_, 0};
    List().SetVariable(Prop::Use, &selected);
    List().Set(Prop::Imm, 0);
    List().Set(Prop::VScroll, 1);
    List().Set(Prop::PropVScroll, 1);
    for (const KeyCode key : TreeKeys)
        List().Set(Prop::Alrt, static_cast<long>(key), AddAlertKey);
    listWindow_ = List().Handle();
}

void TreeKitControl::SetTree(IWxTree* tree)
{
    IWxTree* old = tree_;
    if (old != tree) {
        if (WxTree* kit = WxTree::Of(old))
            kit->Unwatch(this);
        if (WxTree* kit = WxTree::Of(tree))
            kit->Watch(this);
    }
    tree_ = tree;
    const bool refreshed = tree && tree->Refresh();
    List().Set(Prop::Format, tree ? tree->Format() : "");
    List().Set(Prop::VLBVal, static_cast<long>(reinterpret_cast<std::intptr_t>(this)));
    List().Set(Prop::VLBProc, static_cast<long>(reinterpret_cast<std::intptr_t>(&TreeKitControl::Answer)));
    if (refreshed || tree != old)
        MarkChanged();
}

// The LIST's rows name the node that went, whoever removed it, so the LIST must load them again.
void TreeKitControl::NodeGone(IWxNode* node)
{
    if (NodeOf(selected_) == node)
        selected_ = 0;
    MarkChanged();
}

void TreeKitControl::TreeGone()
{
    tree_ = nullptr;
    selected_ = 0;
    MarkChanged();
}

// ---- What the LIST asks ----

void TreeKitControl::Answer(long control, long row, long column)
{
    auto* self = reinterpret_cast<TreeKitControl*>(control);
    if (!self) {
        Mor$PushNull();
        return;
    }
    IWxTree* tree = self->tree_;
    switch (row) {
    case -1: Mor$PushLong(tree ? tree->NodeCount() : 0); return;
    case -2: Mor$PushLong((tree ? tree->LetterCount() : 0) + 1); return;
    case -3:
        Mor$PushBool((self->flags_ & DataChanged) != 0);
        self->flags_ &= ~DataChanged;
        return;
    default: self->AnswerCell(row, column); return;
    }
}

void TreeKitControl::AnswerCell(long row, long column)
{
    IWxNode* node = tree_ && row > 0 && column > 0 ? tree_->NodeAt(row) : nullptr;
    if (!node) {
        Mor$PushNull();
        return;
    }
    if (column == 1) {
        Mor$PushLong(ValueOf(node));
        return;
    }
    const int i = column - 1;
    const unsigned c = tree_->ColumnOf(i);
    IWxRow* shown = node->Row();
    if (c == 0 || !shown) {
        Mor$PushNull();
        return;
    }
    switch (tree_->LetterOf(i)) {
    case 'S': PushText(shown->Text(c, node)); return;
    case 'I': Mor$PushLong(shown->Image(c, node)); return;
    case 'F': Mor$PushLong(shown->NormalFG(c, node)); return;
    case 'B': Mor$PushLong(shown->NormalBG(c, node)); return;
    case 'f': Mor$PushLong(shown->SelectedFG(c, node)); return;
    case 'b': Mor$PushLong(shown->SelectedBG(c, node)); return;
    case 'Y': Mor$PushLong(shown->Style(c, node)); return;
    case 'T': Mor$PushLong(node->Level()); return;
    case 'P': PushText(shown->Tooltip(c, node)); return;
    default: Mor$PushNull(); return;
    }
}

// ---- The selection ----

IWxNode* TreeKitControl::SelectedNode()
{
    return NodeOf(selected_);
}

void TreeKitControl::Select(IWxNode* node)
{
    if (!node && tree_)
        node = tree_->NodeAt(1);
    const bool expanded = node && MakeVisible(node);
    if (node == NodeOf(selected_))
        return;
    selected_ = ValueOf(node);
    if (expanded) {
        SetTree(tree_);
        flags_ |= SelectionSetHere;
    }
    Mor$POST(SelectionMoved, Feq, 0);
}

bool TreeKitControl::MakeVisible(IWxNode* node)
{
    if (!node)
        return ExpandAll();
    if (tree_ && tree_->IsTree() && node->ExpandAncestors()) {
        MarkChanged();
        return true;
    }
    return false;
}

// A row that expands may just have loaded its children, and one that contracts may have let them go, so the nodes
// are listed again before the LIST loads its rows.
bool TreeKitControl::ShowLevels(bool changed)
{
    if (!changed)
        return false;
    if (tree_)
        tree_->Refresh();
    MarkChanged();
    return true;
}

bool TreeKitControl::ExpandAll()
{
    if (!tree_ || !tree_->IsTree())
        return false;
    return ShowLevels(tree_->Root()->Expand(true));
}

bool TreeKitControl::ContractAll()
{
    if (!tree_ || !tree_->IsTree())
        return true;
    return ShowLevels(tree_->Root()->Contract(true));
}

// ---- Operations on the selected row ----

void TreeKitControl::EditSelected()
{
    IWxNode* node = SelectedNode();
    IWxRow* row = node ? node->Row() : nullptr;
    if (!row || !row->Edit())
        return;
    if (tree_)
        tree_->Refresh();
    SetModified(true);
    MarkChanged();
}

void TreeKitControl::ClickAtMouseUp()
{
    const long zone = List().GetNumber(ListProp::MouseUpZone);
    if (zone != ZoneCell && zone != ZoneIcon)
        return;
    const long column = List().GetNumber(ListProp::MouseUpColumn);
    IWxNode* node = SelectedNode();
    IWxRow* row = node ? node->Row() : nullptr;
    if (row && row->Click(column)) {
        SetModified(true);
        MarkChanged();
    }
}

void TreeKitControl::InsertRow(bool asChild)
{
    WxTreeContext* context = tree_ ? tree_->Context() : nullptr;
    IWxRowData* data = context ? context->NewRowData(0) : nullptr;
    IWxRow* row = data ? data->NewRow(tree_) : nullptr;
    if (!row)
        return;
    IWxNode* node = SelectedNode();
    const bool child = asChild && tree_->IsTree() && node && node->Row();
    if (child)
        node->Row()->LinkRow(row);
    else
        tree_->AddRow(row);
    // A unique tree refuses a row equal to a sibling; the refused row has no place and would never be freed.
    if (!row->NodeList()) {
        row->Dispose();
        return;
    }
    tree_->Refresh();
    if (!child)
        Select(row->NodeList());
    SetModified(true);
    MarkChanged();
}

void TreeKitControl::DeleteSelected(bool branch)
{
    IWxNode* node = SelectedNode();
    IWxRow* row = node ? node->Row() : nullptr;
    if (!row)
        return;
    bool deleted = false;
    if (branch) {
        // Children before their parents; a row deleted earlier in the walk takes its nodes with it.
        std::vector<IWxRow*> rows;
        ForSubtree(node, [&](IWxNode* place) {
            if (place->Row())
                rows.push_back(place->Row());
        });
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            IWxRow* doomed = *it;
            if (std::find(it + 1, rows.rend(), doomed) == rows.rend())
                deleted = doomed->Delete() || deleted;
        }
    } else {
        deleted = row->Delete();
    }
    if (deleted) {
        if (tree_)
            tree_->Refresh();
        SetModified(true);
        MarkChanged();
    }
}

void TreeKitControl::ChangeSelectedBranch(bool enable)
{
    IWxNode* node = SelectedNode();
    if (!node)
        return;
    bool changed = false;
    ForSubtree(node, [&](IWxNode* place) {
        if (IWxRow* row = place->Row())
            changed = (enable ? row->Enable() : row->Disable()) || changed;
    });
    if (changed) {
        SetModified(true);
        MarkChanged();
    }
}

IWxNode* TreeKitControl::FindFirst(const char* text)
{
    return tree_ ? tree_->FindNode(text, nullptr, SearchAll()) : nullptr;
}

IWxNode* TreeKitControl::FindNext(const char* text)
{
    return tree_ ? tree_->FindNode(text, SelectedNode(), SearchAll()) : nullptr;
}

long TreeKitControl::ContextMenuSelected()
{
    IWxNode* node = SelectedNode();
    return node && node->Row() ? node->Row()->ContextMenu() : 0;
}

// ---- Events ----

int TreeKitControl::TakeEvent(int event)
{
    switch (event) {
    case Expanding:
    case Contracting: {
        if (Mor$KEYCODE() == Key::MouseLeftDouble)
            return -1;
        IWxNode* node = tree_ ? tree_->NodeAt(List().GetNumber(ListProp::MouseDownRow)) : nullptr;
        if (node && !node->FirstChild() && node->Row() && !node->Row()->LoadOnDemand(event == Expanding))
            return -1;
        return 0;
    }
    case Expanded:
    case Contracted: {
        IWxNode* node = tree_ ? tree_->NodeAt(List().GetNumber(ListProp::MouseDownRow)) : nullptr;
        if (node)
            ShowLevels(event == Expanded ? node->Expand(false) : node->Contract(false));
        return 0;
    }
    case PreAlert: return -1;
    case AlertKey: return TakeAlertKey();
    case NewSelection:
        if (flags_ & SelectionSetHere)
            flags_ &= ~SelectionSetHere;
        else if (locator_)
            locator_->Clear();
        return 0;
    default: return 0;
    }
}

int TreeKitControl::TakeAlertKey()
{
    const KeyCode key = Mor$KEYCODE();
    IWxNode* node = SelectedNode();
    switch (key) {
    case Key::MouseLeftDouble:
    case VK_RETURN: EditSelected(); return 0;
    case Key::MouseLeftUp: ClickAtMouseUp(); return 0;
    case VK_APPS:
    case Key::Shift | VK_F10:
    case Key::MouseRightUp: Mor$SETKEYCODE(0); return -2;
    case VK_DELETE: DeleteSelected(false); return 0;
    case VK_INSERT: InsertRow(false); return 0;
    case VK_LEFT:
        if (node)
            ShowLevels(node->Contract(false));
        return 0;
    case VK_RIGHT:
        if (node)
            ShowLevels(node->Expand(false));
        return 0;
    case Key::Ctrl | VK_LEFT: ContractAll(); return 0;
    case Key::Ctrl | VK_RIGHT: ExpandAll(); return 0;
    default: break;
    }
    const unsigned character = Mor$KEYCHAR();
    const bool typed = (character >= 32 && character <= 126) || character == '\b' ||
                       (character > 126 && character < 256 && Mor$isfisalpha(static_cast<unsigned char>(character)));
    if (locator_ && typed) {
        locator_->AddChar(static_cast<char>(character));
    } else if (node && node->Row() && node->Row()->KeyPressed(key)) {
        MarkChanged();
    }
    return 0;
}

// ---- The locator and the LIST window ----

void TreeKitControl::SetLocator(WxLocator* locator)
{
    if (locator == locator_)
        return;
    if (WxLocator* old = std::exchange(locator_, nullptr))
        old->SetTarget(nullptr);
    locator_ = locator;
    if (locator)
        locator->SetTarget(this);
    InstallHook(locator != nullptr);
}

void TreeKitControl::InstallHook(bool on)
{
    if (on == (OldWindowProc != nullptr))
        return;
    const HWND window = on ? List().Handle() : listWindow_;
    if (!window || !IsWindow(window))
        return;
    if (on) {
        listWindow_ = window;
        SetPropA(window, HookProperty, this);
        OldWindowProc = reinterpret_cast<WNDPROC>(
            SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(&TreeKitControl::HookProcedure)));
    } else {
        RemovePropA(window, HookProperty);
        SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(OldWindowProc));
        OldWindowProc = nullptr;
    }
}

LRESULT CALLBACK TreeKitControl::HookProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = static_cast<TreeKitControl*>(GetPropA(window, HookProperty));
    if (!self || !self->OldWindowProc)
        return DefWindowProcA(window, message, wParam, lParam);
    const WNDPROC old = self->OldWindowProc;
    switch (message) {
    case WM_DESTROY:
        self->SetLocator(nullptr);
        self->listWindow_ = nullptr;
        return CallWindowProcA(old, window, message, wParam, lParam);
    case WM_CHAR: {
        // Typed characters reach the program as keys, for the locator.
        self->List().Set(Prop::Imm, 1);
        const LRESULT result = CallWindowProcA(old, window, message, wParam, lParam);
        self->List().Set(Prop::Imm, 0);
        return result;
    }
    default: return CallWindowProcA(old, window, message, wParam, lParam);
    }
}

void TreeKitControl::ReleaseList()
{
    if (!listWindow_ || !IsWindow(listWindow_))
        return;
    List().Set(Prop::UseAddress, 0);
    List().Set(Prop::From, "");
}

// ---- The end ----

void TreeKitControl::Dispose()
{
    if (listWindow_ && IsWindow(listWindow_)) {
        List().Set(Prop::Format, "");
        List().Set(Prop::From, "");
    }
    Delete();
}

void TreeKitControl::Finalize()
{
    SetLocator(nullptr);
    if (WxTree* kit = WxTree::Of(tree_))
        kit->Unwatch(this);
    tree_ = nullptr;
    ReleaseList();
}

void TreeKitControl::Delete()
{
    Finalize();
    delete this;
}
