/*
 * Builds a menu of owner-drawn entries from a text, shows it at a point of the screen and answers
 * the number of the entry picked. Execute makes the PopupMenu, Parse cuts the text into tokens,
 * AddToken reads the marks at a token's start, and Insert appends the entry to the Windows menu. A
 * sub-menu is parsed before the entry that opens it is inserted, since that entry carries its
 * handle. Track then runs the system's menu loop on a window of no size, whose procedure finds the
 * PopupMenu through the pointer stored with the window.
 */
#include "window/menus/popup_menu.h"

#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "window/activation/window_state.h"
#include "window/builtins/targets.h"
#include "window/menus/menu_item_data.h"
#include "window/menus/menu_objects.h"
#include "window/menus/menu_owner.h"
#include "window/menus/menu_uses.h"

#include <morvane/collation.h>
#include <morvane/control.h>
#include <morvane/screen.h>
#include <morvane/description.h>
#include <morvane/text_utilities.h>
#include <morvane/window_class.h>
#include <morvane/winmsg.h>

#include <cstdio>
#include <string>

namespace {

// Entries in any of these states take no mnemonic.
constexpr UINT NoMnemonicStates = 0x843;

// One record for the process, made at the first call: Track registers the class through it, and
// the window procedure reads the stored PopupMenu pointer through the same record.
classinfo& PopupClass()
{
    static classinfo record;
    return record;
}

// A point off every screen counts for the nearest monitor. If that monitor cannot be queried, the
// work area of the primary one is used.
int WorkAreaHeight(POINT at)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoA(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &monitor))
        return monitor.rcWork.bottom - monitor.rcWork.top;
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return area.bottom - area.top;
}

void TraceUnmapped(const PopupMenu& popup, HMENU menu)
{
    char line[64];
    std::snprintf(line, sizeof line, "%08X", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(menu)));
    OutputDebugStringA((std::string("WM_INITMENUPOPUP for hMenu=") + line + " failed\r\n").c_str());
    OutputDebugStringA("Menus of POPUP:\r\n");
    if (popup.root) {
        popup.root->ForEachNode([&](SubMenuNode& node) {
            std::snprintf(line, sizeof line, "HMENU=%08lX; Popup=%08lX\r\n",
                          static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(node.handle)),
                          static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(&node)));
            OutputDebugStringA(line);
        });
    }
    MenuRegistry::Dump();
}

