/*
 * Reads and writes properties of windows, fields and the system object by every route offered: by
 * number, by name, from variables and queue fields, and through the services for companion
 * libraries. Values pass as strings over a stack, and many tests mark its level first to see that
 * targets which do not exist still use up what was pushed. The system settings outlast a test, so
 * the tests that change them put back the old value in most cases. A hook may answer for the
 * system object before its own settings are asked.
 */
#include "support/description/probe_control.h"
#include "support/queues.h"
#include "support/window/properties.h"
#include "support/window/window_script.h"

#include <morvane/any.h>
#include <morvane/dynstr.h>
#include <morvane/file_driver.h>
#include <morvane/modules.h>
#include <morvane/system.h>
#include <morvane/windows_version.h>

#include <gtest/gtest.h>

using namespace decl;

TEST(PropertyAccess, TakesNumbersNamesAndIndexes)
{
    const Opened window{Window("Orders", Pixels, At(10, 10, 200, 100), Probe("one", Feq(1), At(4, 5, 60, 20)))};
    const StackMark mark;
    // Four spellings of one property: its number, its name with blanks after it, the name with a
    // prefix in any case, and a number with letters after it, which are ignored.
    for (const char* designator : {"31744", "Text  ", "prop:TEXT", "31744AB"})
        EXPECT_EQ(Get(0, designator), "Orders") << designator;
    // The items of At count from 1 as x, y, width and height: item 3 is the width 60, and writing
    // item 2 moves Ypos.
    EXPECT_EQ(Get(1, Prop::At, 3), "60");
    Set(1, Prop::At, 9, 2);
    EXPECT_EQ(Get(1, Prop::Ypos), "9");
    EXPECT_EQ(Get(0, Prop::Font, 5), Get(0, Prop::FontCharSet));

    // An unknown name becomes a property of the window's own, found again in any case. Each index
    // is a value apart, so reading without one gives nothing.
    Set(0, "Customer", "Ann", 2);
    EXPECT_EQ(Get(0, "customer", 2) + "/" + Get(0, "customer"), "Ann/");
    Set(1, "Text", "named");
    EXPECT_EQ(Get(1, Prop::Text), "one") << "an OLE control keeps every name to itself";

    // Field 7 does not exist: the write is dropped and the read gives an empty string, as does a
    // property number that field 1 does not know.
    Set(7, Prop::Text, "nobody");
    EXPECT_EQ(Get(7, Prop::Text) + Get(1, 0x7BFF), "");
    EXPECT_TRUE(mark.Reached());
}

TEST(PropertyAccess, AssignsVariablesAndQueueFields)
{
    const Opened window{Window("Orders", Probe(Feq(1)))};
    long amount = 42;
    const UfoPtr variable{Mor$Mem2Ufo(&amount, TypeCode::Long, 0, sizeof amount, 0)};
    // The control is addressed by number because, being an OLE control, it would keep the name
    // Text to itself.
    for (const auto& [feq, prop] : {std::pair{0, "Text"}, {1, "31248"}}) {
        Push(prop);
        Mor$SetPropV(feq, variable.get(), 0, nullptr);
        EXPECT_EQ(Get(feq, Prop::Text), "42");
    }

    DeclaredQueue titles{Declare::Long("Id"), Declare::String("Title", 12)};
    titles.Set("Title", "Invoices");
    Push("Text");
    // Takes the value from the queue's second field, Title. The field is 12 characters wide, but
    // the blanks that fill it up do not reach the window's title.
    Mor$SetPropF(0, titles, 2, 0, window.get());
    char title[20];
    Wsl$GetFieldProperty(0, Prop::Text, title, sizeof title);
    EXPECT_STREQ(title, "Invoices");
}

// The services for companion libraries name a field of the current window by its number, or a control by its handle.
TEST(PropertyAccess, ReachesFieldsAndControlsForCompanionLibraries)
{
    const Opened window{Window("Orders", Pixels, At(10, 10, 200, 100), Probe(Feq(1), At(4, 5, 60, 20)))};
    const HWND control = HwndOf(window, 1);
    const StackMark mark;
    Wsl$SetFieldProperty(1, Prop::Xpos, "17");
    Wsl$SetControlProperty(control, Prop::Ypos, "9");
    // A null control and a field that does not exist are passed over; were either write to land on
    // field 1, its y would read 3 and not 9.
    Wsl$SetControlProperty(nullptr, Prop::Ypos, "3");
    Wsl$SetFieldProperty(7, Prop::Ypos, "3");
    EXPECT_EQ(Get(1, Prop::At, 1) + "," + Get(1, Prop::At, 2), "17,9");

    // The value is added to what the string holds, giving "x=17", and the null control adds
    // nothing.
    DynStr text{"x="};
    Wsl$GetControlProperty(control, Prop::Xpos, text);
    Wsl$GetControlProperty(nullptr, Prop::Xpos, text);
    EXPECT_STREQ(text.c_str(), "x=17");

    long amount = 42;
    const UfoPtr variable{Mor$Mem2Ufo(&amount, TypeCode::Long, 0, sizeof amount, 0)};
    Wsl$SetFieldUse(1, variable.get());
    EXPECT_EQ(Get(1, Prop::Text), "42");
    EXPECT_TRUE(mark.Reached());
}

TEST(PropertyAccess, AClosedWindowHasNoProperties)
{
    const Opened window{Window("Orders")};
    // The status is 0 for an open window, 1 for one that has been closed, and 2 when null is given
    // and no window is current.
    EXPECT_EQ(Mor$STATUSwindow(nullptr), 0);
    Mor$CLOSEwindow(window.get());
    EXPECT_EQ(Mor$STATUSwindow(window.get()), 1);
    EXPECT_EQ(Mor$STATUSwindow(nullptr), 2);

    const StackMark mark;
    Set(window.get(), Prop::Text, "gone");
    EXPECT_EQ(Get(window.get(), Prop::Text), "");
    // The call on a closed window does nothing but must still take its text off the stack, which
    // the mark checks.
    Push("Method()");
    Mor$DoProp(1, window.get());
    EXPECT_TRUE(mark.Reached());
}

