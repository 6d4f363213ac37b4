// The tree control kit: a program's own objects shown as a hierarchy in a LIST.
//
// The program derives its rows from WxRow and their data from WxRowData, gets a tree from its WxTreeContext, and
// binds the tree to a LIST with MakeMVTreeControl, forwarding the LIST's events to the control's TakeEvent. A row
// may stand in several places of the tree; each place is a node, and every node of a row shows the same children.
//
// Every table below is called and implemented by slot, so the order of the operations is part of the interface.
// Truth values are bytes; columns count the LIST's FORMAT columns from 1; colours are the language's, -1 meaning the
// LIST's own. Null rows and nodes are accepted everywhere and answer null or false.
#pragma once

#include <morvane/api.h>
#include <morvane/simple_object.h>

class IWxNode;
class IWxRow;
class IWxTree;
class WxLocator;
class WxTreeContext;
class reportscreen;

// The program's data behind a row.
class IWxRowData {
public:
    // The program's own; the kit never calls them.
    virtual void MOR_CDECL Own1() = 0;
    virtual void MOR_CDECL Own2() = 0;
    virtual void MOR_CDECL Own3() = 0;
    // A new row for this data in the tree; the control uses it to insert rows.
    virtual IWxRow* MOR_CDECL NewRow(IWxTree* tree) = 0;
    // False while the data cannot be changed (it is being edited already).
    virtual bool MOR_CDECL EnterUpdate() = 0;
    // True when the data changed in a way that moves the row among its siblings.
    virtual bool MOR_CDECL LeaveUpdate() = 0;
    virtual void MOR_CDECL Zero(bool flag) = 0;
    virtual void MOR_CDECL Edit(IWxRow* row) = 0;

protected:
    ~IWxRowData() = default;
};

// One row of the tree.
class IWxRow {
public:
    virtual IWxRowData* MOR_CDECL RowData() const = 0;
    virtual IWxTree* MOR_CDECL Tree() const = 0;
    virtual const char* MOR_CDECL Text(unsigned column, IWxNode* node) = 0;
    virtual long MOR_CDECL Image(unsigned column, IWxNode* node) = 0;
    virtual long MOR_CDECL NormalFG(unsigned column, IWxNode* node) = 0;
    virtual long MOR_CDECL NormalBG(unsigned column, IWxNode* node) = 0;
    virtual long MOR_CDECL SelectedFG(unsigned column, IWxNode* node) = 0;
    virtual long MOR_CDECL SelectedBG(unsigned column, IWxNode* node) = 0;
    virtual long MOR_CDECL Style(unsigned column, IWxNode* node) = 0;
    virtual const char* MOR_CDECL Tooltip(unsigned column, IWxNode* node) = 0;
    virtual bool MOR_CDECL ToDo() const = 0;
    virtual bool MOR_CDECL Marked() const = 0;
    virtual bool MOR_CDECL Enabled() const = 0;
    virtual bool MOR_CDECL Unique() const = 0;
    // Whether the row has children to show when it is expanded (true) or contracted (false).
    virtual bool MOR_CDECL LoadOnDemand(bool expanding) const = 0;
    virtual long MOR_CDECL ContextMenu() = 0;
    // Negative when this row goes before the other among siblings, 0 when they are the same row.
    virtual int MOR_CDECL Compare(const IWxRow* other) const = 0;
    virtual bool MOR_CDECL Match(const char* text, IWxNode* node) = 0;
    virtual bool MOR_CDECL Zero(bool flag) = 0;
    virtual bool MOR_CDECL Edit() = 0;
    virtual bool MOR_CDECL EIPEdit(unsigned column) = 0;
    virtual bool MOR_CDECL Click(unsigned column) = 0;
    virtual bool MOR_CDECL Mark(bool on) = 0;
    virtual bool MOR_CDECL ToggleMark() = 0;
    virtual bool MOR_CDECL KeyPressed(unsigned keyCode) = 0;
    virtual bool MOR_CDECL Delete() = 0;
    // After the row's node was expanded or contracted.
    virtual void MOR_CDECL Expanding() = 0;
    virtual void MOR_CDECL Contracting() = 0;
    // Whether disabling or enabling changes anything.
    virtual bool MOR_CDECL Disable() = 0;
    virtual bool MOR_CDECL Enable() = 0;
    // Makes the row a child of this row in every place of this row; refused for cycles.
    virtual bool MOR_CDECL LinkRow(IWxRow* child) = 0;
    virtual bool MOR_CDECL UnlinkRow(IWxRow* child) = 0;
    virtual IWxNode* MOR_CDECL MakeNode() = 0;
    // A node of the row that has no parent yet, made when there is none.
    virtual IWxNode* MOR_CDECL GetNode() = 0;
    virtual IWxNode* MOR_CDECL NodeList() const = 0;
    // Takes the node out of the row's nodes; the row deletes itself when its last node goes.
    virtual void MOR_CDECL UnlinkNode(IWxNode* node) = 0;
    // The destructor's slots: the first only cleans up, the second also frees the object.
    virtual void MOR_CDECL Finalize() = 0;
    virtual void MOR_CDECL Dispose() = 0;

protected:
    ~IWxRow() = default;
};

