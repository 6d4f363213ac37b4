// The dialog template of the run-time's message box, read back item by item.
#include "support/pictures/picture_files.h"
#include "support/protected_call.h"
#include "support/run_files.h"
#include "window/message_boxes/message_box_dialog.h"

#include <morvane/message_boxes.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

struct Item {
    DWORD style;
    short x, y, cx, cy;
    std::uint16_t id;
    std::uint16_t atom;
    std::string title;
};

struct Template {
    DWORD style;
    short cx, cy;
    std::string caption;
    int pointSize;
    std::string face;
    std::vector<Item> items;
};

std::string ReadText(const std::uint8_t*& at)
{
    std::string text;
    for (auto* character = reinterpret_cast<const wchar_t*>(at); *character; ++character)
        text += static_cast<char>(*character);
    at += 2 * (text.size() + 1);
    return text;
}

std::uint16_t ReadWord(const std::uint8_t*& at)
{
    std::uint16_t word;
    std::memcpy(&word, at, 2);
    at += 2;
    return word;
}

Template Read(const MsgBoxDialog& box)
{
    const auto* start = static_cast<const std::uint8_t*>(GlobalLock(box.dialogTemplate));
    const auto& header = *reinterpret_cast<const DLGTEMPLATE*>(start);
    Template read{header.style, header.cx, header.cy, "", 0, "", {}};
    const std::uint8_t* at = start + sizeof(DLGTEMPLATE);
    EXPECT_EQ(ReadWord(at), 0); // no menu
    EXPECT_EQ(ReadWord(at), 0); // the dialog class
    read.caption = ReadText(at);
    read.pointSize = ReadWord(at);
    read.face = ReadText(at);
    for (int index = 0; index < header.cdit; ++index) {
        at = start + ((at - start + 3) & ~3);
        const auto& item = *reinterpret_cast<const DLGITEMTEMPLATE*>(at);
        at += sizeof(DLGITEMTEMPLATE);
        EXPECT_EQ(ReadWord(at), 0xFFFF);
        const std::uint16_t atom = ReadWord(at);
        std::string title = ReadText(at);
        EXPECT_EQ(ReadWord(at), 0); // no creation data
        read.items.push_back({item.style, item.x, item.y, item.cx, item.cy, item.id, atom, title});
    }
    GlobalUnlock(box.dialogTemplate);
    return read;
}

// Caption, id and "default" for each button.
std::string Buttons(const Template& read)
{
    std::string text;
    for (const Item& item : read.items) {
        if (item.atom != 0x80)
            continue;
        char id[8];
        std::snprintf(id, sizeof id, "%X", item.id);
        text += item.title + " " + id + ((item.style & 0xF) == BS_DEFPUSHBUTTON ? " default" : "") + "; ";
    }
    return text;
}

TEST(MessageBoxTemplates, MarkTheDefaultButton)
{
    const struct {
        unsigned mask, defaultMask;
        const char* buttons;
    } masks[] = {
        {0x44, 0x01, "&No 7; Cancel 2; "},       {0x44, 0x44, "&No 7 default; Cancel 2; "},
        {0x03, 0x02, "OK 1; &Yes 6 default; "},  {0x28, 0x01, "&Abort 3; &Ignore 5; "},
        {0x00, 0x00, "OK 1 default; "},          {0x06, 0x05, "&Yes 6; &No 7; "},
        {0x06, 0x06, "&Yes 6 default; &No 7; "}, {0x44, 0x48, "&No 7; Cancel 2; "},
    };
    for (const auto& [mask, defaultMask, buttons] : masks) {
        MsgBoxDialog box;
        MsgBox$BuildTemplate2(&box, "Text", "Box", nullptr, 0, defaultMask, mask);
        EXPECT_EQ(Buttons(Read(box)), buttons) << std::hex << mask;
        MsgBox$FreeTemplate(&box);
    }

    const struct {
        const char* captions;
        unsigned defaultButton;
        const char* buttons;
    } captions[] = {
        {"&Yes|Maybe|Cancel", 5, "&Yes 6 default; Maybe 100; Cancel 2; "},
        {"&Yes|Maybe|Cancel", 0, "&Yes 6 default; Maybe 100; Cancel 2; "},
        {"&Yes|Maybe|Cancel", 3, "&Yes 6; Maybe 100; Cancel 2 default; "},
    };
    for (const auto& [list, defaultButton, buttons] : captions) {
        MsgBoxDialog box;
        MsgBox$BuildTemplate(&box, "Text", "Box", nullptr, 0, defaultButton, list);
        EXPECT_EQ(Buttons(Read(box)), buttons) << list;
        MsgBox$FreeTemplate(&box);
    }
}

