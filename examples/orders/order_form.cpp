// The order form: a SHEET with a TAB for the order and one for its items, ENTRY fields with pictures (a date,
// quantities and prices), a DROP of the customers and one of the ways to ship, and a total that follows every change.
// Saving writes the order and its items inside one transaction (LOGOUT, then COMMIT or ROLLBACK), so that either all of
// it is stored or none.
#include "program.h"
#include "records.h"

#include "support/description/description.h"
#include "support/queues.h"
#include "support/values.h"
#include "support/window/accept_loop.h"
#include "support/window/properties.h"

#include <morvane/dates.h>
#include <morvane/errors.h>
#include <morvane/event_builtins.h>
#include <morvane/events.h>
#include <morvane/field.h>
#include <morvane/field_statements.h>
#include <morvane/files.h>
#include <morvane/message_boxes.h>
#include <morvane/open_close.h>
#include <morvane/threads.h>
#include <morvane/transactions.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

using namespace decl;

constexpr int kLines = 3;

enum : int {
    Pages = 1,
    ItemsTab,
    DeliveryTab,
    CustomerDrop,
    DateEntry,
    ShipDrop,
    TotalString,
    SaveButton,
    CancelButton
};
constexpr int FirstLineField = 20; // four fields a line: product, quantity, price, amount

// The window's USE variables.
struct OrderEntry {
    DeclaredQueue customers{Declare::String("Name", 24), Declare::Long("Id")};
    std::array<char, 24> customerName{};
    int chosenRow = 0; // of the customer the browse had chosen
    int orderDate = 0;
    char shipVia[11] = "Ground";
    std::array<std::array<char, 20>, kLines> product{};
    std::array<int, kLines> quantity{};
    std::array<double, kLines> price{};
    std::array<double, kLines> amount{};
    double total = 0;
    long storedId = 0;

    // Money is added up in cents, so that the total is exact.
    void Recalculate()
    {
        long cents = 0;
        for (int line = 0; line < kLines; ++line) {
            const long lineCents = quantity[line] * std::lround(price[line] * 100);
            amount[line] = lineCents / 100.0;
            cents += lineCents;
        }
        total = cents / 100.0;
    }

    int CustomerId() { return ChosenId(CustomerDrop, customers); }
};

void FillCustomers(OrderEntry& entry, int chosenId)
{
    CustomerFile file;
    Mor$FILE_OPEN(file, DeclaredFile::kShared);
    Mor$FILE_SETk(file.Key("CusByName"));
    while (Mor$FILE_NEXT(file), Mor$ERRORCODE() == 0) {
        entry.customers.Add({file.Get("CusName"), file.Get("CusId")});
        if (std::atoi(file.Get("CusId").c_str()) == chosenId) {
            const std::string name = file.Get("CusName");
            entry.customerName.fill(' ');
            std::memcpy(entry.customerName.data(), name.data(), name.size());
            entry.chosenRow = Mor$RECORDSqueue(entry.customers);
        }
    }
    Mor$FILE_CLOSE(file);
}

std::vector<Node> LineFields(OrderEntry& entry, int line)
{
    const int y = 58 + 16 * line;
    const int feq = FirstLineField + 4 * line;
    return {Entry("@s20", Feq(feq), At(14, y, 100, 12), Use(entry.product[line])),
            Entry("@n4", Feq(feq + 1), At(120, y, 34, 12), Right, Use(entry.quantity[line])),
            Entry("@n9.2", Feq(feq + 2), At(160, y, 50, 12), Right, Use(entry.price[line])),
            String("@n10.2", Feq(feq + 3), At(216, y + 2, 56, 10), Right, Use(entry.amount[line]))};
}

Node FormDescription(OrderEntry& entry)
{
    Node items =
        Tab("&Items", Feq(ItemsTab), Prompt("Product", At(14, 46)), Prompt("Quantity", At(120, 46, 34, 10), Right),
            Prompt("Price", At(160, 46, 50, 10), Right), Prompt("Amount", At(216, 46, 56, 10), Right));
    for (int line = 0; line < kLines; ++line)
        Add(items, LineFields(entry, line));
    return Window(
        "New Order", At(40, 30, 292, 196), System, Icon("~new_order.ico"), Prompt("&Customer:", At(8, 8)),
        DropList(Feq(CustomerDrop), At(52, 6, 140, 12), Drop(6), VScroll, Use(entry.customerName),
                 From(QueueField(entry.customers, 1)), Msg("Who the order is for")),
        Prompt("S&hip via:", At(200, 8)),
        DropList(Feq(ShipDrop), At(236, 6, 52, 12), Drop(3), Use(entry.shipVia), FromText("Ground|Express|Pick-up"),
                 Msg("How the goods travel")),
        Sheet(Feq(Pages), At(4, 24, 284, 126), items,
              Tab("&Delivery", Feq(DeliveryTab), Prompt("&Date:", At(14, 50)),
                  Entry("@D6", Feq(DateEntry), At(70, 48, 60, 12), Use(entry.orderDate), Msg("Day, month and year")))),
        Prompt("Total:", At(170, 160, 40, 10), Right),
        String("@n11.2", Feq(TotalString), At(212, 160, 60, 10), Right, Use(entry.total), Font(nullptr, 0, -1, 700)),
        Button("&Save", Feq(SaveButton), At(180, 176, 52, 14), Default),
        Button("Cancel", Feq(CancelButton), At(236, 176, 52, 14), Std(StdAction::Close)));
}

