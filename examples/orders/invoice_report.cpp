// The invoice REPORT. A VIEW delivers the orders customer by customer; each detail band prints one order, and two
// BREAKs total them: the inner one for each customer, whose footer ends the page and starts the page numbers again
// (PAGEAFTER(1)), and an outer one, on a variable that never changes, for the whole run. Its PREVIEW QUEUE collects the
// pages as files instead of sending them to a printer.
#include "invoice_report.h"
#include "records.h"

#include "data/views/declared_view.h"

#include <morvane/any.h>
#include <morvane/bind.h>
#include <morvane/errors.h>
#include <morvane/files.h>
#include <morvane/open_close.h>

#include <cstring>

namespace {

using namespace decl;

enum : int { AllOrders = 10, CustomerBreak, OrderDetail };
enum TotalKinds : int { Sum = 1, PageNumber = 6 };

} // namespace

// Print fills these variables before each detail, and the controls and BREAKs built in
// ReportDescription read them through USE. They must therefore stay at one address for as long as
// the report exists.
struct InvoiceReport::Bands {
    char everything[2] = "*";
    std::array<char, 24> customer{};
    std::array<char, 16> city{};
    int orderId = 0;
    int orderDate = 0;
    std::array<char, 10> shipVia{};
    double amount = 0;
    int page = 0;
};

namespace {

// Pads with spaces and adds no null; text longer than the target is cut. "Leeds" in a 16-character
// field becomes five letters and eleven spaces.
template <std::size_t N>
void Copy(std::array<char, N>& target, const std::string& text)
{
    target.fill(' ');
    std::memcpy(target.data(), text.data(), std::min(N, text.size()));
}

// The detail and both total lines use the same amount variable; the extra attributes turn a line
// into a total. At x 375 the width of 120 ends at 495, the right edge of the bands.
Node Money(double& amount, int x, auto... attributes)
{
    return String("@n12.2", Use(amount), At(x, 0, 120, 14), Right, attributes...);
}

Node ReportDescription(InvoiceReport::Bands& bands, QueueBlock* pages)
{
    const auto bold = Font("Arial", 10, -1, 700);
    // USE names the first field of the preview QUEUE, the one from which Pages later reads the
    // file names.
    return Report(
        "Invoices", Points, At(50, 50, 495, 740), Paper(9), Font("Arial", 10), Use(QueueField(pages, 1)),
        Header(At(0, 0, 495, 70), String("INVOICE", At(0, 0, 300, 24), Font("Arial", 18, 0x800000, 700)),
               String("Orders Ltd, 12 Quay Street, Bristol", At(0, 26, 300, 14))),
        Break(
            Feq(AllOrders), Use(bands.everything),
            Break(Feq(CustomerBreak), Use(bands.customer),
                  Header(At(0, 0, 495, 60), String("@s24", Use(bands.customer), At(0, 4, 300, 16), bold),
                         String("@s16", Use(bands.city), At(0, 20, 300, 14)), String("Order", At(0, 44, 60, 14), bold),
                         String("Date", At(70, 44, 80, 14), bold), String("Ship via", At(170, 44, 80, 14), bold),
                         String("Amount", At(375, 44, 120, 14), Right, bold)),
                  Detail(Feq(OrderDetail), At(0, 0, 495, 16), String("@n5", Use(bands.orderId), At(0, 0, 50, 14)),
                         String("@d6", Use(bands.orderDate), At(70, 0, 90, 14)),
                         String("@s10", Use(bands.shipVia), At(170, 0, 90, 14)), Money(bands.amount, 375)),
                  Footer(At(0, 0, 495, 30), PageAfter(1), String("Total due", At(250, 8, 120, 14), bold),
                         Money(bands.amount, 375, TotalKind(Sum), Reset(CustomerBreak), bold))),
            Footer(At(0, 0, 495, 40), String("All invoices", At(0, 8, 200, 14), bold),
                   Money(bands.amount, 375, TotalKind(Sum), bold))),
        Footer(At(0, 700, 495, 20), String("Page", At(180, 0, 60, 14), Right),
               String("@n3", Use(bands.page), TotalKind(PageNumber), At(244, 0, 60, 14))));
}

} // namespace

// Members are initialised in the order the class declares them, and each step needs the one
// before: the description refers to the pages and bands, and the report is declared from the
// description. Moving the members in the class would break this.
InvoiceReport::InvoiceReport()
    : bands{std::make_unique<Bands>()}, description{ReportDescription(*bands, pages)}, report{description.Declare(
                                                                                           Mor$propen)}
{
    Mor$OPENwindow(report);
}

// The body runs before the members are destroyed, so the queue and the bands still exist while the
// report closes.
InvoiceReport::~InvoiceReport()
{
    Mor$CLOSEwindow(report);
    Mor$freewindow(report);
}

void InvoiceReport::Print()
{
    CustomerFile customers;
    OrderFile orders;
    Mor$FILE_OPEN(customers, DeclaredFile::kShared);
    Mor$FILE_OPEN(orders, DeclaredFile::kShared);
    Mor$PushBind(0);
    // The view's order names CusName only as text, so the customer's fields are bound before
    // SetOrder is called; Mor$PopBind ends this binding after the view is closed.
    Mor$BindG(customers.View().get());
    // The inner join leaves out customers without orders, so the loop needs no test for an empty
    // order, unlike the customer browse, which keeps such customers and checks for an OrdId of 0.
    DeclaredView view{{.file = &customers,
                       .joins = {{.file = &orders, .key = orders.Key("OrdByCustomer"), .links = {1}, .inner = true}}}};
    view.SetOrder("UPPER(CusName)");
    Mor$FILE_OPEN(view, 0);
    Mor$VIEW_SETvl(view, 0);
    // The comma reads a record first and then tests the outcome. Any error code ends the loop,
    // whether the records have run out or a read has failed.
    while (Mor$FILE_NEXT(view), Mor$ERRORCODE() == 0) {
        Copy(bands->customer, customers.Get("CusName"));
        Copy(bands->city, customers.Get("CusCity"));
        bands->orderId = std::atoi(orders.Get("OrdId").c_str());
        bands->orderDate = std::atoi(orders.Get("OrdDate").c_str());
        Copy(bands->shipVia, orders.Get("OrdShipVia"));
        // The total comes as whole cents, so 12345 is printed from an amount of 123.45.
        bands->amount = CentsOf(orders, "OrdTotal") / 100.0;
        // Everything the bands print has to be in place by now, the customer's name above all,
        // since a change in it is what the inner BREAK watches.
        Mor$PRINTreport(report, OrderDetail);
    }
    // Ends the page in progress after the last order, before Pages reads the queue.
    Mor$ENDPAGE(report, 0);
    Mor$FILE_CLOSE(view);
    Mor$PopBind();
    Mor$FILE_CLOSE(customers);
    Mor$FILE_CLOSE(orders);
}

std::vector<std::string> InvoiceReport::Pages()
{
    std::vector<std::string> names;
    // Queue entries count from 1. Each one is fetched into the queue's own fields before its name
    // is read, and an empty queue gives an empty list.
    for (int page = 1; page <= Mor$RECORDSqueue(pages); ++page) {
        Mor$GETqueueptr(pages, page);
        names.push_back(pages.Get("Name"));
    }
    return names;
}