// One place of a row in the tree. The level counts from the root's 0, and is negative while the node is contracted.
class IWxNode {
public:
    virtual IWxRow* MOR_CDECL Row() const = 0;
    virtual IWxNode* MOR_CDECL Parent() const = 0;
    virtual IWxNode* MOR_CDECL NextSibling() const = 0;
    virtual IWxNode* MOR_CDECL FirstChild() const = 0;
    virtual long MOR_CDECL Level() const = 0;
    virtual void MOR_CDECL SetParent(IWxNode* parent) = 0;
    virtual void MOR_CDECL SetNextSibling(IWxNode* node) = 0;
    virtual void MOR_CDECL SetFirstChild(IWxNode* node) = 0;
    virtual IWxNode* MOR_CDECL NextOfRow() const = 0;
    virtual void MOR_CDECL SetNextOfRow(IWxNode* node) = 0;
    virtual IWxNode* MOR_CDECL FindChild(IWxRow* row) = 0;
    virtual IWxNode* MOR_CDECL AddRow(IWxRow* row) = 0;
    // Refuses a row that would become its own descendant, and with the unique flag answers an existing child.
    virtual IWxNode* MOR_CDECL AddRowChecked(IWxRow* row) = 0;
    virtual IWxNode* MOR_CDECL AddRowPlain(IWxRow* row) = 0;
    virtual bool MOR_CDECL ContainsRow(IWxRow* row) = 0;
    virtual void MOR_CDECL MoveTo(IWxNode* parent) = 0;
    virtual void MOR_CDECL Detach() = 0;
    virtual void MOR_CDECL Destroy(bool subtree) = 0;
    virtual bool MOR_CDECL Expand(bool deep) = 0;
    virtual bool MOR_CDECL Contract(bool deep) = 0;
    virtual bool MOR_CDECL ExpandAncestors() = 0;
    virtual void MOR_CDECL Finalize() = 0;
    virtual void MOR_CDECL Dispose() = 0;

protected:
    ~IWxNode() = default;
};

// A hierarchy of rows, the FORMAT that shows it, and its nodes in the order in which the LIST shows them.
class IWxTree {
public:
    virtual IWxNode* MOR_CDECL Root() = 0;
    virtual bool MOR_CDECL IsTree() = 0;
    virtual long MOR_CDECL ColumnCount() = 0;
    virtual long MOR_CDECL LetterCount() = 0;
    // For the LIST data column i + 1: the FORMAT column it belongs to, and what it carries (S text, F B f b colours,
    // I icon, T level, Y style, P tip).
    virtual long MOR_CDECL ColumnOf(int i) = 0;
    virtual char MOR_CDECL LetterOf(int i) = 0;
    virtual WxTreeContext* MOR_CDECL Context() = 0;
    virtual const char* MOR_CDECL Format() = 0;
    virtual long MOR_CDECL Param() = 0;
    virtual bool MOR_CDECL Unique() = 0;
    virtual long MOR_CDECL Link() = 0;
    virtual long MOR_CDECL Release() = 0;
    virtual void MOR_CDECL Destroy() = 0;
    virtual void MOR_CDECL Clear() = 0;
    // Rebuilds the list of nodes from the hierarchy.
    virtual bool MOR_CDECL Refresh() = 0;
    virtual IWxNode* MOR_CDECL AddRow(IWxRow* row) = 0;
    virtual bool MOR_CDECL RemoveRow(IWxRow* row) = 0;
    virtual IWxNode* MOR_CDECL NewNode(IWxRow* row) = 0;
    virtual long MOR_CDECL NodeCount() = 0;
    // From 1, as Refresh last listed them.
    virtual IWxNode* MOR_CDECL NodeAt(int i) = 0;
    // The first node after the given one whose row matches; with all false only the nodes that the LIST shows.
    virtual IWxNode* MOR_CDECL FindNode(const char* text, IWxNode* after, bool all) = 0;

protected:
    ~IWxTree() = default;
};