// Runs inside TrackPopupMenu, on the thread that called Track.
LRESULT CALLBACK PopupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* popup = static_cast<PopupMenu*>(PopupClass().GetThisPtr(window));
    // Messages that arrive before Track stores the pointer, such as those of the window's
    // creation, or after it clears it, find no PopupMenu and get the default treatment.
    if (!popup)
        return DefWindowProcA(window, message, wParam, lParam);
    WINMSG msg{window, message, wParam, lParam};
    switch (message) {
    case WM_INITMENUPOPUP: {
        const auto menu = reinterpret_cast<HMENU>(wParam);
        MenuHandle* node = MenuRegistry::Find(menu);
        if (!node)
            TraceUnmapped(*popup, menu);
        else if (node->NeedsRebuild())
            node->Prepare(false);
        return 0;
    }
    // The relay's answer is passed on only if it took the message and left a result other than 0;
    // otherwise the default procedure answers. The same holds for drawing below.
    case WM_MEASUREITEM:
        if (reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlType == ODT_MENU &&
            MenuMeasureItemRelay(msg, popup->root.get()) && msg.result)
            return msg.result;
        break;
    case WM_DRAWITEM:
        if (reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->CtlType == ODT_MENU &&
            MenuDrawItemRelay(msg, popup->root.get()) && msg.result)
            return msg.result;
        break;
    // Windows passes the character in the low word of wParam and the menu's handle in lParam. An
    // answer of 0 is MNC_IGNORE, which makes the system drop the character.
    case WM_MENUCHAR: {
        const auto character = static_cast<unsigned char>(LOBYTE(LOWORD(wParam)));
        const auto menu = reinterpret_cast<HMENU>(lParam);
        if (character == 0 || !MenuRegistry::Find(menu))
            return 0;
        return FindMnemonic(menu, Mor$isftoupper(character));
    }
    case WM_COMMAND: popup->result = LOWORD(wParam); break;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

// The caller passes the character already in upper case, as only the entry's letter is converted
// here. If the entry at position 2 has the hot letter "s" and upperCase is "S", the answer is
// MAKELRESULT(2, MNC_EXECUTE), on which the system picks that entry.
LRESULT FindMnemonic(HMENU menu, unsigned upperCase)
{
    const int count = GetMenuItemCount(menu);
    for (int at = 0; at < count; ++at) {
        MENUITEMINFOA entry{};
        entry.cbSize = MenuItemInfoSize();
        entry.fMask = MIIM_STATE | MIIM_FTYPE | MIIM_DATA;
        if (!GetMenuItemInfoA(menu, at, TRUE, &entry) || (entry.fState & NoMnemonicStates))
            continue;
        std::string text;
        if (entry.fType & MFT_OWNERDRAW) {
            // The menu may be an MDI window's, of another thread.
            const MenuUse use{entry.dwItemData, MenuRegistry::Find(menu)};
            // Without a live entry behind the item data there is no text to search, so the
            // position is passed over.
            if (!use.Entry())
                continue;
            // The text is copied while the use is held. The use ends with this block, after which
            // the entry's own thread may change or delete it.
            text = use.Entry()->Text();
        } else {
            // The first call has no buffer and only answers the length. The extra character is for
            // the terminating null that the second call writes.
            const int length = GetMenuStringA(menu, at, nullptr, 0, MF_BYPOSITION);
            text.resize(length + 1);
            GetMenuStringA(menu, at, text.data(), length + 1, MF_BYPOSITION);
        }
        const char* hot = FindAccelerator(text.c_str());
        if (hot && *hot && Mor$isftoupper(static_cast<unsigned char>(*hot)) == upperCase)
            return MAKELRESULT(at, MNC_EXECUTE);
    }
    return 0;
}

// Gives WM_MENUCHAR the same answer as the popup's own window procedure, for messages that arrive
// as a WINMSG. The message is answered in every case, with 0 for a null character or a menu that
// is not registered.
void OwnerDrawnMenuChar(WINMSG& message)
{
    const auto character = static_cast<unsigned char>(LOBYTE(LOWORD(message.wParam)));
    const auto menu = reinterpret_cast<HMENU>(message.lParam);
    message.Answer(character && MenuRegistry::Find(menu) ? FindMnemonic(menu, Mor$isftoupper(character)) : 0);
}

// The base class is given the address of the popup's owner, so the popup's own constructor must
// have bound that reference before any node is made; the parse methods run only after that.
PopupMenuNode::PopupMenuNode(PopupMenu& popup) : SubMenuNode{&popup.owner}, popup{popup}
{
    CreateHandle();
}

// Link is paired with the Unlink in the destructor. The column limit must be settled before the
// first Insert, which breaks columns by it.
PopupMenu::PopupMenu(MenuOwner* givenOwner, int firstNumber, int limit)
    : owner{givenOwner ? *givenOwner : *MenuOwnerInstance()}, columnLimit{limit}, nextNumber{firstNumber}
{
    owner.Link();
    owner.Refresh();
    if (columnLimit == 0) {
        POINT mouse{};
        GetCursorPos(&mouse);
        columnLimit = WorkAreaHeight(mouse);
    }
}

PopupMenu::~PopupMenu()
{
    // The nodes hold a pointer to the owner, so they go before it is unlinked. Left to the
    // member's own destruction, they would go only after this body, and so after Unlink.
    root.reset();
    owner.Unlink();
}

// Replaces whatever tree was there. The numbering is not reset, so the entries go on from
// nextNumber.
HMENU PopupMenu::ParseFirst(std::string_view text)
{
    root = std::make_unique<PopupMenuNode>(*this);
    std::size_t at = 0;
    Parse(*root, text, at);
    return root->handle;
}

HMENU PopupMenu::AddText(std::string_view text)
{
    if (!root)
        return ParseFirst(text);
    std::size_t at = 0;
    Parse(*root, text, at);
    return root->handle;
}

// Reads one menu up to its closing brace or the end of the text. The position is shared with the
// nested calls, so the caller resumes just behind the sub-menu. With numbers from 1,
// "Open|Recent{a|b}|Quit" gives Open 1, a 2, b 3 and Quit 4; Recent gets no number, and the empty
// token between "}" and "|" is dropped.
void PopupMenu::Parse(PopupMenuNode& node, std::string_view text, std::size_t& at)
{
    if (at < text.size() && text[at] == '|')
        ++at;
    while (true) {
        const std::size_t start = at;
        while (at < text.size() && text[at] != '|' && text[at] != '{' && text[at] != '}')
            ++at;
        const std::string_view token = text.substr(start, at - start);
        // The end of the text also ends menus whose brace was not closed: each outer call then
        // finds an empty token here, which AddToken drops, and returns.
        if (at >= text.size()) {
            AddToken(node, token, nullptr);
            return;
        }
        const char end = text[at++];
        if (end == '{') {
            if (token.empty()) {
                // Its entries are the current menu's, and its closing brace ends that menu.
                if (at < text.size() && text[at] == '|')
                    ++at;
                continue;
            }
            auto subMenu = std::make_unique<PopupMenuNode>(*this);
            Parse(*subMenu, text, at);
            // The raw pointer is taken before the ownership moves into the vector; it stays valid,
            // since the node itself does not move.
            PopupMenuNode* added = subMenu.get();
            node.children.push_back(added);
            node.owned.push_back(std::move(subMenu));
            AddToken(node, token, added);
            continue;
        }
        AddToken(node, token, nullptr);
        if (end == '}')
            return;
    }
}

// The marks are read in a fixed order: "~" for grey, "+" or "-" for a checkable entry, then a
// property list in brackets, then the text. "~+Save" thus gives a greyed, checked and checkable
// entry with the text "Save".
void PopupMenu::AddToken(PopupMenuNode& node, std::string_view token, PopupMenuNode* subMenu)
{
    // An empty token returns before a number is taken, so "A||B" numbers its two entries without a
    // gap.
    if (token.empty())
        return;
    // Only a lone "-" is a separator. In "-Wrap" the same sign marks a checkable entry that is not
    // checked.
    if (token == "-" && !subMenu)
        return Insert(node, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr, false);

    UINT flags = MF_BYPOSITION;
    bool checkable = false;
    std::size_t at = 0;
    if (at < token.size() && token[at] == '~') {
        flags |= MF_GRAYED;
        ++at;
    }
    if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
        flags |= token[at] == '+' ? MF_CHECKED : 0;
        checkable = true;
        ++at;
    }
    MenuItemData* data = nullptr;
    std::string entryText;
    // For example, "[12(abc),34]Text" sets property 12 to "abc" and property 34 to "1", the value
    // used when no parentheses follow, and leaves "Text". A value without its closing parenthesis
    // takes the rest of the token, and a list without its closing bracket leaves the entry's text
    // empty.
    if (at < token.size() && token[at] == '[') {
        data = node.items.AddNew();
        ++at;
        bool closed = false;
        while (true) {
            unsigned number = 0;
            while (at < token.size() && token[at] >= '0' && token[at] <= '9')
                number = number * 10 + (token[at++] - '0');
            std::string value = "1";
            if (at < token.size() && token[at] == '(') {
                const std::size_t close = token.find(')', ++at);
                value = std::string(token.substr(at, close == std::string_view::npos ? token.npos : close - at));
                at = close == std::string_view::npos ? token.size() : close + 1;
            }
            data->SetProperty(nullptr, static_cast<int>(number), value.c_str());
            if (at < token.size() && token[at] == ',') {
                ++at;
                continue;
            }
            closed = at < token.size() && token[at] == ']';
            break;
        }
        if (closed)
            entryText = std::string(token.substr(at + 1));
    } else {
        entryText = std::string(token.substr(at));
    }
    if (!data)
        data = node.items.AddNew();
    data->SetText(entryText.c_str());
    // With MF_POPUP Windows takes the sub-menu's handle in place of a number, so nextNumber does
    // not advance.
    if (subMenu)
        return Insert(node, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(subMenu->handle), data, checkable);
    Insert(node, flags, static_cast<UINT_PTR>(nextNumber++), data, checkable);
}