TEST(MessageBoxTemplates, LayTheItemsOut)
{
    MsgBoxDialog box;
    MsgBox$BuildTemplate(&box, "Some text", "Caption", nullptr, 0x1030, 1, "One|Two");
    const Template read = Read(box);
    MsgBox$FreeTemplate(&box);
    EXPECT_EQ(read.style, 0x90C801C0u | DS_SYSMODAL);
    EXPECT_EQ(read.caption, "Caption");
    EXPECT_FALSE(read.face.empty());
    EXPECT_GT(read.pointSize, 0);
    ASSERT_EQ(read.items.size(), 4u);

    const Item& icon = read.items[0];
    const Item& text = read.items[1];
    const Item& one = read.items[2];
    const Item& two = read.items[3];
    EXPECT_EQ(icon.atom, 0x82);
    EXPECT_EQ(icon.id, 0xA90);
    EXPECT_EQ(icon.style, 0x50000003u);
    EXPECT_EQ(icon.x, 8); // the margin is eight units
    EXPECT_EQ(text.atom, 0x82);
    EXPECT_EQ(text.id, 0xFFFF);
    EXPECT_EQ(text.style, 0x50000080u);
    EXPECT_EQ(text.title, "Some text");
    EXPECT_GE(text.x, icon.x + icon.cx + 7);

    // Buttons of at least 50 by 14 units, 5 apart, centred below the content.
    EXPECT_EQ(one.style, 0x50010001u);
    EXPECT_EQ(two.style, 0x50010000u);
    EXPECT_NEAR(one.cx, 50, 1);
    EXPECT_NEAR(one.cy, 14, 1);
    EXPECT_NEAR(two.x - (one.x + one.cx), 5, 1);
    EXPECT_EQ(one.y, two.y);
    EXPECT_GE(one.y, text.y + text.cy);
    EXPECT_NEAR(one.x + (two.x + two.cx), read.cx, 2);
    EXPECT_NEAR(read.cy, one.y + one.cy + 8, 1);
}

TEST(MessageBoxTemplates, ANamedIconIsLoadedFromItsFile)
{
    const PictureFile note{RunOwnFile("note.ico"), IconFile("RG/BY")};
    for (const auto& [name, items] : {std::pair{note.name().c_str(), 3u}, {"missing.ico", 2u}}) {
        MsgBoxDialog box;
        MsgBox$BuildTemplate(&box, "Text", "Box", name, 0, 1, "OK");
        EXPECT_EQ(box.icon != nullptr, items == 3) << name;
        EXPECT_EQ(Read(box).items.size(), items) << name;
        MsgBox$FreeTemplate(&box);
    }
}

TEST(MessageBoxTemplates, SelectableTextIsAReadOnlyEdit)
{
    MsgBoxDialog box;
    MsgBox$BuildTemplate2(&box, "Text", "Box", nullptr, 0x8000, 1, 1);
    const Template read = Read(box);
    MsgBox$FreeTemplate(&box);
    ASSERT_EQ(read.items.size(), 2u); // no icon
    EXPECT_EQ(read.items[0].atom, 0x81);
    EXPECT_EQ(read.items[0].style, 0x50000804u);
}

TEST(MessageBoxTemplates, ATextTooTallForTheTemplateScrolls)
{
    std::string text;
    for (int line = 1; line <= 8000; ++line)
        text += "Line " + std::to_string(line) + "\r\n";
    MsgBoxDialog box;
    MsgBox$BuildTemplate2(&box, text.c_str(), "Box", nullptr, 0, 1, 1);
    const Template read = Read(box);
    MsgBox$FreeTemplate(&box);
    ASSERT_EQ(read.items.size(), 2u);
    const Item& shown = read.items[0];
    const Item& ok = read.items[1];
    EXPECT_EQ(shown.atom, 0x81);
    EXPECT_EQ(shown.style & (WS_VSCROLL | ES_READONLY), static_cast<DWORD>(WS_VSCROLL | ES_READONLY));
    EXPECT_GT(shown.cy, 0);
    EXPECT_GE(ok.y, shown.y + shown.cy);
    EXPECT_GT(read.cy, ok.y + ok.cy);
}

TEST(MessageBoxTemplates, NeedAThreadRecord)
{
    std::optional<int> built, shown;
    int answer = -1;
    std::thread{[&] {
        built = RaisedLong([] {
            MsgBoxDialog box;
            MsgBox$BuildTemplate2(&box, "Text", "Box", nullptr, 0, 1, 1);
        });
        shown = RaisedLong([&] { answer = MsgBox$ShowMask("Text", 1, "Box", 1, 0); });
    }}.join();
    EXPECT_EQ(built, 0x12000000);
    EXPECT_EQ(shown, 0x12000000);
    EXPECT_EQ(answer, -1);
}

} // namespace