// The program's class, of which the kit supplies CreateTree.
class MOR_CLASS WxTreeContext {
public:
    // Data for a new row; the control asks with 0.
    virtual IWxRowData* MOR_CDECL NewRowData(long kind) = 0;

    // A tree with one reference, or null without memory. A null or empty FORMAT is "512L(2)TIS(480)@S255@#2#";
    // the text must outlive the tree.
    IWxTree* CreateTree(const char* format, long param, unsigned char unique);

protected:
    ~WxTreeContext() = default;
};

// The rows' defaults. A class derived in C++ overrides Dispose to delete itself as what it is.
class MOR_CLASS WxRow : public IWxRow {
public:
    WxRow(IWxRowData* data, IWxTree* tree);

    IWxRowData* MOR_CDECL RowData() const override;
    IWxTree* MOR_CDECL Tree() const override;
    const char* MOR_CDECL Text(unsigned column, IWxNode* node) override;
    long MOR_CDECL Image(unsigned column, IWxNode* node) override;
    long MOR_CDECL NormalFG(unsigned column, IWxNode* node) override;
    long MOR_CDECL NormalBG(unsigned column, IWxNode* node) override;
    long MOR_CDECL SelectedFG(unsigned column, IWxNode* node) override;
    long MOR_CDECL SelectedBG(unsigned column, IWxNode* node) override;
    long MOR_CDECL Style(unsigned column, IWxNode* node) override;
    const char* MOR_CDECL Tooltip(unsigned column, IWxNode* node) override;
    bool MOR_CDECL ToDo() const override;
    bool MOR_CDECL Marked() const override;
    bool MOR_CDECL Enabled() const override;
    bool MOR_CDECL Unique() const override;
    bool MOR_CDECL LoadOnDemand(bool expanding) const override;
    long MOR_CDECL ContextMenu() override;
    int MOR_CDECL Compare(const IWxRow* other) const override;
    // True for an empty text, else whether column 1 contains it, ignoring case.
    bool MOR_CDECL Match(const char* text, IWxNode* node) override;
    // Both change the data when its EnterUpdate allows it, and show "Data is edited already" when not.
    bool MOR_CDECL Zero(bool flag) override;
    bool MOR_CDECL Edit() override;
    bool MOR_CDECL EIPEdit(unsigned column) override;
    bool MOR_CDECL Click(unsigned column) override;
    bool MOR_CDECL Mark(bool on) override;
    bool MOR_CDECL ToggleMark() override;
    bool MOR_CDECL KeyPressed(unsigned keyCode) override;
    // Destroys every node of the row; children that stood only under it move to the top level.
    bool MOR_CDECL Delete() override;
    void MOR_CDECL Expanding() override;
    void MOR_CDECL Contracting() override;
    bool MOR_CDECL Disable() override;
    bool MOR_CDECL Enable() override;
    bool MOR_CDECL LinkRow(IWxRow* child) override;
    bool MOR_CDECL UnlinkRow(IWxRow* child) override;
    IWxNode* MOR_CDECL MakeNode() override;
    IWxNode* MOR_CDECL GetNode() override;
    IWxNode* MOR_CDECL NodeList() const override;
    void MOR_CDECL UnlinkNode(IWxNode* node) override;
    void MOR_CDECL Finalize() override;
    void MOR_CDECL Dispose() override;

protected:
    ~WxRow() = default;

