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

enum : int { CustomersItem = 1, NewOrderItem, InvoicesItem, ExitItem, AboutItem };
enum : int { CustomersButton = 11, NewOrderButton, InvoicesButton, ExitButton };

Node FrameDescription()
{
    return Application(
        "Orders", At(0, 0, 560, 340), Resize, Max, System, Icon("~orders.ico"), Status(-1),
        MenuBar(SubMenu("&File",
                        Item("&New Order...", Feq(NewOrderItem), HotKey(Key::Ctrl | 'N'), Msg("Enter an order")),
                        Item("&Invoices", Feq(InvoicesItem), HotKey(Key::Ctrl | 'P'), Msg("Preview the invoices")),
                        Item(Separator), Item("E&xit", Feq(ExitItem), Msg("End the program"))),
                SubMenu("&Browse", Item("&Customers", Feq(CustomersItem), HotKey(Key::Ctrl | 'B'),
                                        Msg("Browse the customers and their orders"))),
                SubMenu("&Window", Std(StdAction::WindowList), Item("&Tile", Std(StdAction::TileWindow)),
                        Item("&Cascade", Std(StdAction::CascadeWindow))),
                SubMenu("&Help", Item("&About Orders...", Feq(AboutItem)))),
        ToolBar(At(0, 0, 560, 20),
                Button(Feq(CustomersButton), At(2, 2, 16, 16), Icon("~customers.ico"), Tip("Customers (Ctrl+B)")),
                Button(Feq(NewOrderButton), At(20, 2, 16, 16), Icon("~new_order.ico"), Tip("New order (Ctrl+N)")),
                Button(Feq(InvoicesButton), At(38, 2, 16, 16), Icon("~invoices.ico"), Tip("Invoices (Ctrl+P)")),
                Button(Feq(ExitButton), At(60, 2, 16, 16), Icon("~exit.ico"), Tip("Exit"))));
}

void ShowAbout()
{
    ShowMessage("About Orders", "Orders|An example of a Morvane program: customers, orders and invoices.");
}

} // namespace

// MESSAGE(text, caption): the buttons lie at the bottom of the value stack, then the icon, the caption and the text.
// Empty buttons and icon stand for those the program left out: an OK button and no icon.
void ShowMessage(const char* caption, const char* text)
{
    Push("", "", caption, text);
    Mor$MessageBox(0, 0, 1, 1, 0);
}

void RunFrame()
{
    const Description description{FrameDescription()};
    reportscreen* frame = description.Declare(Mor$paopen);
    Mor$OPENwindow(frame);
    frameIsOpen = true;
    Accept([] {
        if (Mor$EVENT() + Event::Base != Event::Accepted)
            return Delivery::NotTaken;
        switch (Mor$ACCEPTED()) {
        case CustomersItem:
        case CustomersButton: StartCustomerBrowse(); break;
        case NewOrderItem:
        case NewOrderButton: StartOrderForm(0); break;
        case InvoicesItem:
        case InvoicesButton: StartInvoicePreview(); break;
        case AboutItem: ShowAbout(); break;
        case ExitItem:
        case ExitButton: return Delivery::Break;
        }
        return Delivery::NotTaken;
    });
    frameIsOpen = false;
    Mor$CLOSEwindow(frame);
    Mor$freewindow(frame);
}
