// The preview: the invoices are printed into page files on a thread of their own, and an MDI window turns their pages
// in an IMAGE control, whose picture can be any of the page files.
#include "invoice_report.h"
#include "program.h"

#include "support/window/accept_loop.h"
#include "support/window/properties.h"

#include <morvane/event_builtins.h>
#include <morvane/events.h>
#include <morvane/field.h>
#include <morvane/field_statements.h>
#include <morvane/open_close.h>
#include <morvane/threads.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace {

using namespace decl;

enum : int { PageImage = 1, PageNumber, PreviousButton, NextButton, CloseButton };

struct PreviewState {
    std::vector<std::string> pages;
    // Counts from 1, so page n is pages[n - 1]. It stays 1 when there are no pages, which is why
    // Show tests for an empty list before it indexes.
    int shown = 1;
    std::array<char, 24> caption{};

    void Show()
    {
        Set(PageImage, Prop::Text, pages.empty() ? "" : pages[shown - 1]);
        caption.fill(' ');
        const int length =
            std::snprintf(caption.data(), caption.size(), "Page %d of %d", shown, static_cast<int>(pages.size()));
        // snprintf ends its text with a null, which would stay in the middle of a field otherwise
        // filled with spaces. "Page 2 of 14" has length 12, so the null at index 12 becomes a
        // space.
        caption[length] = ' ';
        // Disabling the buttons at both ends is what keeps shown within the list, since the ACCEPT
        // loop changes it without a check. With no pages both are disabled.
        shown > 1 ? Mor$ENABLE(PreviousButton, 0) : Mor$DISABLE(PreviousButton, 0);
        shown < static_cast<int>(pages.size()) ? Mor$ENABLE(NextButton, 0) : Mor$DISABLE(NextButton, 0);
        Mor$DISPLAY(PageNumber, PageNumber);
    }
};

// The caption control is tied to state.caption, so state has to outlive the window; Show rewrites
// the array and then displays the control again.
Node PreviewDescription(PreviewState& state)
{
    return Window("Invoice Preview", At(150, 4, 236, 232), System, Resize, Icon("~invoices.ico"),
                  Image(Feq(PageImage), At(4, 4, 170, 222)),
                  String("@s24", Feq(PageNumber), Use(state.caption), At(180, 6, 54, 10)),
                  Button("< &Previous", Feq(PreviousButton), At(180, 20, 52, 14)),
                  Button("&Next >", Feq(NextButton), At(180, 38, 52, 14), Default),
                  Button("&Close", Feq(CloseButton), At(180, 212, 52, 14), Std(StdAction::Close)));
}

void RunInvoicePreview(bool turnEveryPage)
{
    // The report must live as long as the window, because its destructor deletes the page files
    // that the IMAGE shows.
    InvoiceReport report;
    report.Print();
    PreviewState state{report.Pages()};

    const Description description{PreviewDescription(state)};
    reportscreen* window = description.Declare(Mor$pmopen);
    Mor$OPENwindow(window);
    // Show works on the window's controls, so it can run only once the window is open.
    state.Show();
    if (turnEveryPage) {
        soakWindowOpened(window);
        // One press fewer than there are pages, since the first is already shown: three pages take
        // two presses. The closing event is posted last, behind the turns.
        for (std::size_t page = 1; page < state.pages.size(); ++page)
            Mor$POST(Event::Accepted - Event::Base, NextButton, 0);
        Mor$POST(Event::CloseWindow - Event::Base, 0, 0);
    }
    Accept([&] {
        if (Mor$EVENT() + Event::Base == Event::Accepted) {
            switch (Mor$ACCEPTED()) {
            case PreviousButton: --state.shown; break;
            case NextButton: ++state.shown; break;
            default: return Delivery::NotTaken;
            }
            state.Show();
        }
        return Delivery::NotTaken;
    });
    Mor$freewindow(window);
}

void InvoicePreview()
{
    RunInvoicePreview(false);
}

} // namespace

void PreviewEveryInvoice()
{
    RunInvoicePreview(true);
}

void StartInvoicePreview()
{
    Mor$RESUME(Mor$START(InvoicePreview, 0));
}
