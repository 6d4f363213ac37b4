// The tour's steps. Each waits, with a time limit, for what the last one should have brought about, as a user waits
// for a window to open before typing into it; a step that times out ends the tour as a failure.
#include "tour.h"

#include "invoice_report.h"
#include "records.h"
#include "screenshots.h"
#include "reports/report_files.h"
#include "support/window/user_input.h"

#include <morvane/errors.h>
#include <morvane/files.h>
#include <morvane/key_codes.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

struct TourFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every wait counts its rounds here, so that the watchdog can tell a slow program from one that has stopped.
std::atomic<unsigned> progress = 0;

void WaitFor(const char* what, const std::function<bool()>& condition, DWORD limit = 15000)
{
    for (const DWORD start = GetTickCount(); !condition(); Sleep(20), ++progress) {
        if (GetTickCount() - start > limit)
            throw TourFailure{std::string{"waited in vain for "} + what};
    }
}

// Read without a message, so that the tour never waits for a busy thread of the program.
std::string TextOf(HWND window)
{
    wchar_t text[256] = L"";
    const int length = InternalGetWindowText(window, text, 256);
    return {text, text + length};
}

std::string ClassOf(HWND window)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Whether the MDI window that holds the control is the first of its MDI client's children, which none covers. Another
// thread cannot ask the windows where a point falls, since that would need each window to answer for itself.
bool IsOnTop(HWND control)
{
    HWND window = control;
    for (HWND parent; (parent = GetParent(window)) && lstrcmpiA(ClassOf(parent).c_str(), "MDICLIENT") != 0;)
        window = parent;
    const HWND client = GetParent(window);
    return client && GetWindow(client, GW_CHILD) == window && IsWindowVisible(window);
}

BOOL CALLBACK Collect(HWND window, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// The descendants of a window, in the order Windows keeps them.
std::vector<HWND> Descendants(HWND parent)
{
    std::vector<HWND> found;
    EnumChildWindows(parent, Collect, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND Find(HWND parent, const std::function<bool(HWND)>& wanted)
{
    for (const HWND child : Descendants(parent)) {
        if (IsWindowVisible(child) && IsWindowEnabled(child) && wanted(child))
            return child;
    }
    return nullptr;
}

// The library names its window classes after the kind of control, with the module's instance after a '_'.
HWND ByClass(HWND parent, const std::string& kind, int index = 0)
{
    return Find(parent, [&](HWND child) {
        const std::string name = ClassOf(child);
        return (name == kind || name.starts_with(kind + '_')) && index-- == 0;
    });
}

HWND ByText(HWND parent, const std::string& text)
{
    return Find(parent, [&](HWND child) { return TextOf(child) == text; });
}

// Whether the window's thread still takes messages. One that has hung, or has left its loop with the window still
// there, does not.
bool Answers(HWND window)
{
    constexpr UINT answerLimit = 1000;
    DWORD_PTR ignored;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, answerLimit, &ignored) != 0;
}

// Saves the screenshot from a thread of its own, and answers false if it is not saved in time; that thread is then left
// behind. After a fault inside the system, copying the screen can wait for ever on a lock that the faulting thread
// left taken.
bool SaveInTime(HWND window, const std::string& file)
{
    constexpr DWORD saveLimit = 5000;
    enum Outcome : int { Pending, Saved, NotSaved };
    const auto outcome = std::make_shared<std::atomic<int>>(Pending);
    std::thread{[=] { *outcome = SaveScreenshot(window, file) ? Saved : NotSaved; }}.detach();
    const auto done = [&] { return *outcome != Pending; };
    try {
        WaitFor("the screenshot", done, saveLimit);
    } catch (const TourFailure&) {
        return false;
    }
    return *outcome == Saved;
}

// GetFocus knows only the calling thread's focus.
bool HasFocus(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return window && GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus == window;
}

// The program's visible window that has an MDI client.
HWND TheFrame()
{
    std::vector<HWND> windows;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&windows));
    for (const HWND window : windows) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
            FindWindowExA(window, nullptr, "MDICLIENT", nullptr))
            return window;
    }
    return nullptr;
}

