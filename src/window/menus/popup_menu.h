// POPUP: a menu described by a text, shown at a point until the user picks an entry or dismisses it.
#pragma once

#include "window/menus/menu_handle.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class PopupMenu;

// A menu or sub-menu of a menu that the library builds or maps. Its children are its sub-menus.
class SubMenuNode : public MenuHandle {
public:
    explicit SubMenuNode(MenuOwner* owner) : MenuHandle{owner, false} {}
    ~SubMenuNode() override { Retire(); }

    // Depth first: the node, its children's subtrees, then its next sibling's.
    template <class Visit>
    void ForEachNode(const Visit& visit)
    {
        visit(*this);
        for (SubMenuNode* child : children)
            child->ForEachNode(visit);
    }

    std::vector<std::unique_ptr<SubMenuNode>> owned;
    std::vector<SubMenuNode*> children;
};

class PopupMenuNode final : public SubMenuNode {
public:
    explicit PopupMenuNode(PopupMenu& popup);

    PopupMenu& popup;
    int columnHeight = 0;
};

class PopupMenu {
public:
    // Without an owner, the process-wide one. A column limit of 0 is the height of the work area at the mouse.
    PopupMenu(MenuOwner* owner, int firstNumber, int columnLimit);
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;
    ~PopupMenu();

    // Shows the menu at a point of the screen, NotGiven for a coordinate of the mouse's. Answers the number of the
    // entry picked, 0 when none was.
    static int Execute(std::string_view text, int x, int y);

    HMENU ParseFirst(std::string_view text);
    // Appends to what is there.
    HMENU AddText(std::string_view text);

    MenuOwner& owner;
    std::unique_ptr<PopupMenuNode> root;
    int columnLimit;
    int nextNumber;
    int result = 0;

private:
    int Track(int x, int y);
    void Parse(PopupMenuNode& node, std::string_view text, std::size_t& at);
    void AddToken(PopupMenuNode& node, std::string_view token, PopupMenuNode* subMenu);
    void Insert(PopupMenuNode& node, UINT flags, UINT_PTR id, MenuItemData* data, bool checkable);
};

// The mnemonic search of an owner-drawn menu: MNC_EXECUTE with the position of the first entry that is enabled and
// whose hot letter is the upper-case character, else 0.
LRESULT FindMnemonic(HMENU menu, unsigned upperCase);