    IWxRowData* rowData;
    IWxTree* tree;
    IWxNode* Nodes = nullptr; // newest first, linked through NextOfRow

private:
    bool Update(bool zero, bool flag);
};

// The data's defaults: always open to change, and never moving its row.
class MOR_CLASS WxRowData : public IWxRowData {
public:
    bool MOR_CDECL EnterUpdate() override;
    bool MOR_CDECL LeaveUpdate() override;
    void MOR_CDECL Zero(bool flag) override;
    void MOR_CDECL Edit(IWxRow* row) override;

protected:
    ~WxRowData() = default;
};

// What joins a tree to a LIST. Answers of TakeEvent: -1 refuses the event, -2 asks the program for the context menu.
class WxTreeControl {
public:
    virtual void MOR_CDECL Init(reportscreen* window, int feq) = 0;
    virtual void MOR_CDECL SetTree(IWxTree* tree) = 0;
    virtual void MOR_CDECL MarkChanged() = 0;
    // Empties the LIST's FORMAT and FROM, then deletes the control.
    virtual void MOR_CDECL Dispose() = 0;
    virtual IWxTree* MOR_CDECL GetTree() = 0;
    virtual WxLocator* MOR_CDECL GetLocator() = 0;
    virtual void MOR_CDECL SetLocator(WxLocator* locator) = 0;
    virtual bool MOR_CDECL Modified() = 0;
    virtual void MOR_CDECL SetModified(bool on) = 0;
    virtual IWxNode* MOR_CDECL SelectedNode() = 0;
    virtual void MOR_CDECL EditSelected() = 0;
    virtual void MOR_CDECL Select(IWxNode* node) = 0;
    virtual void MOR_CDECL ClickAtMouseUp() = 0;
    virtual bool MOR_CDECL MakeVisible(IWxNode* node) = 0;
    virtual bool MOR_CDECL ExpandAll() = 0;
    virtual bool MOR_CDECL ContractAll() = 0;
    virtual void MOR_CDECL InsertRow(bool asChild) = 0;
    virtual void MOR_CDECL DeleteSelected(bool branch) = 0;
    virtual void MOR_CDECL DisableSelected() = 0;
    virtual void MOR_CDECL EnableSelected() = 0;
    virtual IWxNode* MOR_CDECL FindFirst(const char* text) = 0;
    virtual IWxNode* MOR_CDECL FindNext(const char* text) = 0;
    virtual long MOR_CDECL ContextMenuSelected() = 0;
    // The event number without 0xA000.
    virtual int MOR_CDECL TakeEvent(int event) = 0;
    virtual bool MOR_CDECL SearchAll() = 0;
    virtual void MOR_CDECL SetSearchAll(bool on) = 0;
    virtual bool MOR_CDECL Option2() = 0;
    virtual void MOR_CDECL SetOption2(bool on) = 0;
    virtual void MOR_CDECL Finalize() = 0;
    virtual void MOR_CDECL Delete() = 0;

protected:
    ~WxTreeControl() = default;
};

// Incremental search: an ENTRY shows the text typed so far, and the control selects the first row containing it.
class WxLocator {
public:
    virtual void MOR_CDECL Dispose() = 0;
    virtual void MOR_CDECL SetTarget(WxTreeControl* control) = 0;
    virtual void MOR_CDECL Clear() = 0;
    virtual void MOR_CDECL AddChar(char character) = 0;
    virtual char* MOR_CDECL Text() = 0;
    // The event number without 0xA000; true when the locator dealt with it.
    virtual bool MOR_CDECL TakeEvent(int event) = 0;
    virtual void MOR_CDECL Finalize() = 0;
    virtual void MOR_CDECL Delete() = 0;

protected:
    ~WxLocator() = default;
};

// Makes the LIST read its rows from the control, sets it up for the control's keys and selection, and answers the
// control. The window may be null for the target window.
MOR_API WxTreeControl* MakeMVTreeControl(reportscreen* window, long feq);

// An ENTRY that shows the search text and, unless 0, a control that finds the next match (it starts disabled).
MOR_API WxLocator* MakeMVLocator(reportscreen* window, long entryFeq, long findFeq);