void Message(const char* text)
{
    ShowMessage("New Order", text);
}

// The order's number is one more than the highest so far.
long NextOrderId(OrderFile& orders)
{
    Mor$FILE_SETk(orders.Key("OrdById"));
    Mor$FILE_PREV(orders);
    return Mor$ERRORCODE() == 0 ? std::atol(orders.Get("OrdId").c_str()) + 1 : 1;
}

// Adds the order under the next free number, and answers it, or 0. Another order form may take the same number a
// moment earlier, and then the duplicate key sends this one on to the next.
long AddOrder(OrderFile& orders, OrderEntry& entry, int customerId)
{
    do {
        const long id = NextOrderId(orders);
        orders.Set("OrdId", id);
        orders.Set("OrdCustomer", customerId);
        orders.Set("OrdDate", entry.orderDate);
        orders.Set("OrdShipVia", entry.shipVia);
        orders.Set("OrdTotal", std::to_string(std::lround(entry.total * 100) / 100.0));
        Mor$FILE_ADDf(orders);
        if (Mor$ERRORCODE() == 0)
            return id;
    } while (CurrentError() == Error::DuplicateKey);
    return 0;
}

// Answers the order's number once it is stored, or 0.
long Save(OrderEntry& entry, int customerId)
{
    OrderFile orders;
    ItemFile items;
    Mor$FILE_OPEN(orders, DeclaredFile::kShared);
    Mor$FILE_OPEN(items, DeclaredFile::kShared);

    Mor$LOGOUT(1, orders.block(), items.block(), nullptr);
    long id = 0;
    if (Mor$ERRORCODE() == 0) {
        id = AddOrder(orders, entry, customerId);
        bool stored = id != 0;
        for (int line = 0, number = 0; stored && line < kLines; ++line) {
            if (entry.quantity[line] == 0)
                continue;
            const std::string product(entry.product[line].data(), entry.product[line].size());
            items.Set("ItmOrder", id);
            items.Set("ItmLine", ++number);
            items.Set("ItmProduct", product);
            items.Set("ItmQuantity", entry.quantity[line]);
            items.Set("ItmPrice", std::to_string(entry.price[line]));
            Mor$FILE_ADDf(items);
            stored = Mor$ERRORCODE() == 0;
        }
        if (stored) {
            Mor$COMMIT();
        } else {
            Mor$ROLLBACK();
            id = 0;
        }
    }
    Mor$FILE_CLOSE(orders);
    Mor$FILE_CLOSE(items);
    return id;
}

// Answers Delivery::Break once the order has been stored.
int OnSave(OrderEntry& entry)
{
    const int customerId = entry.CustomerId();
    if (customerId == 0) {
        Message("Choose the customer first.");
        Mor$SELECT(CustomerDrop, 0, 0);
        return Delivery::NotTaken;
    }
    if (entry.total <= 0) {
        Message("Enter at least one item with a quantity and a price.");
        Mor$SELECT(ItemsTab, 0, 0);
        return Delivery::NotTaken;
    }
    entry.storedId = Save(entry, customerId);
    if (entry.storedId == 0) {
        Message("The order could not be stored; nothing of it was kept.");
        return Delivery::NotTaken;
    }
    if (const int browse = browseThread.load())
        Mor$NOTIFY(kOrdersChanged, browse, 0);
    return Delivery::Break;
}

// What the caller typed goes into the USE variables, and a POSTed event presses the Save button.
void EnterLines(OrderEntry& entry, std::span<const OrderLine> typed)
{
    for (std::size_t line = 0; line < typed.size() && line < kLines; ++line) {
        const std::string_view product = typed[line].product;
        entry.product[line].fill(' ');
        std::memcpy(entry.product[line].data(), product.data(), std::min(product.size(), entry.product[line].size()));
        entry.quantity[line] = typed[line].quantity;
        entry.price[line] = typed[line].price;
    }
    entry.Recalculate();
    Mor$DISPLAY(0, 0);
    Mor$POST(Event::Accepted - Event::Base, SaveButton, 0);
}

long RunOrderForm(int chosenId, std::span<const OrderLine> typed)
{
    OrderEntry entry;
    FillCustomers(entry, chosenId);
    entry.orderDate = Mor$TODAY();

    const Description description{FormDescription(entry)};
    reportscreen* window = description.Declare(Mor$pmopen);
    Mor$OPENwindow(window);
    if (entry.chosenRow)
        Set(CustomerDrop, Prop::Selected, entry.chosenRow);
    if (!typed.empty()) {
        soakWindowOpened(window);
        EnterLines(entry, typed);
    }
    Accept([&]() -> int {
        if (Mor$EVENT() + Event::Base != Event::Accepted)
            return Delivery::NotTaken;
        if (Mor$ACCEPTED() == SaveButton)
            return OnSave(entry);
        entry.Recalculate();
        Mor$DISPLAY(0, 0);
        return Delivery::NotTaken;
    });
    Mor$freewindow(window);
    return entry.storedId;
}

void OrderForm()
{
    RunOrderForm(std::atoi(Pop().c_str()), {});
}

} // namespace

long EnterOrder(int customerId, std::span<const OrderLine> lines)
{
    return RunOrderForm(customerId, lines);
}

void StartOrderForm(int customerId)
{
    Push(std::to_string(customerId));
    Mor$RESUME(Mor$START1(OrderForm, 0));
}