void PopupMenu::Insert(PopupMenuNode& node, UINT flags, UINT_PTR id, MenuItemData* data, bool checkable)
{
    if (!data) {
        data = node.items.AddNew();
        data->SetText("");
    }
    flags |= MF_OWNERDRAW;
    if (flags & MF_SEPARATOR)
        data->Set(ItemFlag::Separator, true);
    if (checkable)
        data->Set(ItemFlag::Checkable, true);
    // An entry that would reach the limit starts a new column. With a limit of 100 and entries 30
    // high, three fill a column to 90, and the fourth, which would make 120, breaks and counts 30
    // in the next. An entry taller than the limit does not break while its column is empty.
    const int height = owner.ItemHeight(data);
    if (node.columnHeight + height >= columnLimit && node.columnHeight > 0) {
        flags |= MF_MENUBARBREAK;
        node.columnHeight = height;
    } else {
        node.columnHeight += height;
    }
    // Position -1 appends. For an owner-drawn entry the last argument is not a text but the item
    // data that Windows hands back when it asks for measuring and drawing, and that FindMnemonic
    // reads.
    InsertMenuA(node.handle, static_cast<UINT>(-1), flags, id, data->EntryContent());
    node.SetDirty(true);
}

int PopupMenu::Execute(std::string_view text, int x, int y)
{
    POINT mouse{};
    GetCursorPos(&mouse);
    if (x == NotGiven)
        x = mouse.x;
    if (y == NotGiven)
        y = mouse.y;
    // The system's menu loop dispatches messages while the menu shows, and the program's code that they run may raise
    // a run-time error, whose unwinding runs no destructors: the menu, with its sub-menus, and the map of it are held
    // where that unwinding gives them up too, the menu first, as on the way out.
    Unwound<PopupMenu> popup{nullptr, 1, WorkAreaHeight({x, y})};
    const Unwound<Owned<HMENU>> menu{popup->ParseFirst(text)};
    return popup->Track(x, y);
}

