// The customer browse: a VIEW joins each customer to its orders, in the order of the names, and the loop that reads it
// sums the orders into one QUEUE entry per customer. A LIST shows the QUEUE through its FORMAT: column headers, a
// picture for the telephone number and right-aligned money.
#include "program.h"
#include "records.h"

#include "data/views/declared_view.h"
#include "support/description/description.h"
#include "support/queues.h"
#include "support/window/accept_loop.h"

#include <morvane/any.h>
#include <morvane/bind.h>
#include <morvane/errors.h>
#include <morvane/event_builtins.h>
#include <morvane/events.h>
#include <morvane/field.h>
#include <morvane/field_statements.h>
#include <morvane/files.h>
#include <morvane/key_codes.h>
#include <morvane/keyboard.h>
#include <morvane/open_close.h>
#include <morvane/threads.h>

namespace {

using namespace decl;

enum : int { CustomerList = 1, NewOrderButton, CloseButton };

// Widths are in dialog units. After each header its justification: the money column is right-aligned throughout.
constexpr char listFormat[] = "90L(2)|M~Customer~@s24@"
                              "60L(2)|M~City~@s16@"
                              "66L(2)|M~Telephone~@P(#####) ######P@"
                              "30R(2)|M~Orders~C(0)@n3@"
                              "50R(2)|M~Balance~R(2)@n10.2@";

struct Browse {
    CustomerFile customers;
    OrderFile orders;
    DeclaredQueue rows{Declare::String("Name", 24), Declare::String("City", 16),       Declare::String("Phone", 10),
                       Declare::Long("Orders"),     Declare::Decimal("Balance", 5, 2), Declare::Long("Id")};

    // Reads the VIEW again into the QUEUE.
    void Fill()
    {
        Mor$FREEqueue(rows);
        DeclaredView view{
            {.file = &customers, .joins = {{.file = &orders, .key = orders.Key("OrdByCustomer"), .links = {1}}}}};
        view.SetOrder("UPPER(CusName)");
        Mor$FILE_OPEN(view, 0);
        Mor$VIEW_SETvl(view, 0);
        long shown = 0;
        while (Mor$FILE_NEXT(view), Mor$ERRORCODE() == 0) {
            const long id = std::atol(customers.Get("CusId").c_str());
            if (id != shown) {
                if (shown != 0)
                    Mor$ADDqueue(rows);
                shown = id;
                rows.Set("Name", customers.Get("CusName"));
                rows.Set("City", customers.Get("CusCity"));
                rows.Set("Phone", customers.Get("CusPhone"));
                rows.Set("Orders", 0);
                rows.Set("Balance", "0");
                rows.Set("Id", id);
            }
            if (orders.Get("OrdId") != "0") {
                rows.Set("Orders", std::atol(rows.Get("Orders").c_str()) + 1);
                const long cents = CentsOf(rows, "Balance") + CentsOf(orders, "OrdTotal");
                rows.Set("Balance", std::to_string(cents / 100) + "." + std::to_string(cents / 10 % 10) +
                                        std::to_string(cents % 10));
            }
        }
        if (shown != 0)
            Mor$ADDqueue(rows);
        Mor$FILE_CLOSE(view);
    }

    int ChosenCustomer() { return ChosenId(CustomerList, rows); }
};

Node BrowseDescription(Browse& browse)
{
    return Window("Customers", At(8, 8, 340, 150), Resize, Max, System, Icon("~customers.ico"),
                  List(Feq(CustomerList), At(4, 4, 332, 122), VScroll, Format(listFormat),
                       From(Variable{static_cast<QueueBlock*>(browse.rows)}),
                       Msg("Double-click a customer for a new order")),
                  Button("&New Order", Feq(NewOrderButton), At(228, 130, 52, 14), Default),
                  Button("&Close", Feq(CloseButton), At(284, 130, 52, 14), Std(StdAction::Close)));
}

enum class Stay { UntilTheUserCloses, UntilClosed, NoLonger };

void RunCustomerBrowse(Stay stay)
{
    Browse browse;
    Mor$FILE_OPEN(browse.customers, DeclaredFile::kShared);
    Mor$FILE_OPEN(browse.orders, DeclaredFile::kShared);
    Mor$PushBind(0);
    Mor$BindG(browse.customers.View().get());
    browse.Fill();

    const Description description{BrowseDescription(browse)};
    reportscreen* window = description.Declare(Mor$pmopen);
    Mor$OPENwindow(window);
    Mor$SELECT(CustomerList, 1, 0);
    browseThread = Mor$THREAD();
    if (stay != Stay::UntilTheUserCloses)
        soakWindowOpened(window);
    if (stay == Stay::NoLonger)
        Mor$POST(Event::CloseWindow - Event::Base, 0, 0);
    Accept([&] {
        switch (Mor$EVENT() + Event::Base) {
        case Event::Accepted:
            // A LIST is also accepted when the focus leaves it with a new choice; only a double-click asks for an
            // order.
            if ((Mor$ACCEPTED() == CustomerList && Mor$KEYCODE() == Key::MouseLeftDouble) ||
                Mor$ACCEPTED() == NewOrderButton)
                StartOrderForm(browse.ChosenCustomer());
            break;
        case Event::Notify: {
            std::uint32_t code = 0;
            std::int32_t sender = 0, parameter = 0;
            if (Mor$NOTIFICATION(&code, &sender, &parameter) && code == kOrdersChanged) {
                const int choice = Mor$CHOICE(CustomerList);
                browse.Fill();
                Mor$SELECT(CustomerList, choice, 0);
                Mor$DISPLAY(CustomerList, CustomerList);
            }
            break;
        }
        }
        return Delivery::NotTaken;
    });
    // Another browse may have opened since; it is then the one to tell.
    int self = Mor$THREAD();
    browseThread.compare_exchange_strong(self, 0);
    Mor$freewindow(window);
    Mor$PopBind();
    Mor$FILE_CLOSE(browse.customers);
    Mor$FILE_CLOSE(browse.orders);
}

void CustomerBrowse()
{
    RunCustomerBrowse(Stay::UntilTheUserCloses);
}

} // namespace

void BrowseCustomersOnce()
{
    RunCustomerBrowse(Stay::NoLonger);
}

void BrowseCustomersUntilClosed()
{
    RunCustomerBrowse(Stay::UntilClosed);
}

void StartCustomerBrowse()
{
    Mor$RESUME(Mor$START(CustomerBrowse, 0));
}
