/*
 * Checks properties reached by name and by number: built-in names, names a program makes up and
 * stores per object and index, and numbered ones that can renumber or redirect a control. Values
 * travel as text, and a successful read leaves its result on a stack, so it has to be popped
 * before the next check. The last test covers which references count as windows.
 */
#include "support/description/object_properties.h"
#include "support/description/probe_control.h"

#include <morvane/dynstr.h>

#include <gtest/gtest.h>

using namespace decl;

namespace {

void WriteNamed(property& object, const char* name, const char* value, int index = 0)
{
    DynStr nameText{name};
    DynStr valueText{value};
    object.SetNamedProperty(nameText, valueText, index);
}

// A refused read has pushed nothing to pop, so Unhandled stands in for it and stays distinct from
// a stored empty text.
std::string ReadNamed(const property& object, const char* name, int index = 0)
{
    DynStr nameText{name};
    return object.GetNamedProperty(nameText, index) ? Pop() : Unhandled;
}

TEST(PropertyNames, GiveNumbersAndTypes)
{
    // The prefix counts only with its colon, in any case, and a trailing space spoils a name. Font
    // and FontName share 0x7C10 but differ in type, so the type belongs to the name and not to the
    // number.
    const struct {
        const char* name;
        int number;
        int type;
    } cases[] = {
        {"Text", 0x7C00, 1},
        {"prop:TEXT", 0x7C00, 1},
        {"PROPText", -1, 0},
        {"PROP Text", -1, 0},
        {"Text ", -1, 0},
        {"", -1, 0},
        {"ToolTip", 0x7CA0, 1},
        {"Font", 0x7C10, 0},
        {"FontName", 0x7C10, 1},
        {"At", 0x7C02, 0x102},
        {"BreakVar", 0x7A10, 4},
        {"StatusFont", 0x14, 0},
        {"LibHook", 0x7A30, 0x302},
        {"HelpEngine", 0x7D40, 0x102},
        {"GradientFromColor", 0x7C61, 2},
        {"pRoP:ToolTip", 0x7CA0, 1},
        {"CenterImage", 0x7A17, 3},
        {"CreateLinkToFile", 0x7CF1, 0},
        {"PROP:", -1, 0},
        {"PRO", -1, 0},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(IProp::Lookup(row.name), row.number) << row.name;
        EXPECT_EQ(Wsl$GetPropType(row.name), row.type) << row.name;
    }
}

TEST(NamedProperties, BelongToOneObjectAndOneIndex)
{
    property object;
    property other;
    // This must come before the first write: once Customer is known, even an object that never
    // held it answers with empty text instead of refusing.
    EXPECT_EQ(ReadNamed(object, "Customer"), Unhandled);
    WriteNamed(object, "Customer", "Ada");
    WriteNamed(object, "Customer", "Bob", 2);
    WriteNamed(other, "Invoice", "17", 3);

    // The write gave no index and so used 0, which is the same slot as index 1.
    EXPECT_EQ(ReadNamed(object, "PROP:CUSTOMER", 1), "Ada");
    EXPECT_EQ(ReadNamed(object, "customer", 2), "Bob");
    EXPECT_EQ(ReadNamed(object, "Customer", 3), "");
    EXPECT_EQ(ReadNamed(other, "Customer"), "");
    EXPECT_EQ(Wsl$GetPropType("Invoice"), 0);

    // Empty text clears the value but not the name, which keeps its type 0x64 and still has no
    // number.
    WriteNamed(object, "Customer", "");
    EXPECT_EQ(ReadNamed(object, "Customer"), "");
    EXPECT_EQ(IProp::Lookup("Customer"), -1);
    EXPECT_EQ(Wsl$GetPropType("Customer"), 0x64);
}

TEST(NamedProperties, CannotTakeABuiltInName)
{
    property object;
    WriteNamed(object, "Text", "hidden");
    EXPECT_EQ(ReadNamed(object, "Text"), "");
    EXPECT_EQ(IProp::Lookup("Text"), Prop::Text);
}

TEST(StoredProperties, ServeAnyObjectAndLeaveTheStackAloneOtherwise)
{
    // Taken before the first read, so the final check also covers the refused read and the refused
    // writes.
    const StackMark mark;
    property object{ObjectType::Report};
    // The write is accepted, yet the report still reads 0 as its width.
    EXPECT_TRUE(Write(object, Prop::Width, 40));
    EXPECT_EQ(Read(object, Prop::Width), "0");
    EXPECT_EQ(Read(object, Prop::Type), "26");
    // A flag reads as empty text until it is set, and then as 1 whatever was written, here 7.
    for (const int flag : {Prop::Hide, Prop::Imm, Prop::NoTips, Prop::LazyDisplay}) {
        EXPECT_EQ(Read(object, flag), "");
        Write(object, flag, 7);
        EXPECT_EQ(Read(object, flag), "1");
    }
    EXPECT_FALSE(Write(object, Prop::Type, 1));
    EXPECT_FALSE(Write(object, Prop::FontSize, 12));
    EXPECT_EQ(Read(object, 0x7FFF), Unhandled);
    EXPECT_TRUE(mark.Reached());
}

TEST(StoredProperties, RenumberAFieldUnlessTheNumberIsTaken)
{
    const Opened window{Window(Probe(Feq(1)), Probe(Feq(2)))};
    ProbeControl& probe = ProbeOf(window, 1);
    // Number 2 belongs to the other probe, so the write changes nothing.
    Write(probe, Prop::FEQ, 2);
    EXPECT_EQ(probe.feq, 1);
    Write(probe, Prop::FEQ, 9);
    EXPECT_EQ(window->GetFieldData(9), &probe);
    EXPECT_EQ(window->GetFieldData(1), nullptr);
    // The native control's id moves along with the number: 0x4000 plus 9.
    EXPECT_EQ(GetDlgCtrlID(probe.hwnd), 0x4009);
}

TEST(StoredProperties, RedirectANumberForAsLongAsTheTargetLives)
{
    const Opened window{Window(Probe(Feq(1)), Probe(Feq(2)))};
    ProbeControl& first = ProbeOf(window, 1);
    ProbeControl* second = &ProbeOf(window, 2);
    Write(first, Prop::Target, 2);
    EXPECT_EQ(window->GetFieldData(1), second);
    EXPECT_EQ(Read(first, Prop::Target), "2");
    // Naming its own number ends the redirection.
    Write(first, Prop::Target, 1);
    EXPECT_EQ(window->GetFieldData(1), &first);

    Write(first, Prop::Target, 2);
    // Once the target is out of its parent's list and deleted, number 1 finds its own control
    // again without another write.
    second->parentList->RemoveChild(second);
    delete second;
    EXPECT_EQ(window->GetFieldData(1), &first);
}

TEST(PropertyTargets, AreOpenWindowsOrTheSpecialObjects)
{
    // These are small numbers cast to a pointer, not addresses of windows.
    for (const auto& [reference, status] : {std::pair{-1, 0}, {-4, 0}, {-2, 2}, {16, 2}})
        EXPECT_EQ(Prop$WindowStatus(reinterpret_cast<reportscreen*>(reference)), status) << reference;

    const Opened window{Window()};
    EXPECT_EQ(Prop$WindowStatus(nullptr), 0);
    EXPECT_EQ(Prop$ResolveWindow(nullptr), window.get());
    Mor$CLOSEwindow(window.get());
    EXPECT_EQ(Prop$WindowStatus(window.get()), 1);
    EXPECT_EQ(Prop$ResolveWindow(window.get()), nullptr);
}

} // namespace
