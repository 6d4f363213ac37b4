// What the parts of the program know of each other: the procedures that start windows on threads of their own, and
// the thread numbers that let one window tell another that the data has changed.
#pragma once

#include <atomic>

// The frame: it opens the APPLICATION and runs its ACCEPT loop until the user ends the program.
void RunFrame();

// Each of these is started on a new thread by the frame or the browse, as the language does with START.
void StartCustomerBrowse();
void StartOrderForm(int customerId);
void StartInvoicePreview();

// MESSAGE with an OK button; a '|' starts a new line.
void ShowMessage(const char* caption, const char* text);

// The language's thread number of the open browse, or 0; an order form that has saved tells it to read again.
inline std::atomic<int> browseThread = 0;
constexpr unsigned kOrdersChanged = 1;
