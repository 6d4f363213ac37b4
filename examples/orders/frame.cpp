// The APPLICATION frame: a menu bar, a TOOLBAR whose buttons repeat the commonest items, and a status bar. Its ACCEPT
// loop does little more than START the MDI windows, each on a thread of its own, as MDI windows must.
#include "program.h"

#include "support/description/description.h"
#include "support/values.h"
#include "support/window/accept_loop.h"

#include <morvane/event_builtins.h>
#include <morvane/events.h>
#include <morvane/field.h>
#include <morvane/key_codes.h>
#include <morvane/message_boxes.h>
#include <morvane/open_close.h>

namespace {

using namespace decl;

enum : int { CustomersItem = 1, ExitItem, AboutItem };
enum : int { CustomersButton = 11, ExitButton };

Node FrameDescription()
{
    return Application(
        "Orders", At(0, 0, 560, 340), Resize, Max, System, Icon("~orders.ico"), Status(-1, 90),
        MenuBar(SubMenu("&File", Item("E&xit", Feq(ExitItem), Msg("End the program"))),
                SubMenu("&Browse", Item("&Customers", Feq(CustomersItem), HotKey(Key::Ctrl | 'B'),
                                        Msg("Browse the customers and their orders"))),
                SubMenu("&Window", Std(StdAction::WindowList), Item("&Tile", Std(StdAction::TileWindow)),
                        Item("&Cascade", Std(StdAction::CascadeWindow))),
                SubMenu("&Help", Item("&About Orders...", Feq(AboutItem)))),
        ToolBar(At(0, 0, 560, 18),
                Button(Feq(CustomersButton), At(2, 2, 14, 14), Icon("~customers.ico"), Tip("Customers (Ctrl+B)")),
                Button(Feq(ExitButton), At(24, 2, 14, 14), Icon("~exit.ico"), Tip("Exit"))));
}

// MESSAGE('...', 'About Orders'): the caption lies under the message, and icon and buttons are left out.
void ShowAbout()
{
    Push("About Orders", "Orders|An example of a Morvane program: customers, orders and invoices.");
    Mor$MessageBox(0, 0, 1, 1, 0);
}

} // namespace

void RunFrame()
{
    const Description description{FrameDescription()};
    reportscreen* frame = description.Declare(Mor$paopen);
    Mor$OPENwindow(frame);
    Accept([] {
        if (Mor$EVENT() + Event::Base != Event::Accepted)
            return Delivery::NotTaken;
        switch (Mor$ACCEPTED()) {
        case CustomersItem:
        case CustomersButton: StartCustomerBrowse(); break;
        case AboutItem: ShowAbout(); break;
        case ExitItem:
        case ExitButton: return Delivery::Break;
        }
        return Delivery::NotTaken;
    });
    Mor$CLOSEwindow(frame);
    Mor$freewindow(frame);
}
