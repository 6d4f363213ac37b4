// Adding TABs to a SHEET one by one, as a program does with CREATE: ten times as many should cost about ten times as
// much, and at most fifteen, however often the strip is laid out again on the way.
#include "benchmark.h"
#include "support/description/description.h"
#include "support/window/properties.h"

#include <morvane/field_statements.h>
#include <morvane/screen.h>

#include <string>

namespace {

constexpr int Pages = 1;
constexpr int FirstTab = 100;

// The time of adding the tabs alone; checking and removing them again is not counted.
struct Added {
    double seconds;
    bool right; // every run made every tab, with its text
};

std::string TabText(int n)
{
    return "Page " + std::to_string(n + 1);
}

Added AddTabs(int count, int runs = 5)
{
    Added added{std::numeric_limits<double>::max(), true};
    for (int run = 0; run < runs; ++run) {
        int made = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int n = 0; n < count; ++n) {
            const int tab = Mor$CREATE(FirstTab + n, static_cast<int>(ObjectType::Tab), Pages, 0);
            Set(tab, Prop::Text, TabText(n));
            Mor$UNHIDE(tab, tab);
            made += tab == FirstTab + n;
        }
        added.seconds =
            std::min(added.seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        for (int n = 0; n < count; ++n)
            made -= Get(FirstTab + n, Prop::Text) != TabText(n);
        added.right = added.right && made == count;
        Mor$DESTROY(FirstTab, FirstTab + count - 1);
    }
    return added;
}

} // namespace

int main()
{
    using namespace decl;
    const Opened window{Window(Pixels, At(0, 0, 600, 400), Sheet(Feq(Pages), At(10, 10, 580, 380)))};
    static_cast<screen*>(window.get())->Show();
    AddTabs(20, 1);
    const Added many = AddTabs(200), few = AddTabs(20);
    if (::Check(many.right && few.right, "adding 200 TABs / 20"))
        PrintRatio("adding 200 TABs / 20", many.seconds, few.seconds, 15);
}