HWND MdiChild(HWND frame, const std::string& title)
{
    const HWND client = FindWindowExA(frame, nullptr, "MDICLIENT", nullptr);
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsWindowVisible(child) && TextOf(child).starts_with(title))
            return child;
    }
    return nullptr;
}

// Every thread of the program has dealt with the input so far and painted what it has to paint.
void Settle(HWND frame)
{
    std::vector<HWND> windows = Descendants(frame);
    windows.push_back(frame);
    for (const HWND window : windows) {
        DWORD_PTR ignored;
        SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
        ++progress;
    }
    WaitFor("the windows to be painted", [&] {
        for (const HWND window : Descendants(frame)) {
            if (IsWindowVisible(window) && GetUpdateRect(window, nullptr, FALSE))
                return false;
        }
        return true;
    });
    // Input is taken after sent messages, so the screen is watched until it has stopped changing.
    Pixels last = Capture(frame);
    WaitFor("the screen to stop changing", [&] {
        Sleep(100);
        const Pixels before = std::exchange(last, Capture(frame));
        return before == last;
    });
}

} // namespace

std::string TourFolder(int argc, char** argv)
{
    for (int index = 1; index + 1 < argc; ++index) {
        if (std::string_view{argv[index]} == "--tour")
            return argv[index + 1];
    }
    return {};
}

Tour::Tour(std::string folder) : folder{std::move(folder)}, player{[this] { Play(); }}, watchdog{[this] { Watch(); }} {}

Tour::~Tour()
{
    finished = true;
    if (player.joinable())
        player.join();
    if (watchdog.joinable())
        watchdog.join();
}

