#include "controls/richtext/rich_text_windows.h"
#include "support/queues.h"

#include <morvane/control.h>
#include <morvane/field_statements.h>
#include <morvane/reportscreen.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace decl;
using namespace rich_text_tests;

// The codes are bits, and one call may carry several.
bool Has(const std::vector<std::uint32_t>& codes, std::uint32_t bit)
{
    return std::any_of(codes.begin(), codes.end(), [bit](std::uint32_t code) { return (code & bit) != 0; });
}

TEST(RichTextEvents, TheCallbackHearsOfSelectionTypingLooksAndRebinding)
{
    char text[200] = "some words";
    char other[200] = "other text";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfHost& host = HostOf(1);
    NotingCallback callback;
    host.SetCallback(&callback);
    const HWND edit = host.Editor()->Window();

    host.Editor()->Selection()->Save();
    Play({[&] { SendMessageA(edit, EM_SETSEL, 0, 4); }});
    EXPECT_TRUE(Has(callback.changes, RtfChange::Selection));
    callback.changes.clear();
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("many"));
    EXPECT_TRUE(Has(callback.changes, RtfChange::Text));

    callback.changes.clear();
    Mor$HIDE(1, 1);
    Mor$UNHIDE(1, 1);
    Mor$DISABLE(1, 1);
    Mor$ENABLE(1, 1);
    EXPECT_EQ(std::count(callback.changes.begin(), callback.changes.end(), RtfChange::Hidden), 2);
    EXPECT_EQ(std::count(callback.changes.begin(), callback.changes.end(), RtfChange::Dimmed), 2);

    // Binding another variable saves the edit into the old one and loads the new one.
    callback.changes.clear();
    host.UseCString(sizeof other, other);
    EXPECT_STREQ(text, "many words");
    EXPECT_EQ(DocumentText(host), "other text");
    EXPECT_TRUE(Has(callback.changes, RtfChange::UseRebound));
    EXPECT_EQ(GetNumber(1, Prop::Touched), 0);
    host.SetCallback(nullptr);
}

// The buttons are refreshed once the window has done what the message asks, not before.
TEST(RichTextEvents, TheStandardActionButtonsSeeWhatAMessageHasDone)
{
    char text[200] = "some words";
    constexpr int undo = 2, cut = 3;
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)),
                               Button("Undo", Feq(undo), At(4, 120, 60, 20), Std(StdAction::Undo)),
                               Button("Cut", Feq(cut), At(70, 120, 60, 20), Std(StdAction::Cut)))};
    const HWND edit = HostOf(1).Editor()->Window();
    Play({[&] { SetFocus(edit); }, [&] { SendMessageA(edit, EM_SETSEL, 0, 4); },
          [&] { SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("many")); },
          [&] { SendMessageA(edit, EM_SETSEL, 0, 4); }});

    struct Row {
        UINT message;
        WPARAM wParam;
        int button;
    };
    for (const Row row : {Row{EM_EMPTYUNDOBUFFER, 0, undo}, Row{EM_SETREADONLY, TRUE, cut}}) {
        ASSERT_TRUE(IsWindowEnabled(HwndOf(window, row.button))) << row.message;
        SendMessageA(edit, row.message, row.wParam, 0);
        EXPECT_FALSE(IsWindowEnabled(HwndOf(window, row.button))) << row.message;
    }
}

TEST(RichTextEvents, ClosingTheWindowStoresAModifiedDocument)
{
    char text[1000] = "before";
    {
        const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
        HostOf(1).Select(0, -1);
        HostOf(1).ReplaceSelection("after");
    }
    EXPECT_NE(std::string(text).find("after"), std::string::npos);
    EXPECT_EQ(std::string(text).find("before"), std::string::npos);
}

TEST(RichTextEvents, AControlWithoutAVariableStartsUnmodified)
{
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100)))};
    EXPECT_EQ(GetNumber(1, Prop::Touched), 0);
    EXPECT_EQ(DocumentText(HostOf(1)), "");
}

TEST(RichTextEvents, SwitchingToAFileNamedDocumentLoadsTheFile)
{
    const std::string path = TempPath("rich_text_switch.rtf");
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fputs("{\\rtf1 from {\\b the} file}", file);
        std::fclose(file);
    }
    char name[300]{};
    std::strcpy(name, path.c_str());
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(name)))};
    RtfHost& host = HostOf(1);
    EXPECT_EQ(DocumentText(host), path);
    host.SetUseIsFileName(true);
    EXPECT_EQ(host.UseIsFileName(), 1);
    EXPECT_EQ(DocumentText(host), "from the file");
    EXPECT_EQ(EffectsAt(host, 5, 8) & CFE_BOLD, static_cast<std::uint32_t>(CFE_BOLD));
    EXPECT_STREQ(name, path.c_str());

    // Saved under another name, the document is that file from now on.
    const std::string copy = TempPath("rich_text_switch_copy.rtf");
    host.Save(copy.c_str(), SF_RTF);
    EXPECT_STREQ(name, copy.c_str());
    EXPECT_NE(FileText(copy).find("file"), std::string::npos);
    std::remove(path.c_str());
    std::remove(copy.c_str());
}

TEST(RichTextEvents, TheFontsOfTheDeviceFillAQueueOnce)
{
    char text[20] = "";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    DeclaredQueue fonts{Declare::Cstring("Face", 32), Declare::Byte("Reserved"), Declare::Byte("Kind")};
    HostOf(1).FillFontQueue(fonts);
    const int count = Mor$RECORDSqueue(fonts);
    EXPECT_GT(count, 0);
    const std::string faces = fonts.Column("Face");
    HostOf(1).FillFontQueue(fonts);
    EXPECT_EQ(Mor$RECORDSqueue(fonts), count);
    EXPECT_EQ(fonts.Column("Face"), faces);
    HostOf(1).FillFontQueue(nullptr);

    // The scripts of one face, each character set once.
    Mor$GETqueueptr(fonts, 1);
    const std::string face = fonts.Get("Face");
    DeclaredQueue scripts{Declare::Cstring("Script", 32), Declare::Byte("CharSet")};
    HostOf(1).FillScriptQueue(scripts, face.c_str());
    const int scriptCount = Mor$RECORDSqueue(scripts);
    EXPECT_GT(scriptCount, 0) << face;
    HostOf(1).FillScriptQueue(scripts, face.c_str());
    EXPECT_EQ(Mor$RECORDSqueue(scripts), scriptCount);
    HostOf(1).FillScriptQueue(scripts, "");
    EXPECT_EQ(Mor$RECORDSqueue(scripts), scriptCount);
}

} // namespace
