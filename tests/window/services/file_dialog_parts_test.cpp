#include "window/services/dialogs/file_dialog_parts.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

TEST(FileDialogTexts, TheFilterBecomesNulSeparated)
{
    EXPECT_EQ(FilterList(""), "All Files (*.*)\0*.*\0\0"s);
    EXPECT_EQ(FilterList("Text|*.txt|All|*.*"), "Text\0*.txt\0All\0*.*\0\0"s);
    EXPECT_EQ(FilterList("Text|*.txt|"), "Text\0*.txt\0\0"s);
}

TEST(FileDialogTexts, TheDefaultExtensionComesFromTheChosenPattern)
{
    const struct {
        const char* filter;
        int index;
        const char* extension;
    } cases[] = {
        {"Text|*.txt|All|*.*", 1, "txt"},
        {"Text|*.txt|All|*.*", 2, ""},
        {"Text|*.txt|All|*.*", 3, ""},
        {"Odd|*.t?t", 1, ""},
        {"Two|*.doc;*.txt", 1, "doc"},
        {"Named|report.pdf", 1, "pdf"},
        {"None|*", 1, ""},
        {"Dot|*.", 1, ""},
        {"Text|*.txt", 0, "txt"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(DefaultExtensionOf(FilterList(row.filter), row.index), row.extension) << row.filter << row.index;
}

TEST(FileDialogTexts, SeveralNamesAreJoinedByBars)
{
    std::string several = "C:\\dir\0a.txt\0b.txt\0\0\0\0"s;
    JoinSelection(several);
    EXPECT_EQ(several, "C:\\dir|a.txt|b.txt");
    std::string one = "C:\\dir\\a.txt\0\0\0"s;
    JoinSelection(one);
    EXPECT_EQ(one, "C:\\dir\\a.txt");
}

} // namespace
