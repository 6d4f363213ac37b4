// What the parts of the program know of each other: the procedures that start windows on threads of their own, and
// the thread numbers that let one window tell another that the data has changed.
#pragma once

#include <atomic>
#include <span>

struct reportscreen;

// The frame: it opens the APPLICATION and runs its ACCEPT loop until the user ends the program.
void RunFrame();
// Set while the frame is open, so that MDI windows can open inside it.
inline std::atomic<bool> frameIsOpen = false;

// Each of these is started on a new thread by the frame or the browse, as the language does with START.
void StartCustomerBrowse();
void StartOrderForm(int customerId);
void StartInvoicePreview();

// The soak plays the user on many threads at once, where real input could reach only one window at a time. These
// open the same MDI windows inside the frame on the calling thread, do with POSTed events what the user's keys and
// clicks would do there, and return once the window has closed.
struct OrderLine {
    const char* product;
    int quantity;
    double price;
};
// Saves an order of these lines for the customer, and answers its number, or 0.
long EnterOrder(int customerId, std::span<const OrderLine> lines);
// Reads the VIEW of the customers into the browse, and closes it.
void BrowseCustomersOnce();
// Prints the invoices, shows each of their preview pages in turn, and closes the preview.
void PreviewEveryInvoice();
// Opens the browse and keeps it open until something else closes it, such as the frame as it closes.
void BrowseCustomersUntilClosed();
// The soak's part in each of those windows, called once the window has opened, as the user would maximize, restore
// and click on other windows.
inline void (*soakWindowOpened)(reportscreen* window) = nullptr;

// MESSAGE with an OK button; a '|' starts a new line.
void ShowMessage(const char* caption, const char* text);

// The language's thread number of the open browse, or 0; an order form that has saved tells it to read again.
inline std::atomic<int> browseThread = 0;
constexpr unsigned kOrdersChanged = 1;
