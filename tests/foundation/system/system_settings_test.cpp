#include "foundation/system/system_settings.h"
#include "foundation/system/theme_state.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemSettings, PathsStartAtTheTemporaryDirectoryAndEndInABackslash)
{
    char temporary[MAX_PATH];
    GetTempPathA(MAX_PATH, temporary);
    EXPECT_EQ(systemSettings.tempImagePath, temporary);

    for (const auto& [written, stored] :
         {std::pair{"C:\\DATA", "C:\\DATA\\"}, {"", ""}, {"D:\\", "D:\\"}, {nullptr, ""}}) {
        SetDataPath(written);
        EXPECT_EQ(systemSettings.dataPath, stored);
    }
}

TEST(ThemeState, FollowsTheThemeLibrary)
{
    const HMODULE library = LoadLibraryA("UxTheme.DLL");
    const auto ask = [=](const char* name) { return GetProcAddress(library, name)() != 0; };
    ResetThemeState();
    EXPECT_EQ(ThemesActive(), ask("IsThemeActive") && ask("IsAppThemed"));
    // This program has no manifest that asks for the styled controls.
    EXPECT_FALSE(UsesVisualStyles());
}

} // namespace
