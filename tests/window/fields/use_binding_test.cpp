#include "support/description/object_properties.h"
#include "support/description/probe_control.h"
#include "support/protected_call.h"
#include "support/records.h"

#include <morvane/any.h>
#include <morvane/dynstr.h>
#include <morvane/queue.h>
#include <morvane/use_binding.h>

#include <gtest/gtest.h>

using namespace decl;

namespace {

std::unique_ptr<UseDesc> Bound(const Variable& variable)
{
    const UfoPtr view{Mor$Mem2Ufo(variable.address, variable.type, variable.places, variable.size, false)};
    return UseDesc::CreateForValue(view.get(), false);
}

TEST(UseBinding, TakesAddressesSizesAndPlacesInRecordOrder)
{
    int number = 42;
    std::array<char, 5> text{'h', 'e', 'l', 'l', 'o'};
    std::uint8_t packed[] = {0x12, 0x34, 0x5C};
    char memo[] = "note";
    char* memoPointer = memo;
    std::array<char, 5> pictured{'1', ',', '2', '3', '4'};

    Variable sizedLater{TypeCode::String, text.data(), 0};
    sizedLater.runTimeValues = {4};
    Variable placedLater{TypeCode::Pdecimal, packed, 0, UseDescriptor::PlacesAtRunTime};
    placedLater.runTimeValues = {3, 2};
    Variable withPicture{pictured};
    withPicture.picture = "@n5";
    const Opened window{Window(Probe(Feq(1), Use(sizedLater), Probe(Feq(2), Use(placedLater))),
                               Probe(Feq(3), Use({TypeCode::Memo, &memoPointer, 4})), Probe(Feq(4), Use(number)),
                               Probe(Feq(5), Use(withPicture)))};
    int feq = 0;
    for (const char* shown : {"hell", "123.45", "note", "42"})
        EXPECT_EQ(Read(ProbeOf(window, ++feq), Prop::Text), shown);
    EXPECT_EQ(ProbeOf(window, 5).use->binding().Long(), 1234);
}

TEST(UseBinding, ShowsEachChangeByTheProgramOnce)
{
    char name[8] = "Ada";
    const Opened window{Window(Probe(Feq(1), Use(name)))};
    ProbeControl& probe = ProbeOf(window, 1);
    probe.checkusechanged();
    name[5] = 'x'; // beyond the end of the text
    probe.checkusechanged();
    EXPECT_EQ(probe.timesShown, 1);

    name[0] = 'a';
    probe.checkusechanged();
    probe.checkusechanged();
    EXPECT_EQ(probe.timesShown, 2);
    EXPECT_EQ(Read(probe, Prop::Text), "ada");

    probe.erase();
    probe.checkusechanged();
    EXPECT_STREQ(name, "");
    EXPECT_EQ(probe.timesShown, 3);
}

TEST(UseBinding, CountsOnlyWritesThatChangeTheVariable)
{
    char text[8] = "AB";
    const auto use = Bound(text);
    use->binding().AssignString("AB");
    EXPECT_FALSE(use->CheckChanged());
    use->binding().AssignString("AB ");
    EXPECT_TRUE(use->CheckChanged(true));
    EXPECT_TRUE(use->CheckChanged());
    EXPECT_FALSE(use->CheckChanged());

    use->binding().SetLong(7);
    use->StoreCopy();
    EXPECT_STREQ(text, "AB ");
    EXPECT_FALSE(use->CheckChanged());
}

TEST(UseBinding, SwitchesAnyValueOnAndOff)
{
    const struct {
        const char* before;
        bool on;
        const char* after;
        bool changed;
    } cases[] = {{"5", false, "", true},
                 {"Y", false, "", true},
                 {"", false, "", false},
                 {"5", true, "1", true},
                 {"1", true, "1", false}};
    for (const auto& row : cases) {
        char text[4];
        std::strcpy(text, row.before);
        const auto use = Bound(text);
        use->binding().SetBool(row.on);
        EXPECT_STREQ(text, row.after) << row.before;
        EXPECT_EQ(use->binding().IsChanged(), row.changed) << row.before;
    }
}

TEST(UseBinding, CanBeReplacedAndRemovedThroughProperties)
{
    int first = 1;
    int second = 2;
    const Opened window{Window(Probe(Feq(1), Use(first)))};
    ProbeControl& probe = ProbeOf(window, 1);
    probe.SetVarProperty(Prop::Use, Bound(second)->Value());
    EXPECT_EQ(Read(probe, Prop::Text), "2");

    Write(probe, Prop::UseAddress, Read(probe, Prop::UseAddress).c_str());
    Write(probe, Prop::UseAddress, -1);
    second = 3;
    EXPECT_EQ(Read(probe, Prop::Use), "3");

    Write(probe, Prop::UseAddress, 0);
    Write(probe, Prop::UseAddress, -1);
    EXPECT_EQ(Read(probe, Prop::Use), Unhandled);
}

TEST(UseBinding, ComparesAndFormatsValues)
{
    char name[] = "Smith";
    const auto use = Bound(name);
    EXPECT_EQ(use->CompareText("Smith  "), 0);
    EXPECT_LT(use->CompareText("Jones"), 0);
    EXPECT_EQ(UseDesc::ComparePrefix(use->Value(), "sMI", true), 0);
    EXPECT_NE(UseDesc::ComparePrefix(use->Value(), "sMI", false), 0);
    EXPECT_GT(UseDesc::ComparePrefix(use->Value(), "Smithson", false), 0);
    EXPECT_LT(UseDesc::Compare(use->Value(), "smi", true), 0);

    DynStr shown;
    UseDesc::GetFormatted(use->Value(), shown, "@s20");
    EXPECT_EQ(shown.view(), "Smith");
}

TEST(UseBinding, RefusesAnArrayAndAMissingAddress)
{
    int numbers[2] = {};
    const Opened window{Window()};
    const UseDescriptor array{TypeCode::Array, sizeof numbers, {}};
    const RuntimeErrorReport report = ReportedRuntimeError([&] { UseDesc::Bind(window.get(), numbers, array); });
    EXPECT_EQ(report.number, 501);
    EXPECT_NE(report.text.find("CTLUSE"), std::string::npos);
    EXPECT_EQ(ReportedRuntimeError([&] { UseDesc::Create(window.get(), &array); }).number, 501);
}

TEST(QueueBinding, ReadsAndWritesEntriesWithoutTouchingTheBuffer)
{
    DeclaredRecord record{Declare::Long("Id"), Declare::String("Name", 8)};
    QueueBlock queue{record.data(), record.descriptor(), nullptr, record.size()};
    const auto names = UseDesc::CreateForQueue(&queue, 2);
    QueueUseBinding& binding = *names->QueueBinding();
    EXPECT_FALSE(names->CheckChanged());
    record.Set("Name", "buffer");
    names->AddQueueEntry("Ada");
    names->AddQueueEntry("Bob");
    EXPECT_TRUE(names->CheckChanged());
    EXPECT_FALSE(names->CheckChanged());

    char text[9];
    binding.PutFieldAt(2, UfoPtr{Mor$Long2Ufo(42)}.get());
    for (const auto& [position, expected] :
         {std::pair{1, "Ada"}, {QueueUseBinding::CurrentEntry, "42"}, {0, "buffer"}}) {
        EXPECT_TRUE(binding.HasRecord(position));
        names->GetQueueFieldText(text, sizeof text);
        EXPECT_STREQ(text, expected);
    }
    EXPECT_FALSE(binding.HasRecord(3));

    Mor$FREEqueue(&queue);
    EXPECT_TRUE(names->CheckChanged());
    EXPECT_FALSE(binding.HasRecord(1));
    names->Push();
    EXPECT_EQ(Pop(), "buffer  ");
    Mor$FREEqueue(&queue);
}

TEST(QueueBinding, TakesTheWholeEntryUnlessItHasOneField)
{
    DeclaredRecord one{Declare::Long("Id")};
    DeclaredRecord two{Declare::Long("Id"), Declare::Long("Count")};
    QueueBlock narrow{one.data(), one.descriptor(), nullptr, one.size()};
    QueueBlock wide{two.data(), two.descriptor(), nullptr, two.size()};
    EXPECT_EQ(UseDesc::CreateForQueue(&narrow)->Value()->Type(), TypeCode::Long);
    EXPECT_EQ(UseDesc::CreateForQueue(&wide)->Value()->Size(), 8u);
    EXPECT_EQ(UseDesc::CreateForQueue(nullptr)->QueueFieldCount(), 0);
    Mor$FREEqueue(&narrow);
    Mor$FREEqueue(&wide);
}

} // namespace
