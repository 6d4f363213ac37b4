#include "window/menus/context_menu.h"

#include "window/menus/menu_objects.h"
#include "window/menus/menu_owner.h"

#include <morvane/winmsg.h>

ContextMenu::ContextMenu() : owner_{*MenuOwnerInstance()}
{
    owner_.Link();
    owner_.Refresh();
}

ContextMenu::~ContextMenu()
{
    owner_.Unlink();
}

void ContextMenu::Map(SubMenuNode& node)
{
    const int count = GetMenuItemCount(node.handle);
    for (int at = 0; at < count; ++at) {
        const HMENU subMenu = GetSubMenu(node.handle, at);
        if (GetMenuItemID(node.handle, at) != static_cast<UINT>(-1) || !subMenu)
            continue;
        auto child = std::make_unique<SubMenuNode>(&owner_);
        child->Adopt(subMenu);
        Map(*child);
        node.children.push_back(child.get());
        node.owned.push_back(std::move(child));
    }
}

void ContextMenu::InitPopup(HMENU popup)
{
    if (!popup)
        return;
    // A menu that Windows made anew since the last one is mapped anew.
    const bool first = !root_ || !MenuRegistry::Find(popup);
    if (first) {
        root_ = std::make_unique<SubMenuNode>(&owner_);
        root_->Adopt(popup);
        Map(*root_);
    }
    const auto prepare = [](SubMenuNode& node) {
        if (node.NeedsRebuild())
            node.Prepare(true);
    };
    if (first)
        return root_->ForEachNode(prepare);
    if (auto* node = static_cast<SubMenuNode*>(MenuRegistry::Find(popup)))
        prepare(*node);
}

void ContextMenu::HandleItemMessage(WINMSG& message)
{
    if (message.msg == WM_MEASUREITEM)
        MenuMeasureItemRelay(message, root_.get());
    else if (message.msg == WM_DRAWITEM)
        MenuDrawItemRelay(message, root_.get());
}