// A thread that waits for a window of a thread that waits in turn for it never comes back, and under Wine the
// threads of a frame and its MDI windows can come to that inside the system. Then the process ends with exit code 3,
// which tells that from a fault the tour found. The watchdog itself calls nothing that could wait for a window.
void Tour::Watch()
{
    unsigned seen = progress;
    for (DWORD still = GetTickCount(); !finished; Sleep(100)) {
        if (progress != seen) {
            seen = progress;
            still = GetTickCount();
        } else if (GetTickCount() - still > 12000) {
            std::printf("tour: the program stopped responding\n");
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }
}

void Tour::Fail(std::string what)
{
    std::printf("tour: %s\n", what.c_str());
    failures.push_back(std::move(what));
}

void Tour::Play()
{
    HWND frame = nullptr;
    int shots = 0;
    const auto file = [&](const std::string& name) {
        return folder + "/" + std::to_string(++shots) + "-" + name + ".png";
    };
    const auto shot = [&](const std::string& name) {
        Settle(frame);
        const std::string saved = file(name);
        if (SaveScreenshot(frame, saved))
            screenshots.push_back(saved);
        else
            Fail("could not save " + saved);
    };
    // The program may be what failed, so the screen is copied as it stands if it does not settle or the frame no
    // longer answers, and the copy itself is given a time limit.
    const auto failureShot = [&] {
        try {
            if (Answers(frame))
                Settle(frame);
        } catch (const TourFailure& unsettled) {
            Fail(unsettled.what());
        }
        const std::string saved = file("failure");
        if (SaveInTime(frame, saved))
            screenshots.push_back(saved);
        else
            Fail("could not copy the screen into " + saved + " in time");
    };
    const auto child = [&](const char* title) {
        HWND window = nullptr;
        WaitFor(title, [&] { return (window = MdiChild(frame, title)) != nullptr; });
        return window;
    };
    // A window that has just opened may not be on top yet, and a click would then reach the one that covers it, as a
    // user's would; the user waits until it can be seen.
    const auto clickOn = [&](HWND target, POINT point) {
        WaitFor("a window to come to the top", [&] { return IsOnTop(target); });
        user::Click(point);
    };
    const auto click = [&](HWND parent, const std::string& text) {
        HWND button = nullptr;
        WaitFor(text.c_str(), [&] { return (button = ByText(parent, text)) != nullptr; });
        clickOn(button, user::CentreOf(button));
    };
    const auto typeInto = [&](HWND entry, const std::string& text) {
        clickOn(entry, user::CentreOf(entry));
        WaitFor("the focus", [&] { return HasFocus(entry); });
        user::Press(VK_END);
        for (int count = 0; count < 24; ++count)
            user::Press(VK_BACK);
        user::Type(text);
        user::Press(VK_TAB);
    };
    try {
        WaitFor("the frame", [&] { return (frame = TheFrame()) != nullptr; });
        MoveWindow(frame, 0, 0, 1024, 768, TRUE);
        shot("frame");

        // The browse, from the toolbar; Corner Bakery is the third customer by name.
        const HWND toolbar = ByClass(frame, "MorToolBar");
        WaitFor("the toolbar's buttons", [&] { return ByClass(toolbar, "MorButton", 3) != nullptr; });
        user::Click(user::CentreOf(ByClass(toolbar, "MorButton", 0)));
        const HWND browse = child("Customers");
        const HWND list = ByClass(browse, "MorList");
        WaitFor("the list to have the focus", [&] { return HasFocus(list); });
        user::Press(VK_DOWN);
        user::Press(VK_DOWN);
        shot("customers");

        // A new order for that customer: two items, 12 x 3.40 and 5 x 7.25 make 77.05, sent express on 15 December.
        click(browse, "&New Order");
        const HWND form = child("New Order");
        WaitFor("the items", [&] { return ByClass(form, "MorEdit", 5) != nullptr; });
        const char* items[] = {"Sourdough loaf", "12", "3.40", "Croissant box", "5", "7.25"};
        for (int index = 0; index < 6; ++index)
            typeInto(ByClass(form, "MorEdit", index), items[index]);
        const HWND shipVia = ByClass(form, "MorDrop", 1);
        clickOn(shipVia, user::CentreOf(shipVia));
        user::Press(VK_DOWN);
        shot("ship-via");
        user::Press(VK_RETURN);
        shot("items");
        // Every entry of the page, the empty lines too, before the tab is changed.
        std::vector<HWND> itemsPage;
        for (HWND entry; (entry = ByClass(form, "MorEdit", int(itemsPage.size())));)
            itemsPage.push_back(entry);
        user::Click(user::PointIn(ByClass(form, "MorSheet"), 80, 12)); // the second tab
        // The pages' controls are hidden and shown one at a time, so the date is the entry that no page of the items
        // holds, and the page has changed once every entry of the items has gone.
        HWND date = nullptr;
        WaitFor("the delivery page", [&] {
            date = Find(form, [&](HWND entry) {
                return ClassOf(entry).starts_with("MorEdit_") && std::ranges::find(itemsPage, entry) == itemsPage.end();
            });
            return date && std::ranges::none_of(itemsPage, IsWindowVisible);
        });
        typeInto(date, "15/12/2026");
        shot("delivery");
        click(form, "&Save");
        WaitFor("the form to close", [&] { return !IsWindow(form); });
        shot("saved");

        // The invoices, one customer on each page.
        user::Click(user::CentreOf(ByClass(toolbar, "MorButton", 2)));
        const HWND preview = child("Invoice Preview");
        WaitFor("the first page", [&] { return ByText(preview, "&Next >") != nullptr; });
        shot("invoice-1");
        click(preview, "&Next >");
        click(preview, "&Next >");
        shot("invoice-3");

        user::Click(user::CentreOf(ByClass(toolbar, "MorButton", 3)));
        WaitFor("the frame to close", [&] { return !IsWindow(frame); });
    } catch (const TourFailure& failure) {
        Fail(failure.what());
        if (frame && IsWindow(frame))
            failureShot();
        if (frame && IsWindow(frame))
            PostMessageA(frame, WM_CLOSE, 0, 0);
    }
}

// What the tour entered, worked out by hand: order 105 for Corner Bakery (customer 4) of 15 December 2026 (day 82532),
// 12 x 3.40 = 40.80 and 5 x 7.25 = 36.25, 77.05 in all.
void Tour::CheckStoredOrder()
{
    OrderFile orders;
    Mor$FILE_OPEN(orders, DeclaredFile::kShared);
    Mor$FILE_SETk(orders.Key("OrdById"));
    std::string rows;
    while (Mor$FILE_NEXT(orders), Mor$ERRORCODE() == 0)
        rows += orders.Get("OrdId") + "/" + orders.Get("OrdCustomer") + "/" + orders.Get("OrdDate") + "/" +
                orders.Get("OrdShipVia") + "/" + orders.Get("OrdTotal") + " ";
    Mor$FILE_CLOSE(orders);
    Expect("the orders", rows,
           "101/2/82524/Ground/184.5 102/1/82525/Express/62 103/2/82531/Ground/96.25 104/3/82531/Pick-up/310 "
           "105/4/82532/Express/77.05 ");

    ItemFile items;
    Mor$FILE_OPEN(items, DeclaredFile::kShared);
    Mor$FILE_SETk(items.Key("ItmByOrder"));
    rows.clear();
    while (Mor$FILE_NEXT(items), Mor$ERRORCODE() == 0) {
        if (items.Get("ItmOrder") == "105")
            rows += items.Get("ItmLine") + "/" + items.Get("ItmProduct") + "/" + items.Get("ItmQuantity") + "/" +
                    items.Get("ItmPrice") + " ";
    }
    Mor$FILE_CLOSE(items);
    Expect("the items of order 105", rows, "1/Sourdough loaf/12/3.4 2/Croissant box/5/7.25 ");
}

// The invoices by customer name, each total the sum of the customer's orders, and 729.80 for all of them. Each invoice
// numbers its pages from 1, and so does the last page with the total of all.
void Tour::CheckInvoiceTotals()
{
    InvoiceReport report;
    report.Print();
    std::string pages;
    for (const std::string& page : report.Pages()) {
        std::string texts;
        for (const std::string& text : DrawnTextsOf(ReadPreviewFile(page).metafile)) {
            const std::size_t start = text.find_first_not_of(' ');
            if (start != std::string::npos)
                texts += text.substr(start) + "|";
        }
        // From the customer on: the page header is the same on every page.
        const std::size_t from = texts.find("Bristol|");
        pages += (from == std::string::npos ? texts : texts.substr(from + 8)) + "\n";
    }
    Expect(
        "the invoices", pages,
        "Alder & Sons|Leeds|Order|Date|Ship via|Amount|101|7/12/2026|Ground|184.50|103|14/12/2026|Ground|96.25|"
        "Total due|280.75|Page|1|\n"
        "Brightwater Hotel|Torquay|Order|Date|Ship via|Amount|104|14/12/2026|Pick-up|310.00|Total due|310.00|Page|1|\n"
        "Corner Bakery|York|Order|Date|Ship via|Amount|105|15/12/2026|Express|77.05|Total due|77.05|Page|1|\n"
        "Harbour Lights Cafe|Portsmouth|Order|Date|Ship via|Amount|102|8/12/2026|Express|62.00|Total "
        "due|62.00|Page|1|\n"
        "All invoices|729.80|Page|1|\n");
}

void Tour::Expect(const std::string& what, const std::string& seen, const std::string& expected)
{
    if (seen != expected)
        Fail(what + " are \"" + seen + "\" where \"" + expected + "\" was expected");
}

int Tour::Finish()
{
    if (player.joinable())
        player.join();
    // The checks print the report, which a system that stopped responding would keep waiting too.
    CheckStoredOrder();
    CheckInvoiceTotals();
    finished = true;
    if (watchdog.joinable())
        watchdog.join();
    std::printf("The tour saved %u screenshots in %s:\n", unsigned(screenshots.size()), folder.c_str());
    for (const std::string& file : screenshots)
        std::printf("  %s\n", file.c_str());
    if (failures.empty()) {
        std::puts("The tour went as expected.");
        return 0;
    }
    std::printf("The tour found %u faults.\n", unsigned(failures.size()));
    return 1;
}
