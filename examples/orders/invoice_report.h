// The invoices: a REPORT with one page for each customer who has orders, and the total of all of them at the end.
#pragma once

#include "support/description/description.h"
#include "support/queues.h"

#include <string>
#include <vector>

class InvoiceReport {
public:
    InvoiceReport();
    InvoiceReport(const InvoiceReport&) = delete;
    // CLOSE deletes the preview pages.
    ~InvoiceReport();

    // Prints every invoice into the preview pages.
    void Print();
    // The names of the pages' files, which the picture of an IMAGE control can show.
    std::vector<std::string> Pages();

    // The variables that the bands print.
    struct Bands;

private:
    DeclaredQueue pages{Declare::String("Name", 260)};
    std::unique_ptr<Bands> bands;
    Description description;
    reportscreen* report;
};
