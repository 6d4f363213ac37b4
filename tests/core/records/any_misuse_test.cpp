// Run-time errors, which reach a program through its fatal-error hook.
#include "ufo_tools.h"

#include "foundation/system/system_settings.h"

#include <morvane/exceptions.h>
#include <morvane/pictures.h>
#include <morvane/ufo_pictures.h>
#include <morvane/ufo_values.h>

using namespace Declare;

namespace {

using AnyMisuse = BalancedStack;

// The hook leaves the message of the latest error here, and the tests read it once ErrorOf has
// returned.
std::string report;

// The process would end if the hook returned.
void LeaveWithError(int number)
{
    // The message lies on the stack when the hook runs. It has to be popped first, since RaiseLong
    // does not come back here.
    report = Pop();
    RaiseLong(number);
}

// The run-time error that the work raises, or 0.
int ErrorOf(const std::function<void()>& work)
{
    struct Guard final : CPPEH {
        explicit Guard(const std::function<void()>& work) : CPPEH{catchLong}, work{work} {}
        void MOR_CDECL Body() override { work(); }
        // Stores the code and claims it as handled unless it is 0, so number stays 0 when the work
        // raises nothing.
        bool MOR_CDECL CatchLong(int code) override { return (number = code) != 0; }
        const std::function<void()>& work;
        int number = 0;
    } guard{work};
    systemSettings.SetHook(Hook::FatalError, reinterpret_cast<void*>(LeaveWithError));
    _ProtectedRun(&guard);
    // A raise ends inside _ProtectedRun, so this line is reached after failing work too and the
    // hook does not outlast the call.
    systemSettings.SetHook(Hook::FatalError, nullptr);
    return guard.number;
}

TEST_F(AnyMisuse, RaisesItsTypingError)
{
    DeclaredRecord record{Long("Array").Dim(3), String("Text", 5), FieldDeclaration{TypeCode::BString, "Wide"}};
    const VarUfoPtr group = record.View();
    const VarUfoPtr array = record.View("Array");
    const VarUfoPtr text = record.View("Text");
    const VarUfoPtr wide = record.View("Wide");
    ComputedUfo computed{nullptr};
    MemoryStream aShort{"02 01 00"};

    // Each row gives the expected code and the call. The record has three fields, so field numbers
    // 0 and 4 lie just outside the range, and Array has three elements, so 4 is one too many. The
    // computed value has no expression node, and aShort holds three bytes where Text needs five.
    const std::pair<int, std::function<void()>> cases[] = {
        {6, [&] { Mor$DesignateUfo(group.get(), 0); }},
        {6, [&] { Mor$DesignateUfo(group.get(), 4); }},
        {6, [&] { Mor$DesignateUfo(text.get(), 1); }},
        {7, [&] { Mor$BindG(array.get()); }},
        {8, [&] { Mor$SelectUfo(array.get(), 4); }},
        {8, [&] { Mor$SelectUfo(group.get(), 1); }},
        {8, [&] { Mor$SelectUfo(wide.get(), 1); }},
        {8, [&] { Mor$SelectUfo2(text.get(), 0, 1); }},
        {8, [&] { Mor$SelectUfo2(text.get(), 3, 2); }},
        {8, [&] { Mor$SelectUfo2(text.get(), 4, 6); }},
        {9,
         [&] {
             PictureUfoL{record.data(), PicDesc{"@S5"}, false};
         }},
        {10, [&] { Mor$Ufo2Long(array.get()); }},
        {10, [&] { Mor$Stack2UfoC(&computed); }},
        {11, [&] { text->FromMem(aShort); }},
        {12, [&] { Mor$AssignLong2Ufo(&computed, 1); }},
        {12, [&] { Mor$ClearUfo(&computed, 0); }},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(ErrorOf(row.second), row.first) << "row " << &row - cases;
        EXPECT_TRUE(report.ends_with("Parameter typing error")) << report;
    }
    // The refused calls must not have written to the record on their way to the error.
    EXPECT_TRUE(group->Cleared());
}

TEST_F(AnyMisuse, ATypeWithoutAViewIsRefused)
{
    // 262 is 256 + 6, and 6 is the code of a Long, so a code cut down to one byte would pass as a
    // known type.
    for (const unsigned type : {0, 12, 16, 21, 32, 44, 262}) {
        EXPECT_EQ(ErrorOf([type] { Mor$Mem2Ufo(nullptr, type, 0, 4, true); }), 501) << type;
        EXPECT_TRUE(report.ends_with("Make UFO Error")) << report;
    }
}

} // namespace