TEST(System, StoresItsSettings)
{
    struct Row {
        int prop, index;
        const char *initial, *written, *read;
    };
    // What is read need not be what was written: a data path gains its closing backslash, a switch
    // turns 7 into 1, and 257 comes back as 1. Custom colours end at item 16, so 17 reads empty,
    // and some properties, such as LibVersion, keep their value whatever is written.
    for (const Row& row : {Row{Prop::TipDelay, 0, "50", "30", "30"},
                           {Prop::DataPath, 0, ".\\", "C:\\DATA", "C:\\DATA\\"},
                           {Prop::Threading, 0, "1", "0", "0"},
                           {Prop::NoTips, 0, "0", "7", "1"},
                           {Prop::CharSet, 0, "0", "1", "0"},
                           {Prop::CustomColor, 16, "16777215", "255", "255"},
                           {Prop::CustomColor, 17, "", "255", ""},
                           {Prop::ColorHighByte, 0, "2", "257", "1"},
                           {Prop::LibVersion, 2, "10000", "1", "10000"},
                           {Prop::LFNSupport, 0, "1", "0", "1"},
                           {Prop::Layout, 0, "0", "5", "1"},
                           {Prop::LibHook, 25, "0", "4096", "4096"}}) {
        EXPECT_EQ(Get(SystemTarget, row.prop, row.index), row.initial) << row.prop;
        Set(SystemTarget, row.prop, row.written, row.index);
        EXPECT_EQ(Get(SystemTarget, row.prop, row.index), row.read) << row.prop;
        // Puts the setting back, as it belongs to the process and later tests expect the initial
        // value.
        Set(SystemTarget, row.prop, row.initial, row.index);
    }
}

TEST(System, CountsTheItemsOfItsVersionPropertiesFromOne)
{
    // Item 11 is the last, so 12 is empty, and leaving out the index means item 1.
    EXPECT_EQ(Get(SystemTarget, Prop::WindowsVersion, 11), std::to_string(Wsl$GetWindowsVersion()));
    EXPECT_EQ(Get(SystemTarget, Prop::WindowsVersion, 12), "");
    EXPECT_EQ(Get(SystemTarget, Prop::WindowsVersion, 1), Get(SystemTarget, Prop::WindowsVersion));
    EXPECT_EQ(Get(SystemTarget, Prop::LibVersion, 1), std::to_string(morvaneBuild));
    EXPECT_EQ(Get(SystemTarget, Prop::LibVersion, 3), std::to_string(morvaneRelease));
}

TEST(System, ServesTheSettingsOfTheDriversProfile)
{
    struct Row {
        int prop;
        const char *written, *read;
    };
    for (const Row& row : {Row{ProfileProperty::IniFile, "C:\\ORDERS\\DRIVERS.INI", "C:\\ORDERS\\DRIVERS.INI"},
                           {ProfileProperty::RegistryPath, "Software\\Orders", "Software\\Orders"},
                           {ProfileProperty::Enabled, "7", "1"}}) {
        // The initial value is read rather than written down here, since it depends on the profile
        // in use.
        const std::string initial = Get(SystemTarget, row.prop);
        Set(SystemTarget, row.prop, row.written);
        EXPECT_EQ(Get(SystemTarget, row.prop), row.read) << row.prop;
        Set(SystemTarget, row.prop, initial);
        EXPECT_EQ(Get(SystemTarget, row.prop), initial) << row.prop;
    }
}

TEST(System, KeepsItsFontsApartAndInTheDefaultCharacterSet)
{
    // Adding TipsFont to a font property's number addresses the tips' font. Item 2 of a font is
    // its size, so the 17 shows up there and not in the system's main font.
    Set(SystemTarget, Prop::FontName + int{Prop::TipsFont}, 17, 2);
    EXPECT_EQ(Get(SystemTarget, Prop::FontSize + int{Prop::TipsFont}), "17");
    EXPECT_NE(Get(SystemTarget, Prop::FontSize), "17");
    Wsl$SetDefaultCharSet(RUSSIAN_CHARSET);
    EXPECT_EQ(Get(SystemTarget, Prop::FontCharSet), "204");
    Wsl$SetDefaultCharSet(ANSI_CHARSET);
}

TEST(System, AsksItsHookFirst)
{
    // Setting handled claims the access, and the stored setting is then left alone. For a read,
    // the hook swaps the string on top of the stack for its answer, so the level stays the same.
    void (*hook)(int, int, int*) = [](int prop, int writing, int* handled) {
        *handled = prop == Prop::TipDelay;
        if (*handled && !writing) {
            Pop();
            Push("hooked");
        }
    };
    const StackMark mark;
    Set(SystemTarget, Prop::SystemPropHook, reinterpret_cast<long>(hook));
    // The hook claims this write without storing it, which is why the delay reads 50 again once
    // the hook is gone. TipDisplay is not claimed and gives its own 500.
    Set(SystemTarget, Prop::TipDelay, 7);
    EXPECT_EQ(Get(SystemTarget, Prop::TipDelay) + Get(SystemTarget, Prop::TipDisplay), "hooked500");
    Set(SystemTarget, Prop::SystemPropHook, 0L);
    EXPECT_EQ(Get(SystemTarget, Prop::TipDelay), "50");
    EXPECT_TRUE(mark.Reached());
}
