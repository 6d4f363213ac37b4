// A menu that Windows builds, such as an edit control's, drawn in the library's look.
#pragma once

#include "window/attachments/menu_support.h"
#include "window/menus/popup_menu.h"

class ContextMenu final : public ContextMenuState {
public:
    ContextMenu();
    ~ContextMenu() override;

    // Maps the menu and its sub-menus on first use, then prepares whichever of them has changed.
    void InitPopup(HMENU popup) override;
    void HandleItemMessage(WINMSG& message) override;

private:
    void Map(SubMenuNode& node);

    MenuOwner& owner_;
    std::unique_ptr<SubMenuNode> root_;
};