namespace {

// Where the focus goes once the menu has closed: back where it was, unless a control had it that may not keep it.
HWND FocusAfterMenu(HWND previous)
{
    const screen* current = ThreadActiveWindow();
    const control* focused = current ? AsControl(current->focusedField) : nullptr;
    return focused && focused->hwnd == previous && focused->RefusesFocus() ? current->hwnd : previous;
}

} // namespace

int PopupMenu::Track(int x, int y)
{
    // SetFocus answers the window that had the focus. Where to give it back is decided before the
    // tracking, while the focused control can still be asked.
    const HWND previous = SetFocus(nullptr);
    const HWND giveBack = FocusAfterMenu(previous);
    classinfo& windowClass = PopupClass();
    windowClass.init("MorPopup", PopupWindowProc, nullptr, 0);
    const HWND owner = TargetWindowHandle();
    const DWORD style = owner ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
    const HWND window = CreateWindowExA(WS_EX_NOACTIVATE, windowClass.ClassName(), "", style, -1, -1, 0, 0, owner,
                                        nullptr, classbase::Instance(), nullptr);
    // Cleared before the tracking, since the window procedure may set it while the menu shows.
    result = 0;
    if (window) {
        windowClass.SetThisPtr(window, this);
        // The window must not outlive the menu's map, which it leads to, should the tracking end by unwinding.
        const Finally done{[&] {
            // The pointer is cleared first, so that the messages sent by DestroyWindow no longer
            // reach this object.
            windowClass.SetThisPtr(window, nullptr);
            DestroyWindow(window);
        }};
        SetFocus(window);
        SetForegroundWindow(window);
        TrackPopupMenu(root->handle, TPM_RIGHTBUTTON, x, y, 0, window, nullptr);
        MSG command;
        // TrackPopupMenu is called without TPM_RETURNCMD, so the choice comes as a posted
        // WM_COMMAND. It must be taken from the queue here, before the window is destroyed. If
        // nothing was picked, the result stays 0.
        if (PeekMessageA(&command, window, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            result = LOWORD(command.wParam);
    }
    // The program's code may have destroyed that window while the menu was showing.
    if (giveBack && IsWindow(giveBack))
        SetFocus(giveBack);
    return result;
}
