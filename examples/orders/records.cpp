// The FILE declarations and the rows the program starts with. Amounts are DECIMAL(9,2); dates are the language's day
// numbers (day 1 is 1 January 1801), which the pictures @D6 and @D17 show as dates.
#include "records.h"

#include <morvane/field_statements.h>

#include <cmath>
#include <cstdlib>

using namespace Declare;

// CusByName is declared with Dup and NoCase, so customers may share a name; CusById has neither,
// and a CusId stands for one customer.
CustomerFile::CustomerFile()
    : DeclaredFile{"Customers",
                   {Long("CusId"), String("CusName", 24), String("CusCity", 16), String("CusPhone", 10)},
                   {Declare::Key("CusById", {"CusId"}), Declare::Key("CusByName", {"CusName"}).Dup().NoCase()}}
{
}

// OrdId follows OrdCustomer in the second key, which keeps its entries distinct when a customer
// has several orders, as customer 2 has 101 and 103.
OrderFile::OrderFile()
    : DeclaredFile{
          "Orders",
          {Long("OrdId"), Long("OrdCustomer"), Long("OrdDate"), String("OrdShipVia", 10), Decimal("OrdTotal", 5, 2)},
          {Declare::Key("OrdById", {"OrdId"}), Declare::Key("OrdByCustomer", {"OrdCustomer", "OrdId"})}}
{
}

ItemFile::ItemFile()
    : DeclaredFile{
          "Items",
          {Long("ItmOrder"), Long("ItmLine"), String("ItmProduct", 20), Long("ItmQuantity"), Decimal("ItmPrice", 5, 2)},
          {Declare::Key("ItmByOrder", {"ItmOrder", "ItmLine"})}}
{
}

void CreateSampleData()
{
    CustomerFile customers;
    // Values stand in the order in which the constructor lists the fields, numbers as text too.
    customers.Create({{"1", "Harbour Lights Cafe", "Portsmouth", "2392871154"},
                      {"2", "Alder & Sons", "Leeds", "1132450982"},
                      {"3", "Brightwater Hotel", "Torquay", "1803617720"},
                      {"4", "Corner Bakery", "York", "1904630311"},
                      {"5", "Kestrel Books", "Bath", "1225448201"}});
    Mor$FILE_CLOSE(customers);

    // 82524 is 7 December 2026, 82531 a week later.
    OrderFile orders;
    orders.Create({{"101", "2", "82524", "Ground", "184.50"},
                   {"102", "1", "82525", "Express", "62.00"},
                   {"103", "2", "82531", "Ground", "96.25"},
                   {"104", "3", "82531", "Pick-up", "310.00"}});
    Mor$FILE_CLOSE(orders);

    ItemFile items;
    // Quantities times prices add up to OrdTotal: order 101 has 3 x 45.50 + 4 x 12.00 = 184.50.
    items.Create({{"101", "1", "Oak shelf", "3", "45.50"},
                  {"101", "2", "Wall brackets", "4", "12.00"},
                  {"102", "1", "Coffee beans 1kg", "4", "15.50"},
                  {"103", "1", "Desk lamp", "5", "19.25"},
                  {"104", "1", "Table linen", "20", "15.50"}});
    Mor$FILE_CLOSE(items);
}

int ChosenId(int control, DeclaredQueue& entries)
{
    const int choice = Mor$CHOICE(control);
    if (choice <= 0)
        return 0;
    // GET loads the chosen entry into the queue's buffer, which the next line reads; the queue's
    // current entry changes with it.
    Mor$GETqueueptr(entries, choice);
    return std::atoi(entries.Get("Id").c_str());
}

long CentsOf(DeclaredRecord& record, std::string_view label)
{
    // Rounding matters because a double may fall just short: 4.35 * 100 gives 434.99..., which a
    // plain cast would cut to 434 instead of 435.
    return std::lround(std::strtod(record.Get(label).c_str(), nullptr) * 100);
}
